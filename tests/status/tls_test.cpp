#include "core/check/BusyWait.h"
#include "core/check/MailChecker.h"
#include "core/check/SecureHosts.h"
#include "core/inbox/InboxAddress.h"
#include "core/settings/GlobalVar.h"
#include "core/settings/SettingsStore.h"
#include "core/status/CurlHttpGetter.h"
#include "support/DevServer.h"
#include "support/FakeSecretStore.h"
#include "support/RawAnswerServer.h"
#include "support/Recorders.h"
#include "support/ScopedEnv.h"
#include "support/TempConfig.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

// TLS first, never downgraded: real TLS on 127.0.0.1, the emulator's listeners with the test
// CA's certificates, good and bad. The getter below the check records each address it is
// given, so a test sees whether the password went out in plain.

namespace
{

using Outcome = HttpGetter::Result::Outcome;
using Connection = MailChecker::Connection;

const QString kEmail = QStringLiteral("jo@ex.test");
const QString kPassword = QStringLiteral("Zq7-secret");
const QString kSecureFailed = QStringLiteral("XML Error: The server's secure connection failed: ");

// The real getter, noting the scheme and host of each address it is given.
class SchemeRecorder : public HttpGetter
{
public:
    Result get(const QByteArray& url) override
    {
        asked << url.left(url.indexOf('/', 8));
        return m_real.get(url);
    }
    QList<QByteArray> asked;

private:
    CurlHttpGetter m_real{[] {
        CurlHttpGetter::Limits limits;
        limits.connectSeconds = 3;
        limits.transferSeconds = 5;
        return limits;
    }()};
};

QStringList accountArguments(const QStringList& more = {})
{
    return QStringList{QStringLiteral("--account"), kEmail + QLatin1Char(':') + kPassword} + more;
}

class TlsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        state.sUserName = kEmail;
        state.sPassword = kPassword;
        state.bLogErrors = QStringLiteral("True");
    }
    // A check against the server name; the tip it left.
    QString check(const QString& serverName)
    {
        state.sServerName = serverName;
        host.tips.clear();
        http.asked.clear();
        checker.CheckMail(CheckMode::Normal);
        return host.tips.value(0);
    }
    void rememberSecure(const QString& hostName)
    {
        settings.Save(SettingsKeys::TlsHosts, hostName);
    }
    QString secureHosts() { return settings.Get(SettingsKeys::TlsHosts); }

    ScopedEnv trust{"SSL_CERT_FILE", DevServer::testCa()};
    ScopedEnv noTrustDir{"SSL_CERT_DIR", {}};
    DevServer server{accountArguments(DevServer::tlsArguments())};
    TempConfig config;
    FakeSecretStore secrets;
    SettingsStore settings{secrets, config.settingsPath()};
    GlobalVar state;
    RecordingHost host;
    RecordingEventLog log;
    CountingSound sound;
    SchemeRecorder http;
    BusyWait wait;
    MailChecker checker{state, settings, host, log, sound, http, wait};
};

TEST_F(TlsTest, AVerifiedServerIsAskedOverTlsAndRemembered)
{
    EXPECT_EQ(check(server.tlsHost()), QStringLiteral("No new messages."));
    EXPECT_EQ(http.asked, QList<QByteArray>{"https://" + server.tlsHost().toLatin1()});
    EXPECT_EQ(checker.lastConnection(), Connection::Encrypted);
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_EQ(secureHosts(), QStringLiteral("127.0.0.1"));

    // From now on the host is never asked in plain, on any port: the plain listener's TLS
    // failure is the check's failure, and the plain listener hears no request.
    const QString tip = check(server.host());
    EXPECT_TRUE(tip.startsWith(kSecureFailed)) << tip.toStdString();
    EXPECT_EQ(http.asked, QList<QByteArray>{"https://" + server.host().toLatin1()});
    EXPECT_EQ(checker.lastConnection(), Connection::None);
    EXPECT_EQ(server.requests().size(), 1);
    ASSERT_EQ(log.entries.size(), 1);
    EXPECT_TRUE(log.entries.first().contains(kSecureFailed.mid(11)));
    EXPECT_FALSE(log.entries.first().contains(kPassword));
}

TEST_F(TlsTest, APlainServerIsAskedInPlainOnlyAfterTls)
{
    EXPECT_EQ(check(server.host()), QStringLiteral("No new messages."));
    EXPECT_EQ(http.asked, QList<QByteArray>({"https://" + server.host().toLatin1(),
                                             "http://" + server.host().toLatin1()}));
    EXPECT_EQ(checker.lastConnection(), Connection::Plain);
    EXPECT_EQ(secureHosts(), QString());

    // A closed port: refused over TLS, then in plain; nothing remembered.
    const QString closed = QStringLiteral("127.0.0.1:%1").arg(closedLoopbackPort());
    EXPECT_EQ(check(closed), QStringLiteral("XML Error: Unable to connect to server."));
    EXPECT_EQ(http.asked.size(), 2);
    EXPECT_EQ(checker.lastConnection(), Connection::None);
}

// A certificate that does not verify is TLS spoken: the check fails, nothing falls back to
// plain, nothing is remembered.
TEST_F(TlsTest, CertificateFaultsFailTheCheckWithoutPlain)
{
    const struct {
        const char* certificate;
        const char* trust; // SSL_CERT_FILE: the test CA, or the system's
        const char* detail;
    } cases[] = {
        {"expired", "test", "expired"},
        {"selfsigned", "test", "self"},
        {"wronghost", "test", "127.0.0.1"},
        {"server", "system", "certificate"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.certificate + std::string(" trusting ") + c.trust);
        DevServer bad(accountArguments(DevServer::tlsArguments(QLatin1String(c.certificate))));
        ScopedEnv trustStore("SSL_CERT_FILE",
                             QByteArray(c.trust) == "test"
                                 ? DevServer::testCa()
                                 : QByteArray("/etc/ssl/certs/ca-certificates.crt"));
        const QString tip = check(bad.tlsHost());
        EXPECT_TRUE(tip.startsWith(kSecureFailed)) << tip.toStdString();
        EXPECT_TRUE(tip.contains(QLatin1String(c.detail), Qt::CaseInsensitive))
            << tip.toStdString();
        EXPECT_EQ(http.asked.size(), 1);
        EXPECT_TRUE(http.asked.value(0).startsWith("https://"));
        EXPECT_TRUE(bad.requests().isEmpty());
        EXPECT_EQ(host.icons.last(), TrayPicture::CheckFailed);
    }
    EXPECT_EQ(secureHosts(), QString());
}

TEST_F(TlsTest, SslCertDirNamesAnotherTrustStore)
{
    // A directory with the test CA under its hash name, as c_rehash leaves it.
    TempConfig dir;
    const QString hashed = dir.dir() + QStringLiteral("/ca.pem");
    ASSERT_TRUE(QFile::copy(QString::fromLocal8Bit(DevServer::testCa()), hashed));
    ASSERT_EQ(QProcess::execute(QStringLiteral("openssl"), {QStringLiteral("rehash"), dir.dir()}),
              0);
    ScopedEnv noFile("SSL_CERT_FILE", {});
    ScopedEnv trustDir("SSL_CERT_DIR", dir.dir().toLocal8Bit());
    EXPECT_EQ(check(server.tlsHost()), QStringLiteral("No new messages."));
    EXPECT_EQ(checker.lastConnection(), Connection::Encrypted);
}

// A listener that takes the connection, reads the handshake's first message and closes: for
// a host known to speak TLS, a failed check; for one that never did, no TLS there.
TEST_F(TlsTest, AHandshakeCutShort)
{
    RawAnswerServer cut("");
    rememberSecure(QStringLiteral("127.0.0.1"));
    const QString tip = check(cut.host());
    EXPECT_TRUE(tip.startsWith(kSecureFailed)) << tip.toStdString();
    EXPECT_EQ(http.asked.size(), 1);
    ASSERT_EQ(cut.requests().size(), 1);
    EXPECT_FALSE(cut.requests().first().contains("PWD"));

    rememberSecure(QString());
    check(cut.host());
    EXPECT_EQ(http.asked.size(), 2);
    EXPECT_EQ(cut.requests().size(), 3);
}

TEST_F(TlsTest, NeverRedirectedFromTlsToPlain)
{
    server.control(QStringLiteral("/control/fault"), {{QStringLiteral("kind"), "redirect-http"}});
    EXPECT_EQ(check(server.tlsHost()),
              QStringLiteral("XML Error: The server redirected to an unsupported address"));
    EXPECT_EQ(http.asked.size(), 1);
    EXPECT_EQ(server.requests().size(), 1);
    // The redirect came over verified TLS: the host is remembered all the same.
    EXPECT_EQ(secureHosts(), QStringLiteral("127.0.0.1"));
}

// Plain HTTP sent to the TLS port, and TLS to the plain port, straight through the getter.
TEST_F(TlsTest, TheWrongProtocolOnEachPort)
{
    CurlHttpGetter getter;
    const QByteArray path = "/webmail2/library/getMailInfo.asp?EMAIL=a&PWD=b";
    const auto plainToTls = getter.get("http://" + server.tlsHost().toLatin1() + path);
    EXPECT_NE(plainToTls.outcome, Outcome::Ok);
    EXPECT_FALSE(plainToTls.encrypted);
    EXPECT_FALSE(plainToTls.tlsAbsent); // only ever set for https://

    const auto tlsToPlain = getter.get("https://" + server.host().toLatin1() + path);
    EXPECT_EQ(tlsToPlain.outcome, Outcome::Failed);
    EXPECT_TRUE(tlsToPlain.tlsAbsent);
    EXPECT_FALSE(tlsToPlain.encrypted);
    EXPECT_TRUE(tlsToPlain.reason.startsWith(kSecureFailed.mid(11)))
        << tlsToPlain.reason.toStdString();
    EXPECT_FALSE(tlsToPlain.reason.contains("PWD"));
    EXPECT_TRUE(server.requests().isEmpty());
}

// The emulator stands in as the https proxy; it takes no CONNECT.
TEST_F(TlsTest, AProxyThatRefusesConnect)
{
    ScopedEnv proxy("https_proxy", "http://" + server.host().toLatin1());
    ScopedEnv noProxy("no_proxy", {});
    ScopedEnv noProxyUpper("NO_PROXY", {});
    const QString name = QStringLiteral("localhost:%1").arg(server.tlsHost().section(':', 1));
    rememberSecure(QStringLiteral("localhost"));
    const QString tip = check(name);
    EXPECT_EQ(tip, QStringLiteral("XML Error: The proxy refused to connect to the server (HTTP "
                                  "status 400)"));
    EXPECT_EQ(http.asked.size(), 1);
    EXPECT_TRUE(server.requests().isEmpty());

    // A host that never spoke TLS is not asked in plain behind a proxy's refusal either.
    rememberSecure(QString());
    check(name);
    EXPECT_EQ(http.asked.size(), 1);
}

TEST_F(TlsTest, PushedServerNamesNeverDowngrade)
{
    // Over verified TLS a new server name is taken, and held to TLS from the start.
    server.control(QStringLiteral("/control/push"), {{"sServerName", "mail.other.test"}});
    check(server.tlsHost());
    EXPECT_EQ(state.sServerName, QStringLiteral("mail.other.test"));
    EXPECT_EQ(secureHosts(), QStringLiteral("127.0.0.1 mail.other.test"));
    EXPECT_TRUE(SecureHosts(settings).knows(QStringLiteral("MAIL.other.test:8443")));

    // From a plain answer, only within the current host's domain.
    rememberSecure(QString());
    server.control(QStringLiteral("/control/push"), {{"sServerName", "[::1]:8080"}});
    log.entries.clear();
    check(server.host());
    EXPECT_EQ(state.sServerName, server.host());
    ASSERT_EQ(log.entries.size(), 1);
    EXPECT_TRUE(log.entries.first().contains(QLatin1String("[::1]:8080")));
}

TEST_F(TlsTest, TheInboxOfAHostKnownToSpeakTlsOpensOverHttps)
{
    check(server.tlsHost());
    const bool secure = SecureHosts(settings).knows(state.sServerName);
    EXPECT_TRUE(inboxAddress(state.sServerName, kEmail, 1.5F, secure)
                    .startsWith("https://" + server.tlsHost() + "/webmail2/launchapp.asp?"));
    EXPECT_TRUE(inboxAddress(QStringLiteral("mail.ostrel.test"), kEmail, 1.5F)
                    .startsWith(QLatin1String("http://mail.ostrel.test/")));
}

TEST(SecureHostsTest, SameDomainIsConservative)
{
    const struct {
        const char* current;
        const char* pushed;
        bool same;
    } cases[] = {
        {"mail.ostrel.com", "mail.ostrel.com:8080", true},
        {"mail.ostrel.com", "MAIL2.Ostrel.com", true},
        {"mail.ostrel.com", "ostrel.com", true},
        {"mail.ostrel.com", "mail.ostrel.com.evil.test", false},
        {"mail.ostrel.com", "ostrel-com.test", false},
        {"mail.ostrel.com", "evilostrel.com", false},
        {"mail.ostrel.co.uk", "web.ostrel.co.uk", true},
        {"mail.ostrel.co.uk", "other.co.uk", false},
        {"mail.ostrel.com.au", "evil.com.au", false},
        {"localhost", "localhost:8080", true},
        {"localhost", "evil", false},
        {"127.0.0.1:8080", "127.0.0.1", true},
        {"127.0.0.1", "127.0.0.2", false},
        {"10.0.0.1", "1.0.0.1", false},
        {"[::1]:80", "[::1]:8080", true},
        {"[::1]", "[::2]", false},
        {"mail.ostrel.com", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.current) + " -> " + c.pushed);
        EXPECT_EQ(SecureHosts::sameDomain(QLatin1String(c.current), QLatin1String(c.pushed)),
                  c.same);
    }
}

} // namespace
