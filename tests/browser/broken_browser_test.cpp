#include "core/settings/GlobalVar.h"
#include "desktop/browser/GioBrowserStarter.h"
#include "support/Desktop.h"
#include "support/FakeBrowserDesktop.h"
#include "support/MessageBoxAnswerer.h"
#include "windows/browser/InboxLauncher.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace
{
// Registered for HTML documents, but its entry names a working directory that does not exist.
FakeBrowserDesktop desktop(FakeBrowserDesktop::Kind::BrokenProgram);
} // namespace

TEST(BrokenBrowser, TheUserIsToldThePageWasNotOpened)
{
    MessageBoxAnswerer answerer;
    GlobalVar state;
    state.sServerName = "mail.ostrel.example";
    QWidget owner;
    GioBrowserStarter browser;
    InboxLauncher launcher(state, browser, &owner);
    launcher.OpenInbox();

    ASSERT_EQ(answerer.seen.size(), 1);
    EXPECT_EQ(answerer.seen[0].title, "URL Failed");
    EXPECT_EQ(answerer.seen[0].text, "Web Page not Opened");
    EXPECT_EQ(answerer.seen[0].icon, QMessageBox::Warning);
    EXPECT_TRUE(desktop.launches().isEmpty());
}

// Where the box that opening the inbox brings shows, once it has settled; then it is closed.
QRect boxFrameOpening(InboxLauncher& launcher, const QString& screenshot, QWidget** parent)
{
    QRect frame;
    QTimer::singleShot(500, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (!box || !box->isVisible())
                continue;
            frame = box->frameGeometry();
            *parent = box->parentWidget();
            Desktop::screenshot(screenshot);
            box->accept();
        }
    });
    launcher.OpenInbox();
    return frame;
}

TEST(BrokenBrowser, TheBoxShowsWhereThePersonLooks)
{
    // Owned by the main window, which is hidden most of the time at the screen's corner: the
    // box centres on the screen; when the window shows, on the window.
    GlobalVar state;
    state.sServerName = "mail.ostrel.example";
    QWidget owner;
    owner.setGeometry(0, 0, 250, 140);
    GioBrowserStarter browser;
    InboxLauncher launcher(state, browser, &owner);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget* parent = nullptr;
    QPoint centre = boxFrameOpening(launcher, "url-failed-box-hidden-owner", &parent).center();
    EXPECT_LE((centre - screen.center()).manhattanLength(), 4)
        << "box at " << centre.x() << "," << centre.y();

    owner.move(screen.right() - 400, screen.top() + 150);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    centre = boxFrameOpening(launcher, "url-failed-box-shown-owner", &parent).center();
    EXPECT_EQ(parent, &owner);
    EXPECT_LE((centre - owner.frameGeometry().center()).manhattanLength(), 4)
        << "box at " << centre.x() << "," << centre.y();
}
