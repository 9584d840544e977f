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
    int exits = 0;
    RecordingTray tray;
    QWidget window;
    TrayPresenter presenter{tray, notice,
                            TrayPresenter::Actions{[] {}, [] {}, [] {}, [] {}, [this] { ++exits; },
                                                   [this](const QString& text) {
                                                       logged << text;
                                                   }}};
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
    shown.tray.menu->actions().last()->trigger();
    EXPECT_EQ(shown.exits, 1) << "a host's choice of Exit runs the program's exit";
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
