/*
 * Runs a MailChecker with the real HTTP client against an emulator told to play one fault, once
 * for each entry of the table at the end. Each run checks twice, in Validate and then Normal mode,
 * and reads the outcome from the recording host, the recording log and the bytes of the settings
 * file. Then the fault is lifted and the same checker has to succeed, which shows that nothing
 * from the failures stuck to it.
 */
#include "core/check/BusyWait.h"
#include "core/check/MailChecker.h"
#include "core/settings/GlobalVar.h"
#include "core/settings/SettingsStore.h"
#include "core/status/CurlHttpGetter.h"
#include "support/DevServer.h"
#include "support/FakeSecretStore.h"
#include "support/Recorders.h"
#include "support/TempConfig.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <gtest/gtest.h>

// Every way a server can misbehave, against the emulator: the check ends within its time
// bound, leaves a clear tip, keeps the settings file as it was and never shows the password.

namespace
{

const QString kEmail = QStringLiteral("jo@ex.test");
const QString kPassword = QStringLiteral("Zq7-secret pw");
// The hyphen and the space make this differ from the plain password, as %2D and +, so a leak in
// either form has to be searched for separately.
const QString kEncodedPassword = QStringLiteral("Zq7%2Dsecret+pw");
// The client's limit and the test's time bound both use this value, so they move together: two
// checks may take 2 * (2 + 3) * 1000 = 10000 ms.
constexpr int kTransferSeconds = 2;

CurlHttpGetter::Limits shortLimits()
{
    CurlHttpGetter::Limits limits;
    limits.connectSeconds = 2;
    limits.transferSeconds = kTransferSeconds;
    return limits;
}

struct Fault {
    const char* kind;
    const char* parameter; // name=value, or empty
};

// Members are built in the order they stand and destroyed in reverse. The settings need the
// secrets and the config path, and the checker is built from seven of the members above it, so it
// stays last.
class FaultTest : public ::testing::TestWithParam<Fault>
{
protected:
    void SetUp() override
    {
        // The file gets the emulator's address and the user name but no password. The state is
        // filled by hand with the same values, as the checker runs here without loading the
        // settings first.
        config.writeSettings("[Mail%20Notification]\nSrvURL=" + server.host().toUtf8() +
                             "\nUsername=jo@ex.test\n");
        settingsBefore = config.settingsBytes();
        state.sServerName = server.host();
        state.sUserName = kEmail;
        state.sPassword = kPassword;
        state.bLogErrors = QStringLiteral("True");
    }

    DevServer server{{QStringLiteral("--account"), kEmail + QLatin1Char(':') + kPassword}};
    TempConfig config;
    QByteArray settingsBefore;
    FakeSecretStore secrets;
    SettingsStore settings{secrets, config.settingsPath()};
    GlobalVar state;
    RecordingHost host;
    RecordingEventLog log;
    CountingSound sound;
    CurlHttpGetter http{shortLimits()};
    BusyWait wait;
    MailChecker checker{state, settings, host, log, sound, http, wait};
};

TEST_P(FaultTest, EndsInTimeWithAClearTipAndNoPassword)
{
    const Fault fault = GetParam();
    QList<std::pair<QString, QString>> params{{QStringLiteral("kind"), fault.kind}};
    if (*fault.parameter) {
        const QString parameter = QString::fromUtf8(fault.parameter);
        // Splits at the first equals sign: "ms=200" becomes the name ms and the value 200.
        params.append({parameter.section('=', 0, 0), parameter.section('=', 1)});
    }
    server.control(QStringLiteral("/control/fault"), params);

    QElapsedTimer timer;
    timer.start();
    // Both checks meet the same fault, since it stays set until the next control post.
    for (const CheckMode mode : {CheckMode::Validate, CheckMode::Normal})
        checker.CheckMail(mode);
    const qint64 ms = timer.elapsed();
    std::printf("    %-14s %-8s %6lld ms  %s\n", fault.kind, fault.parameter, ms,
                qPrintable(host.tips.value(0)));

    // Two checks, each bound by the transfer limit, with a margin for a loaded machine.
    EXPECT_LT(ms, 2 * (kTransferSeconds + 3) * 1000);
    // Each check must leave exactly one tip and one failure icon, with no second report for the
    // same error.
    ASSERT_EQ(host.tips.size(), 2);
    ASSERT_EQ(host.icons, QList<TrayPicture>({TrayPicture::CheckFailed, TrayPicture::CheckFailed}));
    // Only 4 to 100 printable characters may follow the prefix, so control characters or a long
    // piece of a server's answer would fail here.
    static const QRegularExpression clear(QStringLiteral("^XML Error: [[:print:]]{4,100}$"));
    for (const QString& tip : host.tips) {
        EXPECT_TRUE(clear.match(tip).hasMatch()) << tip.toStdString();
        EXPECT_FALSE(tip.contains(kPassword) || tip.contains(kEncodedPassword));
    }
    for (const QString& entry : log.entries) {
        EXPECT_FALSE(entry.contains(kPassword) || entry.contains(kEncodedPassword))
            << entry.left(500).toStdString();
        // The mask is eight stars for a password of 13 characters, so its length does not show
        // either.
        EXPECT_TRUE(entry.contains(QStringLiteral("&PWD=********\r\n")));
    }
    // Compared before the successful check below, so this speaks for the failed ones alone.
    // Comparing bytes also catches a rewrite that keeps the same values.
    EXPECT_EQ(config.settingsBytes(), settingsBefore);
    EXPECT_EQ(host.shutdowns, 0);

    // The program runs on: the next check against a mended server reads the answer.
    server.control(QStringLiteral("/control/fault"), {{QStringLiteral("kind"), "none"}});
    // Drops the two failure tips, so that the list compared below holds just the next one.
    host.tips.clear();
    checker.CheckMail(CheckMode::Normal);
    EXPECT_EQ(host.tips, QStringList{QStringLiteral("No new messages.")});
}

INSTANTIATE_TEST_SUITE_P(
    Emulator, FaultTest,
    ::testing::Values(Fault{"slowheaders", "ms=200"}, Fault{"slowbody", "ms=200"},
                      Fault{"endless", "ms=20"}, Fault{"garbage", ""}, Fault{"http09", ""},
                      Fault{"hugeheader", ""}, Fault{"reset", ""}, Fault{"drop", ""},
                      Fault{"oversize", ""}, Fault{"redirect-file", ""}, Fault{"redirect-ftp", ""},
                      Fault{"redirect-host", ""}, Fault{"redirect", "hops=9"},
                      Fault{"hostile", "shape=1"}, Fault{"hostile", "shape=2"},
                      Fault{"hostile", "shape=3"}, Fault{"hostile", "shape=4"},
                      Fault{"hostile", "shape=5"}, Fault{"hostile", "shape=6"}),
    [](const ::testing::TestParamInfo<Fault>& param) {
        // GoogleTest needs unique names of letters, digits and underscores. With the parameter
        // joined on, the six hostile entries stay apart: "hostile" and "shape=1" give
        // hostileshape1.
        return QString::fromUtf8(QByteArray(param.param.kind) + param.param.parameter)
            .remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")))
            .toStdString();
    });

} // namespace
