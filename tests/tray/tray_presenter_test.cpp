#include "support/RecordingTray.h"
#include "windows/shell/TrayPresenter.h"

#include <QMenu>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

// The tray presenter on a recording notification area: the menu it hands to the tray, and
// what it says when no tray host comes.

namespace
{

struct Presenter {
    explicit Presenter(bool hostThere)
    {
        tray.host = hostThere;
        presenter.create(&window);
    }
    QString notice;
    QStringList logged;
    QStringList ran; // the actions, by the names the presenter knows them by
    RecordingTray tray;
    QWidget window;
    TrayPresenter presenter{tray, notice,
                            TrayPresenter::Actions{
                                .load = [] {},
                                .openInbox = [this] { ran << "openInbox"; },
                                .openOptions = [this] { ran << "openOptions"; },
                                .restoreWindow = [this] { ran << "restoreWindow"; },
                                .exit = [this] { ran << "exit"; },
                                .log = [this](const QString& text) { logged << text; },
                            }};
};

} // namespace

TEST(TrayPresenter, TheTrayIsHandedTheMenuWhoseItemsAreTheProgramsOwn)
{
    Presenter shown(true);
    ASSERT_EQ(shown.tray.menu, shown.presenter.menu());
    QStringList items;
    for (QAction* action : shown.tray.menu->actions())
        items << action->text();
    EXPECT_EQ(items, (QStringList{"My Ostrel Inbox", "Options...", "Exit"}));
    EXPECT_TRUE(shown.tray.shown);
    // Each choice runs its own action and no other: a host's choice of Exit ends the program.
    const struct {
        const char* item;
        const char* action;
    } cases[] = {
        {"My Ostrel Inbox", "openInbox"},
        {"Options...", "openOptions"},
        {"Exit", "exit"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        shown.ran.clear();
        for (QAction* action : shown.tray.menu->actions()) {
            if (action->text() == QLatin1String(c.item))
                action->trigger();
        }
        EXPECT_EQ(shown.ran, QStringList{c.action});
    }
    // A double click with the left button brings the window back.
    shown.ran.clear();
    shown.tray.press({TrayBackend::LeftButtonDown, TrayBackend::LeftButtonUp,
                      TrayBackend::LeftButtonDoubleClick, TrayBackend::LeftButtonUp});
    EXPECT_EQ(shown.ran, QStringList{"restoreWindow"});
}

TEST(TrayPresenter, NoTrayHostWithinTenSecondsIsLoggedOnceAndTheIconWaits)
{
    Presenter withoutHost(false);
    Presenter withHost(true);
    QTest::qWait(TrayPresenter::HostWaitMs - 1000);
    EXPECT_TRUE(withoutHost.logged.isEmpty()) << "not before 10 s";
    QTest::qWait(1500);
    ASSERT_EQ(withoutHost.logged.size(), 1);
    EXPECT_TRUE(withoutHost.logged.first().startsWith(
        "No notification area (system tray) was found within 10 seconds"));
    EXPECT_TRUE(withHost.logged.isEmpty()) << "a host was there: nothing to say";
    EXPECT_TRUE(withoutHost.tray.shown) << "the icon stays added, for a host that comes later";
    EXPECT_EQ(withoutHost.tray.count(RecordingTray::Command::Delete), 0);
}
