/*
 * Starts the real program against a test server, lets a timed check get stuck in a slow answer,
 * and then ends the program in the middle of it. The fixture's SetUp brings about the stuck check
 * and starts the timer; each test takes one way out, the tray menu or a signal, and expects a
 * clean exit within seconds.
 */
#include "support/Desktop.h"
#include "support/DevServer.h"
#include "support/ProgramUnderTest.h"

#include <QElapsedTimer>
#include <QProcess>
#include <gtest/gtest.h>

// Every way out works at once while a check hangs on the server.

namespace
{

// The real program on the XEmbed tray, its timed check hanging on a server that answers one
// byte a second.
class HangingCheck : public ::testing::Test
{
protected:
    void SetUp() override
    {
        server.control("/control/account", {{"email", "jo@example.com"}, {"password", "pw"}});
        program.start();
        ASSERT_TRUE(Desktop::waitFor([&] { return !(icon = program.trayIconWindow()).isEmpty(); }));
        // Set only once the icon is there, so the program starts up against a server that answers
        // normally.
        server.control("/control/fault", {{"kind", "slowbody"}, {"ms", "1000"}});
        // Counted after the fault is set, so the request that raises the number meets the slow
        // answer.
        const int before = int(server.requests().size());
        ASSERT_TRUE(Desktop::waitFor([&] { return server.requests().size() > before; }))
            << "a timed check starts";
        // The condition never holds, so this is a plain 500 ms pause that lets the check get well
        // into the answer.
        Desktop::waitFor([] { return false; }, 500);
        timer.start();
    }

    // Must stay above program, whose settings read server.host(); it is also destroyed after it.
    DevServer server;
    ProgramUnderTest program{"[Mail%20Notification]\nSrvURL=" + server.host().toUtf8() +
                             "\nUsername=jo@example.com\nPassword=pw\nUpdate%20On=1\n"
                             "Update%20Delay=.05\n"};
    QString icon;
    QElapsedTimer timer;
};

TEST_F(HangingCheck, TheTrayMenusExitEndsTheProgramAtOnce)
{
    const QStringList before = Desktop::visibleWindowsOf(program.pid());
    Desktop::xdotool({"mousemove", "--window", icon, "11", "11", "click", "3"});
    const QStringList menus = program.newWindowsSince(before);
    ASSERT_EQ(menus.size(), 1) << "the right click opens the tray menu during the check";
    Desktop::screenshot("busy-check-tray-menu");
    ProgramUnderTest::chooseLastOfThreeItems(menus.first()); // "Exit"
    ASSERT_TRUE(program.waitForExit(5000));
    std::printf("    Exit chosen in the menu %lld ms into a hanging check\n", timer.elapsed());
    EXPECT_EQ(program.process().exitCode(), 0);
    // The time includes opening the menu. Staying under 20 s shows that the exit did not wait for
    // the check to time out.
    EXPECT_LT(timer.elapsed(), 20000) << "long before the check's 30 s limit";
}

TEST_F(HangingCheck, ATerminationSignalEndsTheProgramAtOnce)
{
    program.process().terminate();
    ASSERT_TRUE(program.waitForExit(5000));
    std::printf("    SIGTERM ended the program %lld ms into a hanging check\n", timer.elapsed());
    // A process killed by an unhandled SIGTERM would report CrashExit, so this shows that the
    // program caught the signal and left by itself.
    EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.process().exitCode(), 0);
}

} // namespace
