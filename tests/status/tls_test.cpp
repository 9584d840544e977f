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

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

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

// A folder holding a settings file (config/Ostrel/Ostrel.conf) and an XDG state folder (state),
// made unwritable, for root too, in one of the ways a disk can be: each file (or the settings
// file alone) mounted read-only over itself, the whole folder mounted read-only, or the folder a
// tiny filesystem that is full. Needs root; undone when it goes.
class UnwritableStore
{
public:
    enum class Fault { ReadOnlyFiles, ReadOnlyFolder, FullDisk, ReadOnlySettingsFile };

    UnwritableStore(const QString& dir, Fault fault) : m_dir(dir)
    {
        QDir().mkpath(dir);
        if (fault == Fault::FullDisk && !mount("tmpfs", dir, "tmpfs", 0, "size=64k"))
            return;
        QDir().mkpath(dir + "/config/Ostrel");
        QDir().mkpath(dir + "/state/Ostrel");
        const QString stateFile = SecureHosts::stateFileFor(settingsPath());
        QDir().mkpath(QFileInfo(stateFile).absolutePath());
        for (const QString& file : {settingsPath(), stateFile}) {
            QFile made(file);
            if (!made.open(QIODevice::WriteOnly) ||
                (file == settingsPath() && made.write("[Mail%20Notification]\n") < 0))
                m_error = "cannot write " + file.toStdString();
        }
        switch (fault) {
        case Fault::ReadOnlyFiles:
            readOnly(settingsPath()) && readOnly(stateFile);
            break;
        case Fault::ReadOnlySettingsFile:
            readOnly(settingsPath());
            break;
        case Fault::ReadOnlyFolder:
            readOnly(dir);
            break;
        case Fault::FullDisk: {
            QFile filler(dir + "/filler");
            filler.open(QIODevice::WriteOnly);
            const QByteArray block(1024, 'x');
            while (filler.write(block) == block.size() && filler.flush()) {
            }
            break;
        }
        }
    }
    ~UnwritableStore()
    {
        for (auto it = m_mounts.rbegin(); it != m_mounts.rend(); ++it)
            ::umount2(QFile::encodeName(*it).constData(), MNT_DETACH);
    }
    UnwritableStore(const UnwritableStore&) = delete;
    UnwritableStore& operator=(const UnwritableStore&) = delete;

    QString settingsPath() const { return m_dir + "/config/Ostrel/Ostrel.conf"; }
    // Empty once made; else why not.
    std::string error() const { return m_error; }

private:
    bool mount(const char* source, const QString& target, const char* type, unsigned long flags,
               const char* options)
    {
        if (::mount(source, QFile::encodeName(target).constData(), type, flags, options) != 0) {
            m_error = "cannot mount (needs root): " + std::string(std::strerror(errno));
            return false;
        }
        if (!(flags & MS_REMOUNT))
            m_mounts.append(target);
        return true;
    }
    bool readOnly(const QString& path)
    {
        const QByteArray bytes = QFile::encodeName(path);
        return mount(bytes.constData(), path, nullptr, MS_BIND, nullptr) &&
               mount(nullptr, path, nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr);
    }

    QString m_dir;
    QStringList m_mounts;
    std::string m_error;
};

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
    QByteArray stateFile()
    {
        QFile file(SecureHosts::stateFileFor(config.settingsPath()));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Whether the last check sent anything in plain.
    bool askedInPlain() const
    {
        return std::any_of(http.asked.begin(), http.asked.end(),
                           [](const QByteArray& asked) { return asked.startsWith("http://"); });
    }

    ScopedEnv trust{"SSL_CERT_FILE", DevServer::testCa()};
    ScopedEnv noTrustDir{"SSL_CERT_DIR", {}};
    DevServer server{accountArguments(DevServer::tlsArguments())};
    TempConfig config;
    // The hosts' second file in the test's own folder.
    ScopedEnv stateHome{"XDG_STATE_HOME", QFile::encodeName(config.dir() + "/state")};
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
    EXPECT_EQ(stateFile(), "127.0.0.1\n");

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

// A listener that takes the connection, reads the handshake's first message and closes: a
// failed check, for a host known to speak TLS and for one that never did alike. A close says
// nothing of TLS: only a refusal, no connection, or an answer that is no TLS does.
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
    EXPECT_TRUE(check(cut.host()).startsWith(kSecureFailed));
    EXPECT_EQ(http.asked.size(), 1);
    EXPECT_EQ(cut.requests().size(), 2);
}

TEST_F(TlsTest, NeverRedirectedFromTlsToPlain)
{
    server.control(QStringLiteral("/control/fault"), {{QStringLiteral("kind"), "redirect-http"}});
    rememberSecure(QStringLiteral("127.0.0.1"));
    EXPECT_EQ(check(server.tlsHost()),
              QStringLiteral("XML Error: The server redirected to an unsupported address"));
    EXPECT_EQ(http.asked.size(), 1);
    EXPECT_EQ(server.requests().size(), 1);

    // A host not yet known to speak TLS: a redirect proves no status page there, so the host
    // is not kept, and the page is asked where it always was, in plain (here the TLS port,
    // which takes no plain request).
    rememberSecure(QString());
    check(server.tlsHost());
    EXPECT_EQ(http.asked, QList<QByteArray>({"https://" + server.tlsHost().toLatin1(),
                                             "http://" + server.tlsHost().toLatin1()}));
    EXPECT_EQ(server.requests().size(), 2);
    EXPECT_EQ(secureHosts(), QString());
    EXPECT_EQ(stateFile(), QByteArray());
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
    check(QStringLiteral("localhost:") + server.tlsHost().section(':', 1));
    EXPECT_EQ(state.sServerName, QStringLiteral("mail.other.test"));
    EXPECT_EQ(secureHosts(), QStringLiteral("localhost mail.other.test"));
    EXPECT_TRUE(SecureHosts(settings).knows(QStringLiteral("MAIL.other.test:8443")));

    // From a plain answer, only within the current host's domain.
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

// Plain http only where the server has no TLS at all; every other failure on the way to it is
// a failed check with its reason, and the password stays unsent in plain.
TEST_F(TlsTest, OnlyNoTlsAtAllFallsBackToPlain)
{
    TlsPortFront front(server.tlsHost().section(':', 1).toInt(), server.port());
    UnansweredPort unanswered;
    const QString atFront = QStringLiteral("127.0.0.1:%1").arg(front.port());
    // Not 127.0.0.1, which the test's servers keep out of any proxy.
    const QString behindProxy = QStringLiteral("localhost:%1").arg(front.port());
    const QByteArray deadProxy = "http://127.0.0.1:" + QByteArray::number(closedLoopbackPort());
    const QByteArray refusingProxy = "http://" + server.host().toLatin1();
    using Mode = TlsPortFront::Mode;
    const struct {
        const char* cause;
        QString serverName;
        Mode mode;
        QByteArray proxy;
        bool plain;
        QString tip; // how it starts
    } cases[] = {
        {"refused",
         QStringLiteral("127.0.0.1:%1").arg(closedLoopbackPort()),
         Mode::Through,
         {},
         true,
         QStringLiteral("XML Error: Unable to connect to server.")},
        {"no connection taken",
         QStringLiteral("127.0.0.1:%1").arg(unanswered.port()),
         Mode::Through,
         {},
         true,
         QStringLiteral("XML Error: Connection timed out after 3 s")},
        {"a plain answer", atFront, Mode::Plain, {}, true, QStringLiteral("No new messages.")},
        {"an alert", atFront, Mode::Alert, {}, false, kSecureFailed},
        {"a hello cut short", atFront, Mode::CutAfterHello, {}, false, kSecureFailed},
        {"a reset", atFront, Mode::Reset, {}, false, kSecureFailed},
        {"silence once connected",
         atFront,
         Mode::Silent,
         {},
         false,
         QStringLiteral("XML Error: Connection timed out after 3 s")},
        {"a dead proxy", behindProxy, Mode::Through, deadProxy, false,
         QStringLiteral("XML Error: The proxy could not be reached")},
        {"a refusing proxy", behindProxy, Mode::Through, refusingProxy, false,
         QStringLiteral("XML Error: The proxy refused to connect to the server (HTTP status 400)")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cause);
        front.setMode(c.mode);
        ScopedEnv proxy("https_proxy", c.proxy);
        ScopedEnv noProxy("no_proxy", c.proxy.isNull() ? qgetenv("no_proxy") : QByteArray());
        ScopedEnv noProxyUpper("NO_PROXY", c.proxy.isNull() ? qgetenv("NO_PROXY") : QByteArray());
        const qsizetype heard = server.requests().size();
        const QString tip = check(c.serverName);
        std::printf("    %-24s %-5s %s\n", c.cause, askedInPlain() ? "plain" : "-",
                    qPrintable(tip));
        EXPECT_EQ(askedInPlain(), c.plain);
        EXPECT_TRUE(tip.startsWith(c.tip)) << tip.toStdString();
        EXPECT_EQ(server.requests().size() - heard, c.plain && c.mode == Mode::Plain ? 1 : 0);
        EXPECT_EQ(secureHosts(), QString());
    }
}

// A verified TLS answer that is no status document proves nothing: the host is not kept, the
// page is asked in plain as always, and the log says why. A status answer over TLS keeps it.
TEST_F(TlsTest, OnlyAStatusAnswerOverTlsKeepsTheHost)
{
    DevServer plain(accountArguments());
    TlsPortFront front(server.tlsHost().section(':', 1).toInt(), plain.port());
    const QString name = QStringLiteral("127.0.0.1:%1").arg(front.port());
    const struct {
        const char* answer;
        const char* kind;
        const char* body;
        const char* why;
    } cases[] = {
        {"404", "404", nullptr, "HTTP status 404"},
        {"a landing page", nullptr, "<!DOCTYPE html><html><body>Welcome<br></body></html>", ""},
        {"a redirect to http", "redirect-http", nullptr,
         "The server redirected to an unsupported address"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        server.control(QStringLiteral("/control/reset"));
        if (c.kind)
            server.control(QStringLiteral("/control/fault"), {{QStringLiteral("kind"), c.kind}});
        if (c.body)
            server.control(QStringLiteral("/control/answer"), {{QStringLiteral("body"), c.body}});
        log.entries.clear();
        EXPECT_EQ(check(name), QStringLiteral("No new messages."));
        EXPECT_EQ(http.asked,
                  QList<QByteArray>({"https://" + name.toLatin1(), "http://" + name.toLatin1()}));
        EXPECT_EQ(checker.lastConnection(), Connection::Plain);
        EXPECT_EQ(secureHosts(), QString());
        ASSERT_EQ(log.entries.size(), 1);
        EXPECT_TRUE(log.entries.first().startsWith(
            "The server's secure connection gave no status answer (" + QString(c.why)))
            << log.entries.first().toStdString();
        EXPECT_FALSE(log.entries.first().contains(kPassword));
    }
    server.control(QStringLiteral("/control/reset"));
    EXPECT_EQ(check(name), QStringLiteral("No new messages."));
    EXPECT_EQ(http.asked.size(), 1);
    EXPECT_EQ(secureHosts(), QStringLiteral("127.0.0.1"));
}

// The key of a pin is the host libcurl connects to, in one spelling; a user part is refused.
TEST(SecureHostsTest, APinIsKeyedByTheHostConnectedTo)
{
    const struct {
        const char* serverName;
        const char* key;
    } cases[] = {
        {"mail.ostrel.com", "mail.ostrel.com"},
        {"Mail.Ostrel.COM", "mail.ostrel.com"},
        {"mail.ostrel.com.", "mail.ostrel.com"},
        {"mail.ostrel.com:8443", "mail.ostrel.com"},
        {"MAIL.ostrel.com.:443", "mail.ostrel.com"},
        {"127.0.0.1:80", "127.0.0.1"},
        {"127.1", "127.0.0.1"},
        {"127.0.0.2", "127.0.0.2"},
        {"[::1]", "[::1]"},
        {"[0:0:0:0:0:0:0:1]:443", "[::1]"},
        {"[0000::0001]", "[::1]"},
        {"[FE80::1%25eth0]:8443", "[fe80::1]"},
        {"[2001:DB8:0:0:1::1]", "[2001:db8::1:0:0:1]"},
        {"x@mail.ostrel.com", ""},
        {"x:y@mail.ostrel.com", ""},
        {"@mail.ostrel.com", ""},
        {"mail.ostrel.com:80@evil.test", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.serverName);
        EXPECT_EQ(SecureHosts::hostOf(QLatin1String(c.serverName)), QLatin1String(c.key));
    }
}

// Every spelling of a kept host is held to TLS; a server name with a user part, wherever it
// came from, is never asked at all.
TEST_F(TlsTest, EverySpellingOfAKeptHostIsHeld)
{
    const QString port = server.tlsHost().section(':', 1);
    EXPECT_EQ(check("localhost:" + port), QStringLiteral("No new messages."));
    EXPECT_EQ(secureHosts(), QStringLiteral("localhost"));
    const QString plainPort = QString::number(server.port());
    for (const QString& name : {"LocalHost:" + plainPort, "localhost.:" + plainPort}) {
        SCOPED_TRACE(name.toStdString());
        const QString tip = check(name);
        std::printf("    %-22s %s\n", qPrintable(name), qPrintable(tip));
        EXPECT_EQ(host.icons.last(), TrayPicture::CheckFailed);
        EXPECT_FALSE(askedInPlain());
    }
    for (const QString& name : {"x@localhost:" + plainPort, "x@127.0.0.1:" + port}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(check(name), QStringLiteral("XML Error: The server name is not a host name"));
        EXPECT_TRUE(http.asked.isEmpty());
    }
    EXPECT_EQ(server.requests().size(), 1);
}

// A host kept for speaking TLS stays kept for the run when nothing on the disk can store it,
// and the tip and the log say so: whatever its TLS port does next, no password goes in plain.
TEST_F(TlsTest, AKeptHostOutlivesEverySaveFailure)
{
    TlsPortFront front(server.tlsHost().section(':', 1).toInt(), server.port());
    const QString name = QStringLiteral("127.0.0.1:%1").arg(front.port());
    using Fault = UnwritableStore::Fault;
    using Mode = TlsPortFront::Mode;
    const struct {
        const char* name;
        Fault fault;
    } faults[] = {{"read-only files", Fault::ReadOnlyFiles},
                  {"a read-only folder", Fault::ReadOnlyFolder},
                  {"a full disk", Fault::FullDisk}};
    const struct {
        const char* name;
        Mode mode;
    } thens[] = {
        {"a reset", Mode::Reset}, {"an alert", Mode::Alert}, {"a plain answer", Mode::Plain}};
    QTemporaryDir base;
    int row = 0;
    for (const auto& fault : faults) {
        for (const auto& then : thens) {
            SCOPED_TRACE(std::string(fault.name) + ", then " + then.name);
            const QString dir = base.filePath(QString::number(++row));
            ScopedEnv rowStateHome("XDG_STATE_HOME", QFile::encodeName(dir + "/state"));
            UnwritableStore store(dir, fault.fault);
            if (!store.error().empty())
                GTEST_SKIP() << store.error();
            SettingsStore rowSettings(secrets, store.settingsPath());
            MailChecker rowChecker(state, rowSettings, host, log, sound, http, wait);
            state.sServerName = name;

            front.setMode(Mode::Through);
            log.entries.clear();
            host.tips.clear();
            rowChecker.CheckMail(CheckMode::Normal);
            EXPECT_EQ(host.tips, QStringList(QStringLiteral("No new messages.\n") +
                                             MailChecker::unstoredNote()));
            ASSERT_EQ(log.entries.size(), 3);
            EXPECT_TRUE(log.entries[0].startsWith("The settings could not be saved to "));
            EXPECT_TRUE(log.entries[1].startsWith(
                "The list of servers that speak TLS could not be saved to "));
            EXPECT_EQ(log.entries[2], QStringLiteral("127.0.0.1 is held to TLS until the program "
                                                     "ends: nothing could store it."));

            front.setMode(then.mode);
            const qsizetype heard = server.requests().size();
            host.tips.clear();
            http.asked.clear();
            rowChecker.CheckMail(CheckMode::Normal);
            EXPECT_FALSE(askedInPlain());
            EXPECT_EQ(server.requests().size(), heard);
            EXPECT_EQ(host.icons.last(), TrayPicture::CheckFailed);
            EXPECT_TRUE(host.tips.value(0).endsWith("\n" + MailChecker::unstoredNote()))
                << host.tips.value(0).toStdString();
            // Nothing stored it: a next run would not know it.
            EXPECT_FALSE(SecureHosts(rowSettings).knows(name));
        }
    }
}

// The state file keeps a host that the settings file could not take, or lost.
TEST_F(TlsTest, TheStateFileKeepsWhatTheSettingsFileLost)
{
    const QString name = server.tlsHost();
    QTemporaryDir base;
    const QString settingsPath = base.filePath("1/config/Ostrel/Ostrel.conf");
    {
        UnwritableStore store(base.filePath("1"), UnwritableStore::Fault::ReadOnlySettingsFile);
        if (!store.error().empty())
            GTEST_SKIP() << store.error();
        SettingsStore rowSettings(secrets, settingsPath);
        MailChecker rowChecker(state, rowSettings, host, log, sound, http, wait);
        state.sServerName = name;
        rowChecker.CheckMail(CheckMode::Normal);
        EXPECT_EQ(host.tips, QStringList(QStringLiteral("No new messages.")));
        ASSERT_EQ(log.entries.size(), 1);
        EXPECT_TRUE(log.entries[0].startsWith("The settings could not be saved to "));
    }
    // Not a host of the settings file, which is then damaged: the next run knows it all the same.
    QFile damaged(settingsPath);
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    damaged.write("\xff\xfe garbage\n[Mail%20Notification\nTLSHosts=\n");
    damaged.close();
    SettingsStore nextRun(secrets, settingsPath);
    EXPECT_EQ(nextRun.Get(SettingsKeys::TlsHosts), QString());
    EXPECT_TRUE(SecureHosts(nextRun).knows(name));
    EXPECT_TRUE(SecureHosts(nextRun).knows(QStringLiteral("127.0.0.1.")));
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
