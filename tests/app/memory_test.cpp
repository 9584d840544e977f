#include "support/Desktop.h"
#include "support/DevServer.h"
#include "support/ProgramUnderTest.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>

#include <sys/resource.h>

// The running program holds the password: its memory is closed to a core file and to the
// user's other processes.

namespace
{

TEST(Memory, ACrashLeavesNoCoreFile)
{
    QFile pattern("/proc/sys/kernel/core_pattern");
    if (!pattern.open(QIODevice::ReadOnly) || pattern.readAll().trimmed() != "core")
        GTEST_SKIP() << "cores go elsewhere than the crashing program's folder here";
    QTemporaryDir folder;
    DevServer server;
    server.control("/control/account", {{"email", "jo@example.com"}, {"password", "pw"}});
    ProgramUnderTest program("[Mail%20Notification]\nSrvURL=" + server.host().toUtf8() +
                             "\nUsername=jo@example.com\nPassword=pw\n");
    QProcessEnvironment environment = program.process().processEnvironment();
    // The sanitizers' own guard against core files stays out of the way.
    environment.insert("ASAN_OPTIONS", "disable_coredump=0");
    program.process().setProcessEnvironment(environment);
    program.process().setWorkingDirectory(folder.path());
    program.process().setChildProcessModifier([] {
        const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
        ::setrlimit(RLIMIT_CORE, &unlimited);
    });
    program.start();
    ASSERT_TRUE(Desktop::waitFor([&] { return !program.trayIconWindow().isEmpty(); }));
    ::kill(static_cast<pid_t>(program.pid()), SIGQUIT); // ends the program with a core dump
    ASSERT_TRUE(program.waitForExit());
    EXPECT_EQ(program.process().exitStatus(), QProcess::CrashExit);
    EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files).isEmpty())
        << QDir(folder.path()).entryList(QDir::Files).join(' ').toStdString();
}

} // namespace
