#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// The command line of the real program, run with no display and no session bus: it answers
// --help and --version and refuses everything else, without starting anything.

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

} // namespace
