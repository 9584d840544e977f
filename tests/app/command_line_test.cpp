#include "support/Desktop.h"
#include "support/DevServer.h"
#include "support/ProgramUnderTest.h"

#include "desktop/keyring/KeychainSecretStore.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// The command line of the real program. Run with no display and no session bus it answers
// --help and --version and refuses everything else, without starting anything; --settings
// FILE names the settings file a run uses.

namespace
{

struct Case {
    QStringList arguments;
    int exitCode;
    const char* onStdout; // a text standard output holds; empty: nothing on it at all
    const char* onStderr;
};

TEST(CommandLine, AnswersHelpAndVersionAndRefusesEverythingElse)
{
    const QList<Case> cases{
        {{"--version"}, 0, "ostrel-notifier " OSTREL_VERSION "\n", ""},
        {{"-v"}, 0, "ostrel-notifier " OSTREL_VERSION "\n", ""},
        {{"--help"}, 0, "ostrel-notifier [options]", ""},
        {{"-h"}, 0, "-v, --version", ""},
        {{"--version", "--help"}, 0, "ostrel-notifier [options]", ""},
        {{"--bogus"}, 2, "", "Unknown option 'bogus'"},
        {{"--help", "--bogus"}, 2, "", "ostrel-notifier [options]"},
        // Qt's own options configure nothing either.
        {{"-platform", "offscreen"}, 2, "", "Unknown option 'platform'"},
        {{"-session", "1234"}, 2, "", "Unknown option 'session'"},
        {{"inbox"}, 2, "", "Unexpected argument 'inbox'"},
        {{"--help"}, 0, "--settings <FILE>", ""},
        {{"--settings"}, 2, "", "Missing value after '--settings'"},
        {{"--settings", ""}, 2, "", "The settings file has no name."},
        {{"--settings=a.conf", "b.conf"}, 2, "", "Unexpected argument 'b.conf'"},
        {{"--settings", "a.conf", "--bogus"}, 2, "", "Unknown option 'bogus'"},
        // Asked along with an answer, the file is named in it and nothing runs.
        {{"--settings", "/tmp/ostrel-elsewhere.conf", "--help"},
         0,
         "Its settings are in /tmp/ostrel-elsewhere.conf",
         ""},
        {{"--settings", "x.conf", "--version"}, 0, "ostrel-notifier " OSTREL_VERSION "\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        QTemporaryDir config;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(QString::fromLatin1(name));
        environment.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
        environment.insert("XDG_CONFIG_HOME", config.path());
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(qEnvironmentVariable("OSTREL_NOTIFIER"), c.arguments);
        ASSERT_TRUE(program.waitForFinished(10000));
        const QString out = QString::fromLocal8Bit(program.readAllStandardOutput());
        const QString err = QString::fromLocal8Bit(program.readAllStandardError());

        // A program that had reached for the display would have aborted without one.
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), c.exitCode) << err.toStdString();
        if (*c.onStdout)
            EXPECT_TRUE(out.contains(QLatin1String(c.onStdout))) << out.toStdString();
        else
            EXPECT_EQ(out, QString());
        if (*c.onStderr)
            EXPECT_TRUE(err.contains(QLatin1String(c.onStderr))) << err.toStdString();
        else
            EXPECT_EQ(err, QString());
        EXPECT_TRUE(QDir(config.path()).isEmpty()) << "no settings written";
        EXPECT_FALSE(QFile::exists("/tmp/ostrel-elsewhere.conf"));
    }
}

TEST(CommandLine, TheHelpNamesWhereTheSettingsAre)
{
    // The path this run would use: $XDG_CONFIG_HOME resolved, or ~/.config without it.
    const struct {
        const char* configHome;
        QString expected;
    } cases[] = {
        {"/tmp/ostrel-help-config", QStringLiteral("/tmp/ostrel-help-config/Ostrel/Ostrel.conf")},
        {nullptr, QDir::homePath() + QStringLiteral("/.config/Ostrel/Ostrel.conf")},
    };
    for (const auto& c : cases) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (c.configHome)
            environment.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromUtf8(c.configHome));
        else
            environment.remove(QStringLiteral("XDG_CONFIG_HOME"));
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(qEnvironmentVariable("OSTREL_NOTIFIER"), {QStringLiteral("--help")});
        ASSERT_TRUE(program.waitForFinished(10000));
        const QString help = QString::fromLocal8Bit(program.readAllStandardOutput());
        EXPECT_TRUE(help.contains(c.expected)) << help.toStdString();
        EXPECT_FALSE(help.contains(QLatin1Char('$'))) << help.toStdString();
        EXPECT_TRUE(help.contains(QLatin1String("-h, --help"))) << help.toStdString();
    }
}

// A run with its own settings file, as the demo starts one: that file's account is checked, the
// usual file is left alone, and a second start with the same file, by any path, brings the
// first copy's window up and ends.
TEST(CommandLine, ARunWithSettingsKeepsToThatFileAndRunsOnceForIt)
{
    DevServer server;
    server.control("/control/account", {{"email", "demo@example.com"}, {"password", "pw"}});
    QTemporaryDir elsewhere;
    const QString file = elsewhere.filePath("demo.conf");
    {
        QFile settings(file);
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write("[Mail%20Notification]\nSrvURL=" + server.host().toUtf8() +
                       "\nUsername=demo@example.com\nPassword=pw\n");
    }
    // The usual file holds no account: a run on it would open the Options dialog.
    const QByteArray usual = "[Mail%20Notification]\nUpdate%20Delay=7\n";
    ProgramUnderTest program(usual);
    program.process().setWorkingDirectory(elsewhere.path());
    program.process().start(qEnvironmentVariable("OSTREL_NOTIFIER"),
                            {QStringLiteral("--settings"), QStringLiteral("demo.conf")});
    ASSERT_TRUE(Desktop::waitFor([&] { return !program.trayIconWindow().isEmpty(); }, 30000));
    ASSERT_TRUE(Desktop::waitFor(
        [&] { return server.requests().join(' ').contains("EMAIL=demo%40example%2Ecom"); }, 30000))
        << "the start-up check asks for the file's account: "
        << server.requests().join(' ').toStdString();
    EXPECT_TRUE(program.windowNamed(QStringLiteral("Options")).isEmpty());
    // The password moved from the file into the keyring entry of that file.
    const auto fileHolds = [&file](const QByteArray& text) {
        QFile settings(file);
        return settings.open(QIODevice::ReadOnly) && settings.readAll().contains(text);
    };
    EXPECT_TRUE(Desktop::waitFor([&] { return !fileHolds("Password=pw\n"); }, 20000));

    const struct {
        const char* directory;
        QString path;
    } again[] = {{"/", file}, {"", QStringLiteral("./demo.conf")}};
    for (const auto& a : again) {
        QProcess second;
        second.setProcessEnvironment(program.process().processEnvironment());
        second.setWorkingDirectory(*a.directory ? QString::fromLatin1(a.directory)
                                                : elsewhere.path());
        second.start(qEnvironmentVariable("OSTREL_NOTIFIER"),
                     {QStringLiteral("--settings"), a.path});
        ASSERT_TRUE(second.waitForFinished(20000)) << a.path.toStdString();
        EXPECT_EQ(second.exitCode(), 0) << a.path.toStdString();
    }
    EXPECT_TRUE(Desktop::waitFor([&] {
        return !program.windowNamed(QStringLiteral("Ostrel Mail Check")).isEmpty();
    })) << "the running copy came forward";
    EXPECT_EQ(program.process().state(), QProcess::Running);
    EXPECT_EQ(program.config().settingsBytes(), usual) << "the usual file is left as it was";
    Desktop::screenshot("settings-option-second-start");

    KeychainSecretStore keyring(std::chrono::seconds(10), KeychainSecretStore::serviceFor(file));
    keyring.remove(QStringLiteral("Password"));
}

} // namespace
