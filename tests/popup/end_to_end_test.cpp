#include "core/inbox/FizzleGenerator.h"
#include "support/Desktop.h"
#include "support/DevServer.h"
#include "support/FakeBrowserDesktop.h"
#include "support/PopupWindow.h"
#include "support/ProgramUnderTest.h"
#include "support/TrayHosts.h"

#include <QDateTime>
#include <QLocale>
#include <gtest/gtest.h>

// The real program on the test desktop: new mail on the emulator raises the popup, whose text
// opens the inbox in the desktop's browser (a stand-in that records how it was started).

namespace
{

FakeBrowserDesktop browser(FakeBrowserDesktop::Kind::HtmlDefault);

} // namespace

TEST(PopupEndToEnd, NewMailRaisesThePopupWhoseTextOpensTheInboxAndItLeavesByItself)
{
    DevServer server;
    server.control("/control/account", {{"email", "jo.doe@example.com"}, {"password", "pw"}});
    const QString now = DevServer::mailDate();
    server.control("/control/mail",
                   {{"email", "jo.doe@example.com"}, {"count", "3"}, {"date", now}});

    // Checks every 3 seconds.
    ProgramUnderTest program("[Mail%20Notification]\nSrvURL=" + server.host().toUtf8() +
                             "\nUsername=jo.doe@example.com\nPassword=pw\n"
                             "Update%20Delay=0.05\nUpdate%20On=1\nShowPopup=1\nPlaySound=0\n");
    browser.writeAssociations(program.config().dir());
    program.start();

    QString popup;
    ASSERT_TRUE(Desktop::waitFor(
        [&] { return !(popup = PopupWindow::fullyOut(program)).isEmpty(); }, 30000))
        << "the popup slides up after the check";
    // 100 twips inside the work area's right edge and above its bottom (1280 x 776 pixels).
    // "You have 3 new messages." is 162 pixels in the test desktop's font: the box is widened
    // from the design's 166 to 178 pixels (the notice, its frames and 4 pixels either side).
    EXPECT_EQ(Desktop::windowGeometry(popup), QRect(1095, 636, 179, 133));
    Desktop::screenshot("popup-end-to-end");

    // The notice's line: 440 twips down the box, inside its 2 pixel frame.
    const QRect at = Desktop::windowGeometry(popup);
    Desktop::xdotool({"mousemove", "--sync", QString::number(at.center().x()),
                      QString::number(at.top() + 2 + 29 + 6), "click", "1"});
    const auto launches = browser.waitForLaunches(1);
    ASSERT_EQ(launches.size(), 1) << "the click on the text starts the browser";
    FizzleGenerator fizzle;
    EXPECT_EQ(launches[0].arguments,
              QList<QByteArray>{"http://" + server.host().toUtf8() +
                                "/webmail2/launchapp.asp?EMAIL=jo%2Edoe%40example%2Ecom&fizzle=" +
                                FizzleGenerator::text(fizzle.next()).toUtf8()});

    EXPECT_TRUE(Desktop::waitFor(
        [&] {
            return PopupWindow::fullyOut(program).isEmpty() && Desktop::windowName(popup).isEmpty();
        },
        20000))
        << "the popup closes by itself after its stay";
    EXPECT_EQ(program.process().state(), QProcess::Running) << "and the program goes on";
}

TEST(PopupEndToEnd, UnderATopPanelThePopupHangsBelowItAtTheTopRight)
{
    if (!StatusNotifierPanel::installed(StatusNotifierPanel::Kind::Xfce))
        GTEST_SKIP() << "xfce4-panel is not installed";
    // Xfce's own layout: the panel, and the tray in it, across the top of the screen.
    StatusNotifierPanel panel(StatusNotifierPanel::Kind::Xfce, StatusNotifierPanel::Edge::Top);
    ASSERT_TRUE(panel.ready());
    const int panelBottom = panel.geometry().bottom() + 1;
    const WorkArea workArea(QRect(0, panelBottom, 1280, 800 - panelBottom));

    DevServer server;
    server.control("/control/account", {{"email", "jo@example.com"}, {"password", "pw"}});
    const QString now = DevServer::mailDate();
    server.control("/control/mail", {{"email", "jo@example.com"}, {"count", "2"}, {"date", now}});
    ProgramUnderTest program("[Mail%20Notification]\nSrvURL=" + server.host().toUtf8() +
                             "\nUsername=jo@example.com\nPassword=pw\n"
                             "Update%20Delay=0.05\nUpdate%20On=1\nShowPopup=1\nPlaySound=0\n");
    program.start();

    QString popup;
    ASSERT_TRUE(Desktop::waitFor(
        [&] { return !(popup = PopupWindow::fullyOut(program)).isEmpty(); }, 30000))
        << "the popup comes down after the check";
    // 100 twips (7 pixels) inside the work area's right edge and below its top.
    EXPECT_EQ(Desktop::windowGeometry(popup), QRect(1095, panelBottom + 7, 179, 133));
    Desktop::screenshot("popup-under-top-panel");
    EXPECT_TRUE(Desktop::waitFor([&] { return Desktop::windowName(popup).isEmpty(); }, 20000))
        << "and leaves by itself";
}
