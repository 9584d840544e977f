/*
 * Drives a ShellIcon against a RecordingTray and checks both directions: which add, modify and
 * delete calls the control makes, and which signals it raises when the tray feeds it mouse
 * messages. Tests read what the tray recorded in calls, tip and shown, so the order of steps
 * within a test matters, as the counts add up. Cases that depend on the single-click delay run the
 * event loop with QTest::qWait or QSignalSpy::wait, since that signal comes after the press has
 * returned.
 */
#include "support/RecordingTray.h"
#include "windows/tray/ShellIcon.h"

#include <QApplication>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

namespace
{

using Command = TrayBackend::Command;
using enum TrayBackend::MouseMessage;

// The events of one control, in the order they were raised, as "MouseDown(1)" and so on.
class EventLog : public QObject
{
public:
    // The log is the context object of every connection, so they end with it; declare it after the
    // icon it watches, whose reference is used only here.
    explicit EventLog(ShellIcon& icon)
    {
        connect(&icon, &ShellIcon::MouseMove, this, [this] { events << "MouseMove"; });
        const auto record = [this](const char* name) {
            return [this, name](int button) {
                events << QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(button);
            };
        };
        connect(&icon, &ShellIcon::MouseDown, this, record("MouseDown"));
        connect(&icon, &ShellIcon::MouseUp, this, record("MouseUp"));
        connect(&icon, &ShellIcon::DblClick, this, record("DblClick"));
        connect(&icon, &ShellIcon::Click, this, record("Click"));
        connect(&icon, &ShellIcon::SingleClick, this, record("SingleClick"));
    }
    QStringList events;
};

class ShellIconTest : public ::testing::Test
{
protected:
    QWidget host;
    RecordingTray tray;
};

} // namespace

TEST_F(ShellIconTest, TheTipFieldIsSixtyFourCharactersEndingItsTextWithANul)
{
    // Built from a QChar because a "\0" literal would be read as an empty string.
    const QString nul(QChar(u'\0'));
    const struct {
        QString text;
        // The text is cut to 63 characters, then comes a NUL, then spaces up to 64: "No new
        // messages." has 16, so 16 + 1 + 47. With 63 or more there is no room for padding.
        QString expected;
    } cases[] = {
        {"", nul + QString(63, ' ')},
        {"No new messages.", "No new messages." + nul + QString(47, ' ')},
        {QString(63, 'x'), QString(63, 'x') + nul},
        {QString(64, 'y'), QString(63, 'y') + nul},
        {QString(200, 'z'), QString(63, 'z') + nul},
    };
    ShellIcon icon(tray, &host, {});
    for (const auto& c : cases) {
        icon.setToolTipText(c.text);
        EXPECT_EQ(icon.ToolTipText(), c.expected) << c.text.toStdString();
        EXPECT_EQ(icon.ToolTipText().size(), 64);
    }
}

TEST_F(ShellIconTest, AddsOnceDeletesOnceAndModifiesOnlyWhileShown)
{
    ShellIcon icon(tray, &host, {});
    EXPECT_TRUE(tray.calls.isEmpty()) << "created with Visible false";

    icon.setToolTipText("while hidden");
    icon.setIcon(QIcon(QPixmap(16, 16)));
    EXPECT_TRUE(tray.calls.isEmpty());

    icon.setVisible(true);
    icon.setVisible(true);
    ASSERT_EQ(tray.calls.size(), 1);
    EXPECT_EQ(tray.calls[0].command, Command::Add);
    EXPECT_EQ(tray.tip, "while hidden") << "the add carries the latest tip";
    EXPECT_EQ(tray.calls[0].iconKey, icon.Icon().cacheKey());

    icon.setToolTipText(QString(80, 'a'));
    EXPECT_EQ(tray.count(Command::Modify), 1);
    EXPECT_EQ(tray.tip, QString(63, 'a')) << "the host gets at most 63 characters";

    icon.setVisible(false);
    icon.setVisible(false);
    EXPECT_EQ(tray.count(Command::Delete), 1);
    icon.setToolTipText("after");
    EXPECT_EQ(tray.count(Command::Modify), 1);
}

TEST_F(ShellIconTest, TheTrayIsLeftAloneWhenNothingItShowsChanges)
{
    // Copies of a QIcon share its cacheKey(), so the same variable has to be passed twice to count
    // as unchanged; a second QIcon built from a like pixmap has another key.
    const QIcon picture(QPixmap(16, 16));
    ShellIcon icon(tray, &host, {QString(70, 'a'), picture, true, true});
    icon.setIcon(picture);
    icon.setToolTipText(QString(70, 'a'));
    icon.setToolTipText(QString(80, 'a')); // cut to the same 63 characters
    EXPECT_EQ(tray.count(Command::Modify), 0);

    icon.setIcon(QIcon(QPixmap(16, 16)));
    EXPECT_EQ(tray.count(Command::Modify), 1) << "another icon, even one that looks the same";
    EXPECT_EQ(tray.calls.last().iconKey, icon.Icon().cacheKey());
    icon.setToolTipText("other tip");
    EXPECT_EQ(tray.count(Command::Modify), 2);
    EXPECT_EQ(tray.tip, "other tip");
}

TEST_F(ShellIconTest, CreatedVisibleAddsTheIconAndDestroyingItRemovesIt)
{
    {
        // The inner block ends the icon's life while the tray still exists, so the delete made on
        // destruction can be counted.
        ShellIcon icon(tray, &host, {"tip", QIcon(), true, true});
        EXPECT_TRUE(icon.iconShown());
        EXPECT_EQ(tray.count(Command::Add), 1);
        // The fields follow the Windows NOTIFYICONDATA layout with 32-bit handles: six 4-byte
        // fields and a 64-byte tip make 88, and the message, icon and tip flags 1, 2 and 4 make 7.
        EXPECT_EQ(icon.record().cbSize, 88u);
        EXPECT_EQ(icon.record().uID, 1u);
        EXPECT_EQ(icon.record().uFlags, 7u);
        EXPECT_EQ(icon.record().uCallbackMessage, quint32(MouseMove));
    }
    EXPECT_EQ(tray.count(Command::Delete), 1);
    EXPECT_FALSE(tray.shown);
}

TEST_F(ShellIconTest, MouseMessagesBecomeEventsWithButtonNumbers)
{
    const struct {
        const char* name;
        // Whether the icon opens the host's window menu on a right click. The right click case
        // turns it off to get MouseUp(2) and Click(2) as well.
        bool sysMenu;
        std::initializer_list<int> messages;
        QStringList expected;
        // Messages that follow after a pause, as a person's second click.
        int pauseMs = 0;
        std::initializer_list<int> later = {};
    } cases[] = {
        {"move", false, {MouseMove}, {"MouseMove"}},
        {"right click without window menu",
         false,
         {RightButtonDown, RightButtonUp},
         {"MouseDown(2)", "MouseUp(2)", "Click(2)"}},
        {"right double click", false, {RightButtonDoubleClick}, {"DblClick(2)"}},
        {"middle button", false, {MiddleButtonDown, MiddleButtonUp, MiddleButtonDoubleClick}, {}},
        {"unknown", false, {0, 32, 600}, {}},
        {"left double click",
         true,
         {LeftButtonDown, LeftButtonUp, LeftButtonDoubleClick, LeftButtonUp},
         {"MouseDown(1)", "MouseUp(1)", "Click(1)", "DblClick(1)", "MouseUp(1)", "Click(1)"}},
        // The single click waits 500 ms for a second click: one within it cancels both, one
        // after it makes a second single click.
        {"second left click after 450 ms",
         true,
         {LeftButtonDown, LeftButtonUp},
         {"MouseDown(1)", "MouseUp(1)", "Click(1)", "MouseDown(1)", "MouseUp(1)", "Click(1)"},
         450,
         {LeftButtonDown, LeftButtonUp}},
        {"second left click after 550 ms",
         true,
         {LeftButtonDown, LeftButtonUp},
         {"MouseDown(1)", "MouseUp(1)", "Click(1)", "SingleClick(1)", "MouseDown(1)", "MouseUp(1)",
          "Click(1)", "SingleClick(1)"},
         550,
         {LeftButtonDown, LeftButtonUp}},
    };
    for (const auto& c : cases) {
        ShellIcon icon(tray, &host, {"", QIcon(), true, c.sysMenu});
        EventLog log(icon);
        tray.press(c.messages);
        if (c.later.size() > 0) {
            QTest::qWait(c.pauseMs);
            tray.press(c.later);
        }
        // Runs past the delay, so a pending SingleClick is logged before the comparison and an
        // unwanted one is caught as well.
        QTest::qWait(ShellIcon::kSingleClickMs + 100);
        EXPECT_EQ(log.events, c.expected) << c.name;
    }
}

TEST_F(ShellIconTest, ALoneLeftClickIsFollowedBySingleClickHalfASecondLater)
{
    ShellIcon icon(tray, &host, {"", QIcon(), true, true});
    EventLog log(icon);
    QSignalSpy single(&icon, &ShellIcon::SingleClick);
    tray.click();
    // Compared before the event loop runs: these three are raised inside click(), while
    // SingleClick still waits for its delay.
    EXPECT_EQ(log.events, QStringList({"MouseDown(1)", "MouseUp(1)", "Click(1)"}));
    ASSERT_TRUE(single.wait(2000));
    EXPECT_EQ(single.size(), 1);
    EXPECT_EQ(single[0][0].toInt(), 1);

    // A second lone click later gives a second SingleClick.
    tray.click();
    ASSERT_TRUE(single.wait(2000));
    EXPECT_EQ(single.size(), 2);
}

TEST_F(ShellIconTest, OneRightClickOpensOneMenu)
{
    // The host opens its own menu on the press, as the main window does.
    ShellIcon icon(tray, &host, {"", QIcon(), true, true});
    QMenu hostMenu;
    hostMenu.addAction("Exit");
    // popup() returns at once, so the release that follows finds this menu already open.
    QObject::connect(&icon, &ShellIcon::MouseDown, &hostMenu, [&](int button) {
        if (button == 2)
            hostMenu.popup(QPoint(100, 100));
    });
    EventLog log(icon);
    tray.rightClick();
    // The release and the click are not raised here, unlike in the table case with the window menu
    // off.
    EXPECT_EQ(log.events, QStringList({"MouseDown(2)"}));
    ASSERT_TRUE(hostMenu.isVisible());
    int menus = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        menus += qobject_cast<QMenu*>(widget) && widget->isVisible();
    EXPECT_EQ(menus, 1);
    hostMenu.hide();
}

TEST_F(ShellIconTest, WithoutAHostMenuTheReleaseOpensTheWindowMenuAtThePointer)
{
    host.show();
    ShellIcon icon(tray, &host, {"", QIcon(), true, true});
    QStringList seen;
    // Set before the click because rightClick() is expected to return only when the menu has
    // closed: the timer fires inside the menu's own event loop, and seen is compared right after
    // the click without a wait.
    QTimer::singleShot(200, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        for (QAction* action : menu->actions())
            if (!action->isSeparator())
                seen << action->text();
        // Choose "Minimize": it acts on the host window.
        menu->setActiveAction(menu->actions().at(1));
        // Return triggers the active action and closes the menu, which lets rightClick() return.
        QTest::keyClick(menu, Qt::Key_Return);
    });
    tray.rightClick();
    EXPECT_EQ(seen, QStringList({"&Restore", "Mi&nimize", "&Close"}));
    EXPECT_TRUE(host.windowState() & Qt::WindowMinimized);
}

TEST_F(ShellIconTest, TheBoxStaysFourHundredEightyTwipsSquare)
{
    ShellIcon icon(tray, &host, {});
    const QSize fixed = icon.box()->size();
    // A twip is 1/1440 inch, so 480 twips are a third of an inch: 96 / 3 = 32 pixels.
    EXPECT_EQ(fixed, QSize(32, 32)) << "at 96 dots per inch";
    icon.box()->resize(100, 7);
    EXPECT_EQ(icon.box()->size(), fixed);
}
