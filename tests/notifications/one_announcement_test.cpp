#include "core/settings/GlobalVar.h"
#include "core/settings/SettingsStore.h"
#include "core/status/CurlHttpGetter.h"
#include "desktop/browser/GioBrowserStarter.h"
#include "desktop/notifications/DesktopDoNotDisturb.h"
#include "desktop/notifications/FreedesktopNotifications.h"
#include "support/Desktop.h"
#include "support/DevServer.h"
#include "support/FakeBrowserDesktop.h"
#include "support/FakeNotificationServer.h"
#include "support/FakeSecretStore.h"
#include "support/PrivateBus.h"
#include "support/Recorders.h"
#include "support/RecordingTray.h"
#include "support/TempConfig.h"
#include "windows/popup/MsgForm.h"
#include "windows/shell/DesktopAnnouncer.h"
#include "windows/shell/MainWindow.h"
#include "windows/shell/Notifier.h"
#include "windows/shell/TrayPresenter.h"

#include <QApplication>
#include <QDateTime>
#include <QLocale>
#include <QMessageBox>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

// New mail told once: the program's own parts (the check against the service emulator, the
// tray presenter, the popup, the notifications adapter) with a notification server in the test
// on a bus of the test's own, which can fail in every way a server can. Where the desktop's
// notification is shown it stands for the popup; where it is not, the popup comes.

namespace
{

FakeBrowserDesktop browser(FakeBrowserDesktop::Kind::HtmlDefault);
PrivateBus bus;

using Mode = FakeNotificationServer::Mode;

// The program, started with an account whose mail the emulator holds; `showNotification` is
// the stored "Show a desktop notification" (empty: never chosen), the tray's tips as `tips`.
class Program
{
public:
    Program(const QString& showNotification, bool tips, bool timedChecks = true)
    {
        server.control("/control/account", {{"email", "jo@example.com"}, {"password", "pw"}});
        settings.Save(SettingsKeys::ServerName, server.host());
        settings.Save(SettingsKeys::UserName, "jo@example.com");
        settings.SaveProtected(SettingsKeys::Password, "pw");
        settings.Save(SettingsKeys::UpdateOn, timedChecks ? "1" : "0");
        if (!showNotification.isEmpty())
            settings.Save(SettingsKeys::ShowNotification, showNotification);
        tray.tips = tips;
        notifier =
            std::make_unique<Notifier>(Services{state, settings, log, sound, http, tray, starter,
                                                [](int) {}, &notifications, &doNotDisturb});
        notifier->start();
        // The keyring's answer, the start-up check, and what waited for it.
        for (int step = 0; step < 3; ++step)
            QCoreApplication::sendPostedEvents();
    }
    ~Program()
    {
        for (QWidget* widget : QApplication::topLevelWidgets())
            widget->close();
    }

    // New mail at the service, and the next timed check.
    void newMail(int count)
    {
        server.control("/control/mail", {{"email", "jo@example.com"},
                                         {"count", QString::number(count)},
                                         {"date", DevServer::mailDate(60 * ++m_mails)}});
        notifier->checker().CheckMail(CheckMode::Normal);
    }
    MsgForm* popup() { return notifier->tray().popup().popup(); }

    DevServer server;
    TempConfig config;
    FakeSecretStore secrets;
    SettingsStore settings{secrets, config.settingsPath()};
    GlobalVar state;
    RecordingEventLog log;
    CountingSound sound;
    CurlHttpGetter http;
    RecordingTray tray;
    GioBrowserStarter starter;
    FreedesktopNotifications notifications{"Ostrel Mail Notifier", "com.ostrel.Notifier"};
    DesktopDoNotDisturb doNotDisturb;
    std::unique_ptr<Notifier> notifier;

private:
    int m_mails = 0;
};

int newMailNotices(const FakeNotificationServer& server)
{
    int count = 0;
    for (const FakeNotificationServer::Notice& notice : server.notices)
        count += notice.hints.value("category").toString() == "email.arrived";
    return count;
}

// Once the popup would have come had the notice not been taken.
void pastTheFallback()
{
    QTest::qWait(DesktopAnnouncer::PopupFallbackMs + 1000);
}

} // namespace

// Who tells of new mail, by what the person chose (or the desktop's default where they never
// did) and by what the notification server does with the notice: one of the two, never both.
TEST(OneAnnouncement, TheNotificationStandsForThePopupWhereItIsShownAndThePopupComesWhereNot)
{
    struct Row {
        const char* what;
        const char* showNotification;
        bool tips;
        Mode mode;
        bool serverThere;
        bool asked; // the notification server is asked to show the mail
        bool popup;
    };
    const Row rows[] = {
        {"chosen, and shown", "1", true, Mode::Answer, true, true, false},
        {"never chosen, where the tip shows", "", true, Mode::Answer, true, false, true},
        {"never chosen, where no tip is seen", "", false, Mode::Answer, true, true, false},
        {"turned off where no tip is seen", "0", false, Mode::Answer, true, false, true},
        {"the server refuses", "1", true, Mode::Refuse, true, true, true},
        {"the server never answers", "1", true, Mode::NeverAnswer, true, true, true},
        {"no server", "1", true, Mode::Answer, false, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        FakeNotificationServer server;
        server.mode = row.mode;
        if (row.serverThere) {
            ASSERT_TRUE(server.start());
        }
        Program program(row.showNotification, row.tips);
        program.newMail(2);
        if (row.popup) {
            EXPECT_TRUE(Desktop::waitFor([&] { return program.popup() != nullptr; }, 10000));
        } else {
            ASSERT_TRUE(Desktop::waitFor([&] { return newMailNotices(server) == 1; }, 5000));
            pastTheFallback();
            EXPECT_EQ(program.popup(), nullptr) << "no popup over the notification";
        }
        // A server that never answers is still at its first question.
        EXPECT_EQ(newMailNotices(server) + (server.capabilityCalls > 0 && server.notices.isEmpty()),
                  row.asked ? 1 : 0);
        EXPECT_TRUE(program.tray.tip.startsWith("You have 2 new messages.")) << "the tip as ever";
    }
}

// A server that answers only after the popup came in the notice's place: its notice is taken
// back at once, so the mail is told once. One that goes away leaves the next mail to the popup.
TEST(OneAnnouncement, ANoticeTakenLateIsTakenBackAndAServerThatWentAwayLeavesThePopup)
{
    FakeNotificationServer server;
    server.mode = Mode::AnswerLater;
    ASSERT_TRUE(server.start());
    Program program("1", true);
    program.newMail(2);
    ASSERT_TRUE(Desktop::waitFor([&] { return program.popup() != nullptr; }, 10000))
        << "the popup does not wait for a silent server";
    ASSERT_EQ(server.answerHeld(), 1);
    const uint late = server.notices.last().id;
    EXPECT_TRUE(Desktop::waitFor([&] { return server.closed.contains(late); }, 5000))
        << "the late notice is withdrawn";

    // The popup slides away; the server answers at once from now on, then goes.
    ASSERT_TRUE(Desktop::waitFor([&] { return program.popup() == nullptr; }, 20000));
    server.mode = Mode::Answer;
    program.newMail(3);
    ASSERT_TRUE(Desktop::waitFor([&] { return newMailNotices(server) == 2; }, 5000));
    pastTheFallback();
    EXPECT_EQ(program.popup(), nullptr);

    server.stop();
    program.newMail(4);
    EXPECT_TRUE(Desktop::waitFor([&] { return program.popup() != nullptr; }, 10000))
        << "the server is gone: the popup tells";
    EXPECT_EQ(newMailNotices(server), 2);
}

// A click on the notice opens the inbox once, however often the server reports it, in a browser
// started with the token the server handed for the click.
TEST(OneAnnouncement, AClickOnTheNoticeStartsTheBrowserOnceWithTheDesktopsToken)
{
    FakeNotificationServer server;
    ASSERT_TRUE(server.start());
    Program program("1", true);
    browser.writeAssociations(program.config.dir());
    const int before = int(browser.launches().size());
    program.newMail(2);
    ASSERT_TRUE(Desktop::waitFor([&] { return newMailNotices(server) == 1; }, 5000));
    const uint id = server.notices.last().id;

    // Reported again and again, as a server may (and until the notice's id is the program's).
    ASSERT_TRUE(Desktop::waitFor(
        [&] {
            server.sendActivationToken(id, "plasma-token-1");
            server.invokeAction(id, "default");
            QTest::qWait(50);
            return browser.launches().size() > before;
        },
        10000));
    server.invokeAction(id, "default");
    server.invokeAction(id + 100, "default"); // another program's notice
    // The person dismisses it; the next notice is a new one once that has come through, and
    // so has every click before it.
    server.closeByPerson(id);
    program.newMail(3);
    ASSERT_TRUE(Desktop::waitFor([&] { return newMailNotices(server) == 2; }, 5000));
    EXPECT_EQ(server.notices.last().replacesId, 0u);
    ASSERT_TRUE(browser.waitUntilNoneRuns());

    const auto launches = browser.launches();
    ASSERT_EQ(launches.size(), before + 1) << "one browser for one click";
    EXPECT_EQ(launches.last().activationToken, "plasma-token-1");
    EXPECT_EQ(launches.last().startupId, "plasma-token-1");
    EXPECT_TRUE(launches.last().arguments.value(0).contains("launchapp.asp?EMAIL=jo%40example"));
}

// Where the icon's tool tip is not seen, what its second line says (timed checks are off)
// comes once as a notification, whose click brings up the window where checks are turned on.
TEST(OneAnnouncement, WhereNoTipIsSeenCheckingOffIsToldOnceAndItsClickOpensTheWindow)
{
    const QString note = TrayPresenter::checkingOffNote();
    const auto notes = [&](const FakeNotificationServer& server) {
        int count = 0;
        for (const FakeNotificationServer::Notice& notice : server.notices)
            count += notice.body == note;
        return count;
    };
    {
        FakeNotificationServer server;
        ASSERT_TRUE(server.start());
        Program where("", true, false);
        pastTheFallback();
        EXPECT_EQ(notes(server), 0) << "the tip says it";
    }
    FakeNotificationServer server;
    ASSERT_TRUE(server.start());
    Program program("", false, false);
    ASSERT_TRUE(Desktop::waitFor([&] { return notes(server) == 1; }, 5000));
    const FakeNotificationServer::Notice told = server.notices.last();
    EXPECT_EQ(told.summary, "jo@example.com");

    // The tip changes again, and the person opens and closes the Options dialog: told once.
    program.notifier->tray().setTrayToolTip("No new messages.");
    program.notifier->openOptions();
    program.notifier->optionsDialog()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(Desktop::waitFor(
        [&] {
            server.invokeAction(told.id, "default");
            QTest::qWait(50);
            MainWindow* window = program.notifier->mainWindow();
            return window && window->isVisible();
        },
        10000))
        << "its click brings up the Ostrel Mail Check window";
    EXPECT_EQ(notes(server), 1);
}

// With no tray, the notice says first what to do, shortly; its click opens the whole text.
TEST(OneAnnouncement, TheNoTrayNoticeSaysWhatToDoAndItsClickOpensTheWholeText)
{
    FakeNotificationServer server;
    ASSERT_TRUE(server.start());
    Program program("", false);
    program.tray.host = false;
    program.notifier->announcer()->noTrayHost(program.notifier->mainWindow());
    ASSERT_TRUE(Desktop::waitFor([&] { return !server.notices.isEmpty(); }, 5000));
    const FakeNotificationServer::Notice notice = server.notices.last();
    EXPECT_EQ(notice.summary, DesktopAnnouncer::noTrayTitle());
    EXPECT_TRUE(notice.body.contains("gnome-shell-extension-appindicator, log out and in"))
        << notice.body.toStdString();
    EXPECT_TRUE(notice.body.contains("gnome-shell-extension-prefs"));
    EXPECT_LT(notice.body.size(), 200) << "short enough for a banner";
    EXPECT_EQ(notice.actions.value(0), "default");

    QMessageBox* box = nullptr;
    ASSERT_TRUE(Desktop::waitFor(
        [&] {
            server.invokeAction(notice.id, "default");
            QTest::qWait(50);
            box = program.notifier->mainWindow()->findChild<QMessageBox*>("msgNoTray");
            return box != nullptr;
        },
        10000));
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->text(), DesktopAnnouncer::noTrayText());
    EXPECT_TRUE(box->text().contains("gnome-shell-extension-prefs"));
}
