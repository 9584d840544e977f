/*
 * Runs the real window, notifier and settings store inside the test process, against a local
 * server and with recording or fake objects for the tray, sound, log and keyring. A test usually
 * writes settings first and then calls started(), which builds the Notifier, starts it and pumps
 * its posted events, because the stored values are loaded during that start. It then acts through
 * the widgets, the tray or the scheduler, and reads the result from the shared state object, the
 * stored settings, the tray's tip and picture, or the server's request log. The scheduler's time
 * is moved by hand, through tick() or through clockMs and wake().
 */
#include "core/settings/GlobalVar.h"
#include "core/settings/SettingsStore.h"
#include "core/status/CurlHttpGetter.h"
#include "desktop/browser/GioBrowserStarter.h"
#include "support/DevServer.h"
#include "support/FakeSecretStore.h"
#include "support/MessageBoxAnswerer.h"
#include "support/Recorders.h"
#include "support/RecordingTray.h"
#include "support/SpokenLanguage.h"
#include "support/TempConfig.h"
#include "support/TextFitChecks.h"
#include "windows/options/OptionsDialog.h"
#include "windows/shell/MainWindow.h"
#include "windows/shell/Notifier.h"
#include "windows/toolkit/Twips.h"
#include "windows/tray/MailIcons.h"
#include "windows/tray/ShellIcon.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace
{

// Members are destroyed in reverse order of declaration, so the notifier goes before the services
// handed to it and before the fields its lambdas write to. A new service therefore has to be
// declared above it. The window pointer comes from the notifier and is stale once that notifier is
// replaced, until started() sets it again.
class MainWindowTest : public ::testing::Test
{
protected:
    MainWindowTest()
    {
        // The same address and password that storeAccount() stores, so a check made with that
        // account is accepted.
        server.control("/control/account", {{"email", "jo@example.com"}, {"password", "pw"}});
        // Stored for each test, so a test that wants the default server name has to delete this
        // key first.
        settings.Save(SettingsKeys::ServerName, server.host());
    }
    // Runs while the notifier and its services are still alive, and closes dialogs and menus a
    // test left open so that they do not reach into the next test. The main window is left out: it
    // answers a close by hiding, and it goes with the notifier.
    ~MainWindowTest() override
    {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget != window)
                widget->close();
    }

    // Builds the notifier without starting it, so the scheduler has the test's clock before
    // start() runs. On a second call the new Notifier is constructed before the assignment
    // destroys the old one, so for a moment both use the same services.
    Notifier& make()
    {
        // The exit callback notes the status and returns instead of ending the process. It also
        // copies the tray's state at that moment, which is how a test can tell that the icon was
        // removed before the exit.
        notifier = std::make_unique<Notifier>(
            Services{state, settings, log, sound, http, tray, browser, [this](int status) {
                         exits << status;
                         iconShownAtExit = tray.shown;
                     }});
        // The tests count the scheduler's ticks by hand, or move its clock: its own seconds
        // stand still.
        notifier->scheduler().setClock([this] { return clockMs; });
        return *notifier;
    }
    // Whatever the load step should see has to be saved before this call. It may be called again
    // in one test: settings and state carry over, while the notifier and the window are new, so
    // widget pointers fetched earlier must not be used afterwards.
    MainWindow& started()
    {
        make().start();
        // What the program's event loop does first: a password in the keyring arrives, the
        // start-up check runs with it, and what waited for that check is handed on. Each step
        // posts the next; one pass runs only what was posted before it.
        for (int step = 0; step < 3; ++step)
            QCoreApplication::sendPostedEvents();
        window = notifier->mainWindow();
        return *window;
    }
    CheckScheduler& scheduler() { return notifier->scheduler(); }
    // Stores the name as an ordinary setting and the password through SaveProtected, which puts it
    // in the fake keyring. A test about a password in the clear uses Save for both instead.
    void storeAccount()
    {
        settings.Save(SettingsKeys::UserName, "jo@example.com");
        settings.SaveProtected(SettingsKeys::Password, "pw");
    }

    // The window builds its controls when it first shows; reaching one builds them.
    template <typename T>
    T* control(const char* name)
    {
        window->ensureControls();
        // Gives null when no child has both this name and this type; most callers use the result
        // at once, so a renamed control crashes the test instead of failing an expectation.
        return window->findChild<T*>(QLatin1String(name));
    }
    QLineEdit* text1() { return control<QLineEdit>("Text1"); }
    QCheckBox* check1() { return control<QCheckBox>("Check1"); }
    // Counts start-up and timed checks alike over the whole life of the server, so tests take a
    // number first and compare against it later. Each matching target adds 1, as the bool converts
    // to an int.
    int statusRequests()
    {
        int n = 0;
        for (const QString& target : server.requests())
            n += target.startsWith("/webmail2/library/getMailInfo.asp");
        return n;
    }
    // Compares pixels, not names: the icon the tray was given must equal the expected picture when
    // both are rendered at 16 pixels.
    bool trayShows(TrayPicture picture) const
    {
        return tray.icon.pixmap(16, 16).toImage() == MailIcons::pixmap(picture, 16).toImage();
    }

    DevServer server;
    TempConfig config;
    FakeSecretStore secrets;
    // Initialised from secrets and config, so both must stay declared above it.
    SettingsStore settings{secrets, config.settingsPath()};
    GlobalVar state;
    RecordingEventLog log;
    CountingSound sound;
    CurlHttpGetter http;
    RecordingTray tray;
    GioBrowserStarter browser;
    QList<int> exits;
    // Starts as true so that an exit callback that did not run cannot pass for an icon that was
    // removed in time.
    bool iconShownAtExit = true;
    // Read by the scheduler through the lambda set in make(). Assigning to it runs nothing by
    // itself; a test calls wake() when a check should come due.
    qint64 clockMs = 0;
    std::unique_ptr<Notifier> notifier;
    MainWindow* window = nullptr;
};

} // namespace

TEST_F(MainWindowTest, AnEmptyStoreStartsWithTheDefaultsAndTheWindowShown)
{
    // Takes away the one setting the fixture wrote, which leaves the store empty.
    settings.Delete(SettingsKeys::ServerName);
    started();
    EXPECT_EQ(state.sServerName, SettingsStore::kDefaultServerName);
    EXPECT_EQ(state.sUserName, "");
    EXPECT_EQ(text1()->text(), "10");
    EXPECT_FALSE(check1()->isChecked());
    EXPECT_FALSE(scheduler().isRunning());
    EXPECT_FALSE(state.bPlaySound);
    EXPECT_TRUE(state.bShowPopup);
    EXPECT_EQ(state.iMinCheckTime, "5");
    EXPECT_EQ(state.bLogErrors, "True");
    EXPECT_EQ(state.dLastMailDate, GlobalVar::zeroDate());
    EXPECT_TRUE(window->isVisible());
    ASSERT_TRUE(notifier->optionsDialog()) << "no account: the Options dialog opens";
    EXPECT_TRUE(notifier->optionsDialog()->isVisible());
    EXPECT_EQ(window->windowTitle(), "Ostrel Mail Check");
    // There are 1440 twips to the inch, so at 96 DPI a pixel is 15 twips: 3795 / 15 = 253 and 2055
    // / 15 = 137.
    EXPECT_EQ(window->centralWidget()->size(), QSize(253, 137)) << "3795 x 2055 twips at 96 DPI";
}

// Entering the first account does not turn checks on, so the program has to lead the person to the
// box that does: the hidden window must come up by itself, and the tip must keep its second line
// until "Check Mail" is ticked and Ok pressed.
TEST_F(MainWindowTest, TheFirstAccountLeavesChecksOffTheWindowAndTheTipSaySo)
{
    started();
    OptionsDialog* options = notifier->optionsDialog();
    ASSERT_TRUE(options);
    const QString offTip = "No new messages.\nMail is not checked: tick \"Check Mail\".";
    EXPECT_EQ(tray.tip, offTip);
    window->hide(); // put away before the account is entered
    options->findChild<QLineEdit*>("Text3")->setText("jo@example.com");
    options->findChild<QLineEdit*>("Text4")->setText("pw");
    QTest::mouseClick(options->findChild<QPushButton*>("cmdOK"), Qt::LeftButton);
    // A null optionsDialog() is the sign that the dialog is gone; the wait lets the event loop run
    // until then.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !notifier->optionsDialog(); }));
    EXPECT_EQ(state.sUserName, "jo@example.com");

    // The window where checks are turned on comes up, and the tip tells why nothing is checked.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->isVisible(); }));
    EXPECT_FALSE(window->isMinimized());
    EXPECT_FALSE(check1()->isChecked());
    EXPECT_EQ(text1()->text(), "10");
    EXPECT_EQ(tray.tip, offTip);

    // "Check Mail" and Ok: the tip is the check's own again.
    check1()->setChecked(true);
    QTest::mouseClick(control<QPushButton>("btnOk"), Qt::LeftButton);
    EXPECT_TRUE(scheduler().isRunning());
    EXPECT_EQ(tray.tip, "No new messages.");
    EXPECT_FALSE(window->isVisible());

    // A later account change through Options leaves the window alone.
    notifier->openOptions();
    ASSERT_TRUE(notifier->optionsDialog());
    notifier->optionsDialog()->close();
    // The window would have come up as the dialog went.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !notifier->optionsDialog(); }));
    EXPECT_FALSE(window->isVisible());
}

TEST_F(MainWindowTest, TheStartUpCheckValidatesTheStoredAccountAndTheIconStartsHidden)
{
    storeAccount();
    started();
    const QStringList requests = server.requests();
    // One request in all: the control calls made by the fixture do not appear in this list, and
    // the start does not check twice.
    ASSERT_EQ(requests.size(), 1);
    // VALIDATE=1 marks the start-up check; a timed check sends the same address without it. In the
    // address both the at sign and the dot are escaped, as %40 and %2E.
    EXPECT_EQ(requests[0],
              "/webmail2/library/getMailInfo.asp?VALIDATE=1&EMAIL=jo%40example%2Ecom&PWD=pw");
    EXPECT_EQ(tray.count(TrayBackend::Command::Add), 1);
    // Timed checks are off (the default), and the tip says so.
    EXPECT_EQ(tray.tip, "No new messages.\nMail is not checked: tick \"Check Mail\".");
    EXPECT_TRUE(trayShows(TrayPicture::NoNewMail));
    EXPECT_FALSE(window->isVisible()) << "with an account the program lives in the tray";
    EXPECT_FALSE(notifier->optionsDialog());
}

TEST_F(MainWindowTest, AFailedStartUpCheckIsWhatTheTrayShows)
{
    storeAccount();
    // Nothing is expected to listen on port 1 of the local machine, so the connection fails
    // quickly and without leaving it. The icon must be added all the same, since it is what shows
    // the failure.
    settings.Save(SettingsKeys::ServerName, "127.0.0.1:1");
    started();
    EXPECT_EQ(tray.tip, "XML Error: Unable to connect to server.");
    EXPECT_TRUE(trayShows(TrayPicture::CheckFailed));
    EXPECT_EQ(tray.count(TrayBackend::Command::Add), 1);
}

// Values pushed by the server are stored under their own Pushed keys. After the start, state still
// holds the stored values or, as here where none are stored, the defaults: 1 is pushed, yet the
// minimum in use is 5.
TEST_F(MainWindowTest, ServerValuesFromTheStartUpCheckGiveWayToTheStoredOnes)
{
    storeAccount();
    server.control("/control/push", {{"iMinCheckTime", "1"}, {"bLogErrors", "0"}});
    started();
    EXPECT_EQ(settings.Get(SettingsKeys::PushedMinCheckTime), "1");
    EXPECT_EQ(settings.Get(SettingsKeys::PushedLogErrors), "0");
    EXPECT_EQ(state.iMinCheckTime, "5");
    EXPECT_EQ(state.bLogErrors, "True");
}

// A value that does not convert is skipped, which differs from one that is missing: an empty store
// gives bShowPopup its default of true, while "maybe" leaves the false that state already held.
// Text that does convert is normalised, so "false" becomes "False".
TEST_F(MainWindowTest, TheLoadStepSkipsEveryValueThatDoesNotConvert)
{
    storeAccount();
    settings.Save(SettingsKeys::UpdateDelay, "15");
    settings.Save(SettingsKeys::UpdateOn, "junk");
    settings.Save(SettingsKeys::PlaySound, "1");
    settings.Save(SettingsKeys::ShowPopup, "maybe");
    // A half is rounded to the even neighbour: 2.5 gives 2 here, and 3.5 gives 4 in the second
    // part.
    settings.Save(SettingsKeys::MinCheckTime, "2.5");
    settings.Save(SettingsKeys::LogErrors, "false");
    started();
    EXPECT_EQ(text1()->text(), "15");
    EXPECT_FALSE(check1()->isChecked());
    EXPECT_FALSE(scheduler().isRunning());
    EXPECT_TRUE(state.bPlaySound);
    EXPECT_FALSE(state.bShowPopup) << "left as it was";
    EXPECT_EQ(state.iMinCheckTime, "2");
    EXPECT_EQ(state.bLogErrors, "False");

    settings.Save(SettingsKeys::UpdateOn, "1");
    settings.Save(SettingsKeys::MinCheckTime, "3.5");
    // The same state object goes through a second load, now with values that convert.
    started();
    EXPECT_TRUE(check1()->isChecked());
    EXPECT_TRUE(scheduler().isRunning());
    EXPECT_EQ(state.iMinCheckTime, "4");
}

// Most runs never show the window: its controls wait for the first time it shows, and what the
// load step stored meanwhile is what they show then.
TEST_F(MainWindowTest, TheControlsAreBuiltWhenTheWindowFirstShowsWithTheLoadedValues)
{
    const struct {
        const char* delay;
        const char* on;
        bool checked;
    } cases[] = {{"1", "1", true}, {"12.5", "0", false}, {"3", "junk", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.on);
        storeAccount();
        settings.Save(SettingsKeys::UpdateDelay, c.delay);
        settings.Save(SettingsKeys::UpdateOn, c.on);
        started();
        // Looks the control up directly. text1() would call ensureControls() and so build the very
        // thing whose absence is checked.
        const auto built = [this] {
            return window->findChild<QLineEdit*>("Text1") != nullptr;
        };
        EXPECT_FALSE(built());
        EXPECT_FALSE(window->findChild<QMenu*>("mnuTools"));
        EXPECT_EQ(scheduler().isRunning(), c.checked);

        // The scheduler reads the stored interval, and the close box keeps it, all unbuilt.
        QCloseEvent close;
        QApplication::sendEvent(window, &close);
        // Taken after the start, so the start-up check is not counted. Sixty ticks make one
        // minute: the row with an interval of 1 comes due once, while 12.5 and 3 stay short of
        // their limits.
        const int before = statusRequests();
        for (int tick = 0; tick < 60; ++tick)
            scheduler().tick();
        EXPECT_EQ(statusRequests(), before + (QLatin1String(c.delay) == "1" ? 1 : 0));
        EXPECT_FALSE(built());
        // The event loop's next turn, where what waited for the check is handed on.
        QCoreApplication::sendPostedEvents();

        // The double click shows the window, and that builds the controls from the loaded values.
        tray.doubleClick();
        ASSERT_TRUE(window->isVisible());
        EXPECT_EQ(window->findChild<QLineEdit*>("Text1")->text(), QLatin1String(c.delay));
        EXPECT_EQ(window->findChild<QCheckBox*>("Check1")->isChecked(), c.checked);
        EXPECT_TRUE(window->findChild<QMenu*>("mnuTools"));
        window->hide();
    }
}

// Refused input is replaced by the bound it broke: text that is no number, or is below the
// minimum, becomes 5, and 99 becomes 60. The window then stays open with nothing saved. Accepted
// input is written back as a plain number, so "07" becomes "7", and both the box and the store
// hold that form.
TEST_F(MainWindowTest, OkAcceptsOnlyTheAllowedRangeAndWritesTheNumberBack)
{
    storeAccount();
    started();
    const struct {
        const char* typed;
        const char* message; // nullptr: accepted
        const char* boxAfter;
    } cases[] = {
        {"0", "The minimum interval is 5. Please retype a new value.", "5"},
        {"", "The minimum interval is 5. Please retype a new value.", "5"},
        {"a1", "The minimum interval is 5. Please retype a new value.", "5"},
        {"-5", "The minimum interval is 5. Please retype a new value.", "5"},
        {".5", "The minimum interval is 5. Please retype a new value.", "5"},
        {"99", "The interval cannot exceed 60 minutes. Please retype a new value.", "60"},
        {"07", nullptr, "7"},
        {"60", nullptr, "60"},
        {"5", nullptr, "5"},
    };
    // The refused rows must stay ahead of the accepted ones. A refusal is checked by the stored
    // interval differing from the corrected box, and if "60" had already been saved, the row for
    // "99" would fail although nothing was wrong.
    for (const auto& c : cases) {
        // Needed on each pass, because an accepted row hides the window.
        window->show();
        text1()->setText(c.typed);
        // In place before the click, so a box opened during the click is answered and recorded. A
        // new one for each row starts with an empty list.
        MessageBoxAnswerer boxes;
        QTest::mouseClick(control<QPushButton>("btnOk"), Qt::LeftButton);
        EXPECT_EQ(text1()->text(), c.boxAfter) << c.typed;
        if (c.message) {
            ASSERT_EQ(boxes.seen.size(), 1) << c.typed;
            EXPECT_EQ(boxes.seen[0].title, "Invalid Interval");
            EXPECT_EQ(boxes.seen[0].text, c.message);
            EXPECT_EQ(boxes.seen[0].icon, QMessageBox::Information);
            EXPECT_TRUE(window->isVisible()) << c.typed;
            EXPECT_NE(settings.GetStored(SettingsKeys::UpdateDelay).value_or(""), c.boxAfter);
        } else {
            EXPECT_TRUE(boxes.seen.isEmpty()) << c.typed;
            EXPECT_FALSE(window->isVisible()) << c.typed;
            EXPECT_EQ(settings.GetStored(SettingsKeys::UpdateDelay).value_or(""), c.boxAfter);
            // "Check Mail" is unticked throughout, and Ok saves that along with the interval.
            EXPECT_EQ(settings.GetStored(SettingsKeys::UpdateOn).value_or(""), "0");
        }
    }
}

TEST_F(MainWindowTest, OkShowsAServerMinimumVerbatimAndStartsOrStopsTheTimer)
{
    storeAccount();
    started();
    // Set in state after the load, as Ok reads the minimum from there when it is pressed: 9 would
    // pass the default of 5 but is refused under 10.
    state.iMinCheckTime = "10";
    text1()->setText("9");
    {
        MessageBoxAnswerer boxes;
        QTest::mouseClick(control<QPushButton>("btnOk"), Qt::LeftButton);
        ASSERT_EQ(boxes.seen.size(), 1);
        EXPECT_EQ(boxes.seen[0].text, "The minimum interval is 10. Please retype a new value.");
    }
    EXPECT_EQ(text1()->text(), "10");
    // The refusal left 10 in the box, which equals the minimum and is accepted, so the next two
    // clicks need no answerer.
    check1()->setChecked(true);
    QTest::mouseClick(control<QPushButton>("btnOk"), Qt::LeftButton);
    EXPECT_TRUE(scheduler().isRunning());
    EXPECT_EQ(settings.GetStored(SettingsKeys::UpdateOn).value_or(""), "1");
    check1()->setChecked(false);
    QTest::mouseClick(control<QPushButton>("btnOk"), Qt::LeftButton);
    EXPECT_FALSE(scheduler().isRunning());
}

// The limit is the interval times 60 ticks, and it is read from the box as it stands, without Ok.
// With 1 in the box, ticks 1 to 59 only count; the sixtieth sends the check and sets the count
// back to 0.
TEST_F(MainWindowTest, TicksCountToTheDueCheck)
{
    storeAccount();
    settings.Save(SettingsKeys::UpdateOn, "1");
    started();
    const int afterStartUp = statusRequests();
    text1()->setText("1");
    for (int tick = 1; tick < 60; ++tick)
        scheduler().tick();
    EXPECT_EQ(scheduler().tickCount(), "59");
    EXPECT_EQ(statusRequests(), afterStartUp);
    scheduler().tick();
    EXPECT_EQ(scheduler().tickCount(), "0");
    ASSERT_EQ(statusRequests(), afterStartUp + 1);
    EXPECT_EQ(server.requests().last(),
              "/webmail2/library/getMailInfo.asp?EMAIL=jo%40example%2Ecom&PWD=pw");

    // An edit that brings the limit under the count checks on the next tick.
    text1()->setText("10");
    // With 10 in the box the limit is 600, so 300 ticks send nothing. Changing it to 2 lowers the
    // limit to 120, which the count has already passed, and the very next tick checks.
    for (int tick = 0; tick < 300; ++tick)
        scheduler().tick();
    text1()->setText("2");
    scheduler().tick();
    EXPECT_EQ(scheduler().tickCount(), "0");
    EXPECT_EQ(statusRequests(), afterStartUp + 2);

    // No number in the box: the count stands still.
    text1()->setText("x");
    scheduler().tick();
    EXPECT_EQ(scheduler().tickCount(), "0");
}

// Follows the scheduler as it sleeps until a due time in milliseconds instead of being ticked: ten
// minutes is 600000, and an edit in the box has to move that time at once.
TEST_F(MainWindowTest, WhatThePersonTypesInTheBoxMovesTheSleepingSchedulersDueTick)
{
    storeAccount();
    settings.Save(SettingsKeys::UpdateDelay, "10");
    settings.Save(SettingsKeys::UpdateOn, "1");
    started();
    const int afterStartUp = statusRequests();
    EXPECT_EQ(scheduler().wakeAt(), 600000) << "asleep until the tenth minute";

    // Half a minute in, the person types 1 over the 10: due at the minute, not the tenth.
    clockMs = 30500;
    window->show();
    text1()->selectAll();
    QTest::keyClicks(text1(), "1");
    ASSERT_EQ(text1()->text(), "1");
    // The half minute already waited still counts: the minute runs from 0, so the check is due at
    // 60000, not at 90500.
    EXPECT_EQ(scheduler().wakeAt(), 60000);
    clockMs = 60000;
    scheduler().wake();
    EXPECT_EQ(statusRequests(), afterStartUp + 1);
    EXPECT_EQ(scheduler().wakeAt(), 120000);

    // Emptied, the box stops the count: nothing is due until it holds a number again.
    QTest::keyClick(text1(), Qt::Key_Backspace);
    EXPECT_EQ(scheduler().wakeAt(), -1);
    clockMs = 90000;
    QTest::keyClicks(text1(), "2");
    // The time spent with an empty box does not count. The check at 60000 reset the count and the
    // box was emptied then, so two full minutes run from 90000, when the new number was typed.
    EXPECT_EQ(scheduler().wakeAt(), 90000 + 120000);
}

TEST_F(MainWindowTest, WithoutAnAtSignTheCountResetsButNoCheckRuns)
{
    settings.Save(SettingsKeys::UserName, "not-an-address");
    started();
    const int afterStartUp = statusRequests();
    // Half a minute is 0.5 x 60 = 30 ticks, so the loop below reaches the limit exactly.
    text1()->setText(".5");
    for (int tick = 0; tick < 30; ++tick)
        scheduler().tick();
    EXPECT_EQ(scheduler().tickCount(), "0");
    EXPECT_EQ(statusRequests(), afterStartUp);
}

// Both ways out throw away edits by reading the stored interval and tick back into the controls.
// The scheduler follows the controls, so the restored tick also keeps it running.
TEST_F(MainWindowTest, CancelAndTheCloseBoxRestoreTheStoredIntervalAndHide)
{
    storeAccount();
    settings.Save(SettingsKeys::UpdateDelay, "20");
    settings.Save(SettingsKeys::UpdateOn, "1");
    started();
    window->show();
    text1()->setText("7");
    check1()->setChecked(false);
    QTest::mouseClick(control<QPushButton>("btnCancel"), Qt::LeftButton);
    EXPECT_EQ(text1()->text(), "20");
    EXPECT_TRUE(check1()->isChecked());
    EXPECT_TRUE(scheduler().isRunning());
    EXPECT_FALSE(window->isVisible());

    window->show();
    text1()->setText("8");
    QCloseEvent close;
    QApplication::sendEvent(window, &close);
    // The event is refused and the window hides itself instead, since the program lives on in the
    // tray; no exit status may be recorded.
    EXPECT_FALSE(close.isAccepted());
    EXPECT_EQ(text1()->text(), "20");
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(exits.isEmpty());
}

TEST_F(MainWindowTest, TheTrayDoubleClickShowsTheWindowAndARightClickOneMenu)
{
    storeAccount();
    started();
    ASSERT_FALSE(window->isVisible());
    tray.doubleClick();
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->windowState() & Qt::WindowMinimized);

    tray.rightClick();
    QMenu* menu = notifier->trayMenu();
    ASSERT_TRUE(menu->isVisible());
    QStringList items;
    for (QAction* action : menu->actions())
        items << action->text();
    EXPECT_EQ(items, QStringList({"My Ostrel Inbox", "Options...", "Exit"}));
    int menus = 0;
    // Looks at all top-level widgets, not just at the notifier's menu, to catch a second menu
    // opened by the same click.
    for (QWidget* widget : QApplication::topLevelWidgets())
        menus += qobject_cast<QMenu*>(widget) && widget->isVisible();
    EXPECT_EQ(menus, 1);

    menu->actions().at(2)->trigger();
    EXPECT_EQ(exits, QList<int>({0}));
    EXPECT_FALSE(iconShownAtExit) << "the icon goes before the process";
    // Triggering an action from code does not close its menu as a real click would, so it is
    // hidden here.
    menu->hide();
}

TEST_F(MainWindowTest, TheToolsMenuReachesEverythingTheTrayMenuOffers)
{
    // Where no tray shows the icon, the window (brought up by starting the program again) is
    // the way to the menu.
    storeAccount();
    started();
    // The Tools menu is created together with the controls, so without this call the lookup below
    // would find nothing.
    window->ensureControls();
    const auto texts = [](const QMenu* menu) {
        QStringList items;
        for (const QAction* action : menu->actions())
            items << action->text().remove('&');
        return items;
    };
    const auto* tools = window->findChild<QMenu*>("mnuTools");
    ASSERT_NE(tools, nullptr);
    EXPECT_EQ(texts(tools), texts(notifier->trayMenu()));
}

TEST_F(MainWindowTest, MinimisingHidesTheWindow)
{
    storeAccount();
    started();
    tray.doubleClick();
    ASSERT_TRUE(window->isVisible());
    window->setWindowState(Qt::WindowMinimized);
    // The window may hide in a later turn of the event loop, so this waits for up to two seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }, 2000));
}

// The limit of two characters holds for input that makes the text longer. Text set by the program
// may exceed it, and an edit that shortens such text is let through even if the result is still
// too long: "12.5" becomes "12.", three characters.
TEST_F(MainWindowTest, APersonTypesTwoCharactersButStoredTextIsNeverCut)
{
    storeAccount();
    settings.Save(SettingsKeys::UpdateDelay, "12.5");
    started();
    EXPECT_EQ(text1()->text(), "12.5");
    text1()->clear();
    QTest::keyClicks(text1(), "123");
    EXPECT_EQ(text1()->text(), "12");
    text1()->setText("12.5");
    QTest::keyClick(text1(), Qt::Key_Backspace);
    EXPECT_EQ(text1()->text(), "12.") << "shortening a longer text is allowed";
}

// Pasting keeps as much as typing the same characters would: the first two.
TEST_F(MainWindowTest, PastedTextIsCutAsTypingWouldCutIt)
{
    storeAccount();
    started();
    const struct {
        const char* before;
        int selectFrom, selectLength; // -1: the cursor at the end, nothing selected
        const char* pasted;
        const char* after;
    } cases[] = {
        {"", -1, 0, "123", "12"}, {"", -1, 0, "45", "45"},   {"1", -1, 0, "234", "12"},
        {"12", -1, 0, "3", "12"}, {"99", 0, 2, "123", "12"}, {"5", 0, 0, "123", "15"},
    };
    // What fits is two characters less those that stay in the box. "99" fully selected leaves room
    // for two, so "123" gives "12"; "5" with the cursor in front leaves room for one, so the 1
    // goes before it and gives "15".
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.before) + " + " + c.pasted);
        text1()->setText(QLatin1String(c.before));
        text1()->setFocus();
        if (c.selectFrom >= 0)
            text1()->setSelection(c.selectFrom, c.selectLength);
        else
            text1()->end(false);
        QGuiApplication::clipboard()->setText(QLatin1String(c.pasted));
        QTest::keyClick(text1(), Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(text1()->text(), QLatin1String(c.after));
    }
    text1()->setText("12.5");
    EXPECT_EQ(text1()->text(), "12.5") << "text the program sets is never cut";
}

TEST_F(MainWindowTest, AnIntervalThatCannotBeSavedIsToldAtOk)
{
    storeAccount();
    started();
    // A settings path that is a directory cannot be written, not even by root.
    QFile::remove(config.settingsPath());
    ASSERT_TRUE(QDir().mkpath(config.settingsPath()));
    window->show();
    text1()->setText("15");
    MessageBoxAnswerer boxes;
    QTest::mouseClick(control<QPushButton>("btnOk"), Qt::LeftButton);
    ASSERT_EQ(boxes.seen.size(), 1);
    EXPECT_EQ(boxes.seen[0].title, "Settings not saved");
    EXPECT_EQ(boxes.seen[0].icon, QMessageBox::Warning);
    EXPECT_TRUE(boxes.seen[0].text.contains(config.settingsPath()));
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(text1()->text(), "15") << "used for this run";
}

// A password an earlier version left in the clear moves into the keyring at the first start,
// once the icon is there.
TEST_F(MainWindowTest, StartUpMovesAClearPasswordIntoTheKeyring)
{
    settings.Save(SettingsKeys::UserName, "jo@example.com");
    // Save, unlike SaveProtected, writes the password into the settings file as it is.
    settings.Save(SettingsKeys::Password, "pw");
    secrets.failWith = SecretStore::Status::Unavailable;
    started();
    // One pass more than started() makes, so a move that was still waiting in the event loop would
    // have happened by now.
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(config.settingsBytes().contains("Password=pw")) << "no keyring: left as it is";
    EXPECT_EQ(state.sPassword, "pw");

    secrets.failWith = SecretStore::Status::Ok;
    RecordingTray secondTray;
    // A second program start over the same store and state, with its own tray so that its icon is
    // counted separately. It is not pumped by started(), which lets the test look between adding
    // the icon and moving the password.
    Notifier second(Services{state, settings, log, sound, http, secondTray, browser, [](int) {
                             }});
    second.start();
    EXPECT_EQ(secondTray.count(TrayBackend::Command::Add), 1);
    EXPECT_TRUE(config.settingsBytes().contains("Password=pw")) << "not before the icon";
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(config.settingsBytes().contains("Password=pw"));
    EXPECT_EQ(secrets.entries.value("Password"), "pw");
    EXPECT_EQ(state.sPassword, "pw");
}

// A password the keyring could not give is never taken as empty: no check goes out without it,
// the tip says why, and the keyring is read again before the next check; after a cancelled
// prompt, only once the person acts (here: a click on the icon), so the prompt comes once.
TEST_F(MainWindowTest, NoCheckGoesOutWithoutAPasswordTheKeyringCouldNotGive)
{
    const struct {
        SecretStore::Status failure;
        const char* tip;
        bool readAgainByTimedCheck;
    } cases[] = {
        {SecretStore::Status::Denied, "The keyring is locked: the check waits for it.", false},
        {SecretStore::Status::NotFound, "The keyring could not be read: no password.", true},
        {SecretStore::Status::Unavailable, "The keyring could not be read: not available.", true},
        {SecretStore::Status::TimedOut, "The keyring could not be read: no answer yet.", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.failure));
        storeAccount();
        settings.Save(SettingsKeys::UpdateOn, "1");
        settings.Save(SettingsKeys::UpdateDelay, "1");
        // A missing password is made by removing the entry storeAccount() has just written; the
        // other failures are returned by the fake keyring on reading.
        if (c.failure == SecretStore::Status::NotFound)
            secrets.entries.remove("Password");
        else
            secrets.failReadsWith = c.failure;
        const int before = statusRequests();
        // The row before left "pw" in the shared state, which would hide a password that could not
        // be read.
        state.sPassword.clear();
        started();
        EXPECT_EQ(tray.count(TrayBackend::Command::Add) > 0, true) << "the icon docks";
        EXPECT_EQ(statusRequests(), before) << "no start-up check without the password";
        EXPECT_EQ(tray.tip, c.tip);
        EXPECT_TRUE(trayShows(TrayPicture::CheckFailed));
        EXPECT_EQ(state.sPassword, "");
        for (int tick = 0; tick < 60; ++tick)
            scheduler().tick();
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(statusRequests(), before) << "nor a timed one";

        // The keyring gives it at last: the next check reads it and goes out with it.
        secrets.failReadsWith = SecretStore::Status::Ok;
        secrets.entries.insert("Password", "pw");
        int calls = secrets.calls;
        // Runs for the cancelled prompt alone. A full minute of ticks must leave the keyring
        // unread, and after the double click a fresh count of keyring calls is taken for the steps
        // below.
        if (!c.readAgainByTimedCheck) {
            for (int tick = 0; tick < 60; ++tick)
                scheduler().tick();
            QCoreApplication::sendPostedEvents();
            EXPECT_EQ(secrets.calls, calls) << "a timed check asks no cancelled prompt again";
            EXPECT_EQ(statusRequests(), before);
            EXPECT_EQ(tray.tip, c.tip);
            tray.doubleClick();
            QCoreApplication::sendPostedEvents();
            EXPECT_GT(secrets.calls, calls) << "the person's click asks the keyring again";
            calls = secrets.calls;
        }
        for (int tick = 0; tick < 60; ++tick)
            scheduler().tick();
        QCoreApplication::sendPostedEvents();
        // Demands a new keyring read in the rows where a timed check may ask. In the cancelled row
        // the click has already read it, so nothing more is required.
        EXPECT_TRUE(!c.readAgainByTimedCheck || secrets.calls > calls)
            << "read again before the check";
        ASSERT_EQ(statusRequests(), before + 1);
        EXPECT_TRUE(server.requests().last().endsWith("&PWD=pw"));
        EXPECT_EQ(tray.tip, "No new messages.");
        // Ends this row's notifier before the next row changes the keyring, so the two do not
        // overlap. The window pointer is stale from here until the next started().
        notifier.reset();
    }
}

TEST_F(MainWindowTest, CtrlOOpensTheOptionsDialog)
{
    storeAccount();
    started();
    tray.doubleClick();
    ASSERT_FALSE(notifier->optionsDialog());
    // The shortcut is delivered to the active window, and showing a window does not by itself make
    // it active in a test.
    QApplication::setActiveWindow(window);
    QTest::keyClick(window, Qt::Key_O, Qt::ControlModifier);
    ASSERT_TRUE(notifier->optionsDialog());
    EXPECT_TRUE(notifier->optionsDialog()->isVisible());
}

TEST_F(MainWindowTest, EveryCaptionFitsWhateverTheLanguageAndFont)
{
    const QString dir = QCoreApplication::applicationDirPath() + "/../test-screenshots";
    QDir().mkpath(dir);
    for (const char* locale : {"en_US", "de_DE", "fr_FR"}) {
        // Language and font are set by objects that live for the loop body, and both must be in
        // place before started() builds the window, whose layout depends on them.
        const SpokenLanguage language(locale);
        for (const NamedFont& desktop : desktopFonts()) {
            const DesktopFont font(desktop.font);
            started();
            window->show();
            const QSize design = Twips::toPixels(QSizeF(3795, 2055));
            expectEveryTextShowsWhole(window, QString("%1 %2").arg(language.code(), desktop.name));
            // The window keeps the design's size where every caption fits in it, and a margin
            // beside the buttons where it grew.
            const QWidget* client = window->centralWidget();
            const QRect cancel = control<QPushButton>("btnCancel")->geometry();
            // QRect::right() is the last column inside the button, hence the extra 1: in a client
            // 253 wide, a button ending at column 244 leaves 253 - 1 - 244 = 8 free pixels.
            EXPECT_GE(client->width() - 1 - cancel.right(), 8) << desktop.name;
            EXPECT_GE(client->width(), design.width()) << desktop.name;
            EXPECT_GE(client->height(), design.height()) << desktop.name;
            // The exact design size is required for English in the default font; in the other
            // combinations the window may grow to fit its captions but not shrink.
            if (QLatin1String(locale) == "en_US" && QLatin1String(desktop.name) == "default") {
                EXPECT_EQ(client->size(), design);
            }
            EXPECT_EQ(window->font(), desktop.font) << "captions fit without a smaller font";
            ASSERT_TRUE(window->grab().save(QDir(dir).filePath(
                QString("main-window-%1-%2.png").arg(language.code(), desktop.name))));
            window->hide();
        }
    }
}
