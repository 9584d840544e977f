#include "support/Desktop.h"
#include "support/DevServer.h"
#include "support/ProgramUnderTest.h"

#include "desktop/instance/SessionInstanceGuard.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

#include <csignal>

// One copy per session and settings file: the real program on the test desktop, started again
// as a person would from the menu or a terminal.

namespace
{

const QString kMainWindow = QStringLiteral("Ostrel Mail Check");

std::unique_ptr<DevServer> serverWithAccount()
{
    auto server = std::make_unique<DevServer>();
    server->control("/control/account", {{"email", "jo@example.com"}, {"password", "pw"}});
    return server;
}

QByteArray settingsFor(const DevServer& server)
{
    return "[Mail%20Notification]\nSrvURL=" + server.host().toUtf8() +
           "\nUsername=jo@example.com\nPassword=pw\n";
}

// A later start in the same environment as `program`: its settings file and its session.
struct LaterStart {
    int exitCode = -1;
    QString errors;
};
LaterStart startAgainBeside(ProgramUnderTest& program)
{
    QProcess again;
    again.setProcessEnvironment(program.process().processEnvironment());
    again.start(qEnvironmentVariable("OSTREL_NOTIFIER"), {});
    LaterStart result;
    if (!again.waitForFinished(15000)) {
        again.kill();
        again.waitForFinished();
        return result;
    }
    result.exitCode = again.exitStatus() == QProcess::NormalExit ? again.exitCode() : -2;
    result.errors = QString::fromLocal8Bit(again.readAllStandardError());
    return result;
}

void withoutSessionBus(ProgramUnderTest& program)
{
    QProcessEnvironment environment = program.process().processEnvironment();
    environment.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
    program.process().setProcessEnvironment(environment);
}

bool docks(const ProgramUnderTest& program)
{
    return Desktop::waitFor([&] { return !program.trayIconWindow().isEmpty(); });
}

// Another program of the user's that took the name a copy would own, and answers every call
// with an empty reply.
class AnswersAnything : public QDBusVirtualObject
{
public:
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        return connection.send(message.createReply());
    }
    QString introspect(const QString&) const override { return QString(); }
};

TEST(SingleInstance, ASecondStartBringsTheRunningCopysWindowUpAndEnds)
{
    const auto server = serverWithAccount();
    ProgramUnderTest first(settingsFor(*server));
    first.start();
    ASSERT_TRUE(docks(first));
    ASSERT_TRUE(first.windowNamed(kMainWindow).isEmpty()) << "with an account the window hides";

    const LaterStart second = startAgainBeside(first);
    EXPECT_EQ(second.exitCode, 0) << second.errors.toStdString();
    EXPECT_TRUE(Desktop::waitFor([&] { return !first.windowNamed(kMainWindow).isEmpty(); }))
        << "the running copy shows its window, as a double click on its icon does";
    Desktop::screenshot("second-start-window");
    EXPECT_EQ(first.process().state(), QProcess::Running);

    // Once more with the window up: still one copy, still up.
    EXPECT_EQ(startAgainBeside(first).exitCode, 0);
    EXPECT_FALSE(first.windowNamed(kMainWindow).isEmpty());
}

TEST(SingleInstance, AStartWithOtherSettingsRunsBesideTheFirst)
{
    const auto server = serverWithAccount();
    ProgramUnderTest first(settingsFor(*server));
    ProgramUnderTest other(settingsFor(*server));
    first.start();
    ASSERT_TRUE(docks(first));
    other.start();
    EXPECT_TRUE(docks(other)) << "a copy with its own settings file gets its own icon";
    EXPECT_EQ(first.process().state(), QProcess::Running);
    EXPECT_EQ(other.process().state(), QProcess::Running);
    EXPECT_TRUE(first.windowNamed(kMainWindow).isEmpty()) << "neither was asked to come forward";
    Desktop::screenshot("two-settings-two-icons");
}

TEST(SingleInstance, WithoutASessionBusALockFileKeepsTheSecondCopyOut)
{
    const auto server = serverWithAccount();
    ProgramUnderTest first(settingsFor(*server));
    withoutSessionBus(first);
    first.start();
    ASSERT_TRUE(docks(first));

    const LaterStart second = startAgainBeside(first);
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_TRUE(second.errors.contains(QLatin1String("already running")))
        << second.errors.toStdString();
    EXPECT_EQ(first.process().state(), QProcess::Running);

    // A copy that died without cleaning up does not keep the place.
    ::kill(static_cast<pid_t>(first.pid()), SIGKILL);
    ASSERT_TRUE(first.waitForExit());
    ProgramUnderTest next(first.config().settingsBytes());
    next.process().setProcessEnvironment(first.process().processEnvironment());
    next.start();
    EXPECT_TRUE(docks(next)) << "the lock of a dead copy is taken over";
}

// A process that holds the name without being a copy is no reason to give up: the start says
// so and runs.
TEST(SingleInstance, ANameHeldByAnotherProgramDoesNotKeepTheProgramOut)
{
    const auto server = serverWithAccount();
    ProgramUnderTest program(settingsFor(*server));
    QDBusConnection impostor =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("impostor"));
    ASSERT_TRUE(impostor.isConnected());
    AnswersAnything answers;
    ASSERT_TRUE(impostor.registerVirtualObject(SessionInstanceGuard::kObjectPath, &answers,
                                               QDBusConnection::SubPath));
    const QString name = SessionInstanceGuard::busNameFor(program.config().settingsPath());
    ASSERT_TRUE(impostor.registerService(name));

    program.keepErrorOutput();
    program.start();
    EXPECT_TRUE(docks(program)) << program.errorOutput().toStdString();
    EXPECT_FALSE(program.waitForExit(1000)) << "it runs, and gets its own icon";
    EXPECT_TRUE(program.errorOutput().contains("does not answer as a copy of this program"))
        << program.errorOutput().toStdString();
    impostor.unregisterService(name);
    impostor.unregisterObject(SessionInstanceGuard::kObjectPath);
    QDBusConnection::disconnectFromBus(QStringLiteral("impostor"));
}

// Without a runtime directory the lock lives beside the settings file, never in a folder
// other users share.
TEST(SingleInstance, WithoutARuntimeDirectoryTheLockLivesBesideTheSettings)
{
    const auto server = serverWithAccount();
    ProgramUnderTest first(settingsFor(*server));
    withoutSessionBus(first);
    // A runtime directory that is no directory: a plain file stands at its path.
    const QString notADirectory = first.config().dir() + "/runtime";
    QFile(notADirectory).open(QIODevice::WriteOnly);
    QProcessEnvironment environment = first.process().processEnvironment();
    environment.insert("XDG_RUNTIME_DIR", notADirectory);
    first.process().setProcessEnvironment(environment);
    first.start();
    ASSERT_TRUE(docks(first));
    EXPECT_TRUE(QFile::exists(first.config().settingsPath() + ".instance.lock"));

    const LaterStart second = startAgainBeside(first);
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_TRUE(second.errors.contains(QLatin1String("already running")))
        << second.errors.toStdString();
}

} // namespace
