#include "desktop/notifications/FreedesktopNotifications.h"
#include "support/Desktop.h"
#include "support/FakeNotificationServer.h"
#include "support/PrivateBus.h"
#include "support/ScopedEnv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

// The notifications adapter against a server in the test, on a bus of the test's own that
// starts nothing by itself: what the program sends, and every way a server can fail it.

namespace
{

PrivateBus bus;

constexpr int kShortTimeoutMs = 1500;

struct Adapter {
    FreedesktopNotifications notifications{"Ostrel Mail Notifier", "com.ostrel.Notifier",
                                           kShortTimeoutMs};
    int clicks = 0;
    QStringList tokens; // what each click came with
    Adapter()
    {
        notifications.setClickHandler([this](const QString& token) {
            ++clicks;
            tokens << token;
        });
    }
};

// A one-time notice with only a fallback.
DesktopNotifications::Told told(const QString& summary, std::function<void()> noServer = {})
{
    return {.summary = summary,
            .body = "Text",
            .clickLabel = {},
            .clicked = {},
            .noServer = std::move(noServer)};
}

bool waitForNotices(const FakeNotificationServer& server, int count)
{
    return Desktop::waitFor([&] { return server.notices.size() >= count; }, 5000);
}

// Whether the adapter has heard the answer that gave it the notice `id`: a click on a notice
// counts only once its id has come back.
bool idCameBack(FakeNotificationServer& server, Adapter& adapter, uint id)
{
    const int clicks = adapter.clicks;
    server.invokeAction(id, "default");
    return Desktop::waitFor([&] { return adapter.clicks > clicks; }, 5000);
}

// The notice that `send` makes the adapter send; an empty one when none came.
FakeNotificationServer::Notice sent(FakeNotificationServer& server,
                                    const std::function<void()>& send)
{
    const int count = int(server.notices.size()) + 1;
    send();
    return waitForNotices(server, count) ? server.notices.at(count - 1)
                                         : FakeNotificationServer::Notice{};
}

// Everything the server sent before this call has reached the adapter once it returns true: a
// click on a one-time notice of the adapter's own, which counts once the notice's answer has come
// back, and which the server sends after all that came before (a bus keeps a sender's order).
bool caughtUp(FakeNotificationServer& server, Adapter& adapter)
{
    const auto clicked = std::make_shared<bool>(false);
    const int count = int(server.notices.size()) + 1;
    adapter.notifications.tell({.summary = "caught up?",
                                .body = {},
                                .clickLabel = "Open",
                                .clicked = [clicked](const QString&) { *clicked = true; },
                                .noServer = {}});
    if (!waitForNotices(server, count))
        return false;
    const uint id = server.notices.at(count - 1).id;
    return Desktop::waitFor(
        [&] {
            server.invokeAction(id, "default");
            QTest::qWait(20);
            return *clicked;
        },
        5000);
}

// Everything the server sent before this call has reached the adapter once it returns true. Two
// notices make the round trip: the adapter sends the second only once it has the answer to the
// first, which the server sent after all that came before, and a bus keeps a sender's order.
bool roundTrip(FakeNotificationServer& server, Adapter& adapter)
{
    for (int trip = 0; trip < 2; ++trip) {
        const int count = int(server.notices.size()) + 1;
        adapter.notifications.showNewMail("a@b.c", "round trip");
        if (!waitForNotices(server, count))
            return false;
    }
    return true;
}

} // namespace

TEST(NotificationServer, ANoticeCarriesTheProgramsNameIconHintsAndClickAndLaterOnesReplaceIt)
{
    FakeNotificationServer server;
    ASSERT_TRUE(server.start());
    Adapter adapter;

    adapter.notifications.showNewMail("jo@example.com", "You have 2 new messages.");
    ASSERT_TRUE(waitForNotices(server, 1));
    const FakeNotificationServer::Notice first = server.notices.at(0);
    EXPECT_EQ(first.appName, "Ostrel Mail Notifier");
    EXPECT_EQ(first.icon, "com.ostrel.Notifier");
    EXPECT_EQ(first.summary, "jo@example.com");
    EXPECT_EQ(first.body, "You have 2 new messages.");
    EXPECT_EQ(first.replacesId, 0u);
    EXPECT_EQ(first.actions.value(0), "default") << "the server lists actions";
    EXPECT_EQ(first.hints.value("desktop-entry").toString(), "com.ostrel.Notifier");
    EXPECT_EQ(first.hints.value("category").toString(), "email.arrived");
    EXPECT_TRUE(first.hints.value("suppress-sound").toBool()) << "the program's setting decides";

    // At once: one call at a time, the next notice waits for the first one's id.
    adapter.notifications.showNewMail("jo@example.com", "You have 3 new messages.");
    ASSERT_TRUE(waitForNotices(server, 2));
    EXPECT_EQ(server.notices.at(1).replacesId, 1u) << "the later notice replaces the first";
    EXPECT_TRUE(server.notices.at(1).hints.value("suppress-sound").toBool());
    EXPECT_EQ(server.capabilityCalls, 1) << "asked once per server";

    server.invokeAction(1, "default");
    ASSERT_TRUE(Desktop::waitFor([&] { return adapter.clicks == 1; }, 5000))
        << "a click on the notice reaches the program";
    server.invokeAction(77, "default"); // another program's notice
    server.invokeAction(1, "other");
    ASSERT_TRUE(roundTrip(server, adapter));
    EXPECT_EQ(adapter.clicks, 1) << "only clicks on its own notices count";

    adapter.notifications.withdrawNewMail();
    ASSERT_TRUE(Desktop::waitFor([&] { return server.closed == QList<uint>{1}; }, 5000))
        << "no new mail withdraws the notice";
    adapter.notifications.withdrawNewMail();
    ASSERT_TRUE(roundTrip(server, adapter)); // a withdrawal would have gone before
    EXPECT_EQ(server.closed.size(), 1) << "nothing left to withdraw";
}

// The server looks an icon name up in its own environment: an icon only this process can find
// (a run from the build, its icons on a data folder of its own) goes as its file.
TEST(NotificationServer, TheIconGoesByNameWhereTheDesktopFindsItAndAsAFileOtherwise)
{
    QTemporaryDir own, home;
    ASSERT_TRUE(own.isValid() && home.isValid());
    const auto placeIcon = [](const QString& dataDir) {
        const QString folder = dataDir + "/icons/hicolor/48x48/apps";
        QDir().mkpath(folder);
        QFile icon(folder + "/com.ostrel.Notifier.png");
        return icon.open(QIODevice::WriteOnly) && icon.write("png") == 3;
    };
    ASSERT_TRUE(placeIcon(own.path()));
    ASSERT_TRUE(placeIcon(home.path()));
    const QString ownFile =
        "file://" + own.path() + "/icons/hicolor/48x48/apps/com.ostrel.Notifier.png";
    const QByteArray system = "/usr/local/share:/usr/share";
    const QByteArray nowhere = QDir::tempPath().toUtf8() + "/no-such-data-home";
    struct Case {
        const char* what;
        QByteArray dataHome, dataDirs;
        QString icon;
    } cases[] = {
        {"found nowhere", nowhere, system, "com.ostrel.Notifier"},
        {"only on a folder of this run", nowhere, own.path().toUtf8() + ":" + system, ownFile},
        {"in the person's own data", home.path().toUtf8(), own.path().toUtf8() + ":" + system,
         "com.ostrel.Notifier"},
    };
    for (const Case& c : cases) {
        ScopedEnv dataHome("XDG_DATA_HOME", c.dataHome);
        ScopedEnv dataDirs("XDG_DATA_DIRS", c.dataDirs);
        FakeNotificationServer server;
        ASSERT_TRUE(server.start());
        Adapter adapter;
        adapter.notifications.showNewMail("jo@example.com", "You have 2 new messages.");
        ASSERT_TRUE(waitForNotices(server, 1)) << c.what;
        EXPECT_EQ(server.notices.at(0).icon, c.icon) << c.what;
    }
}

// The argument types of Notify as the specification has them (a server may refuse a call with
// others), and the hints in the types servers read them as: urgency a byte, suppress-sound a
// boolean. Every notice asks for silence: the program plays its own sound, or none.
TEST(NotificationServer, EveryNoticeGoesWithTheTypesServersRead)
{
    FakeNotificationServer server;
    ASSERT_TRUE(server.start());
    Adapter adapter;
    struct Row {
        const char* what;
        std::function<void(DesktopNotifications&)> send;
        bool newMail;
    };
    const Row rows[] = {
        {"new mail",
         [](DesktopNotifications& n) { n.showNewMail("a@b.c", "You have 1 new messages."); }, true},
        {"a one-time notice", [](DesktopNotifications& n) { n.tell(told("Title")); }, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const int count = int(server.notices.size()) + 1;
        row.send(adapter.notifications);
        ASSERT_TRUE(waitForNotices(server, count));
        const FakeNotificationServer::Notice notice = server.notices.last();
        EXPECT_EQ(notice.signature, "susssasa{sv}i");
        const QVariant urgency = notice.hints.value("urgency");
        EXPECT_EQ(urgency.typeId(), QMetaType::UChar) << urgency.typeName();
        EXPECT_EQ(urgency.toInt(), 1) << "normal";
        EXPECT_EQ(notice.hints.value("desktop-entry").typeId(), QMetaType::QString);
        EXPECT_EQ(notice.hints.value("category").toString(),
                  row.newMail ? "email.arrived" : QString());
        EXPECT_EQ(notice.hints.value("suppress-sound").typeId(), QMetaType::Bool);
        EXPECT_TRUE(notice.hints.value("suppress-sound").toBool());
    }
}

TEST(NotificationServer, WithoutActionsTheNoticeOffersNoClickAndAClosedNoticeIsNotReplaced)
{
    FakeNotificationServer server({"body"});
    ASSERT_TRUE(server.start());
    Adapter adapter;
    adapter.notifications.showNewMail("a@b.c", "You have 1 new messages.");
    ASSERT_TRUE(waitForNotices(server, 1));
    EXPECT_TRUE(server.notices.at(0).actions.isEmpty());

    server.closeByPerson(1); // the person dismissed it
    // A click the server sends after that: once it counts, the adapter has heard the close
    // (and that id had come back before it was closed).
    ASSERT_TRUE(idCameBack(server, adapter, 1));
    adapter.notifications.showNewMail("a@b.c", "You have 2 new messages.");
    ASSERT_TRUE(waitForNotices(server, 2));
    EXPECT_EQ(server.notices.at(1).replacesId, 0u) << "a dismissed notice is forgotten";
}

TEST(NotificationServer, AServerThatNeverAnswersHoldsNothingUpAndOnlyTheNewestNoticeFollows)
{
    FakeNotificationServer server;
    server.mode = FakeNotificationServer::Mode::NeverAnswer;
    ASSERT_TRUE(server.start());
    Adapter adapter;

    QElapsedTimer timer;
    timer.start();
    for (int count = 1; count <= 5; ++count)
        adapter.notifications.showNewMail("a@b.c", QString("You have %1 new messages.").arg(count));
    EXPECT_LT(timer.elapsed(), 200) << "every call returns at once";

    // GetCapabilities waits out its time; then the newest notice alone goes out.
    ASSERT_TRUE(Desktop::waitFor([&] { return server.capabilityCalls == 1; }, 5000));
    server.mode = FakeNotificationServer::Mode::Answer;
    ASSERT_TRUE(waitForNotices(server, 1));
    ASSERT_TRUE(roundTrip(server, adapter)); // any notice left over would have gone before
    ASSERT_EQ(server.notices.size(), 3) << "notices never pile up";
    EXPECT_EQ(server.notices.at(0).body, "You have 5 new messages.");
    EXPECT_TRUE(server.notices.at(0).actions.isEmpty()) << "no capabilities were heard";

    // A Notify that is never answered: the next notice goes once it has timed out.
    server.mode = FakeNotificationServer::Mode::NeverAnswer;
    adapter.notifications.showNewMail("a@b.c", "You have 6 new messages.");
    ASSERT_TRUE(waitForNotices(server, 4));
    server.mode = FakeNotificationServer::Mode::Answer;
    adapter.notifications.showNewMail("a@b.c", "You have 7 new messages.");
    ASSERT_TRUE(waitForNotices(server, 5)) << "the newest notice is not lost";
    EXPECT_EQ(server.notices.at(4).body, "You have 7 new messages.");
}

TEST(NotificationServer, ARefusingServerIsTriedAgainAtTheNextNoticeAndAOneTimeNoticeFallsBack)
{
    FakeNotificationServer server;
    server.mode = FakeNotificationServer::Mode::Refuse;
    ASSERT_TRUE(server.start());
    Adapter adapter;
    adapter.notifications.showNewMail("a@b.c", "You have 1 new messages.");
    ASSERT_TRUE(waitForNotices(server, 1));

    bool fellBack = false;
    adapter.notifications.tell(told("Title", [&] { fellBack = true; }));
    ASSERT_TRUE(Desktop::waitFor([&] { return fellBack; }, 5000))
        << "a refused notice is told another way";

    server.mode = FakeNotificationServer::Mode::Answer;
    adapter.notifications.showNewMail("a@b.c", "You have 2 new messages.");
    ASSERT_TRUE(waitForNotices(server, 3));
    EXPECT_EQ(server.notices.last().body, "You have 2 new messages.");
    EXPECT_EQ(server.notices.last().replacesId, 0u);
}

TEST(NotificationServer, WithNoServerNothingWaitsAndAOneTimeNoticeFallsBack)
{
    Adapter adapter;
    QElapsedTimer timer;
    timer.start();
    adapter.notifications.showNewMail("a@b.c", "You have 1 new messages.");
    adapter.notifications.withdrawNewMail();
    bool fellBack = false;
    adapter.notifications.tell(told("Title", [&] { fellBack = true; }));
    EXPECT_LT(timer.elapsed(), 200);
    EXPECT_TRUE(Desktop::waitFor([&] { return fellBack; }, 1000))
        << "no server: told at once another way";

    // A server that comes later gets the next notice.
    FakeNotificationServer server;
    ASSERT_TRUE(server.start());
    adapter.notifications.showNewMail("a@b.c", "You have 2 new messages.");
    ASSERT_TRUE(waitForNotices(server, 1));
    EXPECT_EQ(server.notices.at(0).body, "You have 2 new messages.");
}

TEST(NotificationServer, AfterTheServerRestartsTheNextNoticeIsNewAndCapabilitiesAreAskedAgain)
{
    Adapter adapter;
    {
        FakeNotificationServer first;
        ASSERT_TRUE(first.start());
        adapter.notifications.showNewMail("a@b.c", "You have 1 new messages.");
        ASSERT_TRUE(waitForNotices(first, 1));
        ASSERT_TRUE(idCameBack(first, adapter, 1));
    } // gone, and its notices with it
    FakeNotificationServer second({"body"});
    ASSERT_TRUE(second.start());
    // The new server's answer comes after the bus told of the name's new owner.
    ASSERT_TRUE(caughtUp(second, adapter));
    adapter.notifications.showNewMail("a@b.c", "You have 2 new messages.");
    ASSERT_TRUE(waitForNotices(second, 1));
    ASSERT_TRUE(waitForNotices(second, 2));
    EXPECT_EQ(second.notices.at(1).replacesId, 0u) << "no id of the old server";
    EXPECT_EQ(second.capabilityCalls, 1);
    EXPECT_TRUE(second.notices.at(1).actions.isEmpty()) << "the new server offers no actions";

    adapter.notifications.withdrawNewMail(); // whether its id has come back yet or not

    EXPECT_TRUE(Desktop::waitFor([&] { return second.closed == QList<uint>{2}; }, 5000));
}

// What the server's reason for closing the new-mail notice leaves. One that expired is gone
// from the screen but kept in the desktop's list (KDE Plasma's history): the next notice
// replaces it, and no new mail takes it away. One the person dismissed, or that a call closed,
// is gone: the next notice is a new one, and there is nothing to take away.
TEST(NotificationServer, AnExpiredNoticeIsKeptToReplaceAndWithdrawAndADismissedOneIsForgotten)
{
    struct Row {
        uint reason;
        bool kept;
    };
    const Row rows[] = {
        {FreedesktopNotifications::Expired, true},
        {FreedesktopNotifications::Dismissed, false},
        {FreedesktopNotifications::ClosedByCall, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.reason);
        FakeNotificationServer server;
        ASSERT_TRUE(server.start());
        Adapter adapter;
        adapter.notifications.showNewMail("a@b.c", "You have 1 new messages.");
        ASSERT_TRUE(waitForNotices(server, 1));
        ASSERT_TRUE(caughtUp(server, adapter)); // its id has come back
        server.closeNotice(1, row.reason);
        ASSERT_TRUE(caughtUp(server, adapter));
        const FakeNotificationServer::Notice next =
            sent(server, [&] { adapter.notifications.showNewMail("a@b.c", "2 new"); });
        const uint second = next.id;
        EXPECT_EQ(next.replacesId, row.kept ? 1u : 0u);

        // Closed the same way again, then no new mail is left.
        ASSERT_TRUE(caughtUp(server, adapter));
        server.closeNotice(second, row.reason);
        ASSERT_TRUE(caughtUp(server, adapter));
        adapter.notifications.withdrawNewMail();
        ASSERT_TRUE(roundTrip(server, adapter)); // a withdrawal would have gone before
        EXPECT_EQ(server.closed, row.kept ? QList<uint>{second} : QList<uint>{});
    }
}

// A click acts once per notice, however many times the server reports it, with the activation
// token the server sent for that notice; signals about other programs' notices, and actions the
// notice did not offer, do nothing. A one-time notice's click runs its own handler.
TEST(NotificationServer, AClickActsOncePerNoticeWithItsTokenAndOnlyForOurNotices)
{
    FakeNotificationServer server;
    ASSERT_TRUE(server.start());
    Adapter adapter;
    adapter.notifications.showNewMail("a@b.c", "You have 1 new messages.");
    ASSERT_TRUE(waitForNotices(server, 1));
    ASSERT_TRUE(caughtUp(server, adapter));

    server.sendActivationToken(77, "someone-else's");
    server.invokeAction(77, "default");
    server.sendActivationToken(1, "token-1");
    for (int repeat = 0; repeat < 3; ++repeat)
        server.invokeAction(1, "default");
    server.invokeAction(1, "other");
    ASSERT_TRUE(caughtUp(server, adapter));
    EXPECT_EQ(adapter.clicks, 1);
    EXPECT_EQ(adapter.tokens, QStringList{"token-1"});

    // The next notice replaces it in place, under the same id: a new notice, a new click.
    ASSERT_EQ(sent(server, [&] { adapter.notifications.showNewMail("a@b.c", "2 new"); }).id, 1u);
    ASSERT_TRUE(caughtUp(server, adapter));
    server.invokeAction(1, "default");
    server.invokeAction(1, "default");
    ASSERT_TRUE(caughtUp(server, adapter));
    EXPECT_EQ(adapter.clicks, 2);
    EXPECT_EQ(adapter.tokens, (QStringList{"token-1", ""})) << "a token is used once";

    int toldClicks = 0;
    const FakeNotificationServer::Notice told = sent(server, [&] {
        adapter.notifications.tell({.summary = "Title",
                                    .body = "Text",
                                    .clickLabel = "Read more",
                                    .clicked = [&](const QString&) { ++toldClicks; },
                                    .noServer = {}});
    });
    EXPECT_EQ(told.actions, (QStringList{"default", "Read more"}));
    ASSERT_TRUE(caughtUp(server, adapter));
    server.invokeAction(told.id, "default");
    server.invokeAction(told.id, "default");
    ASSERT_TRUE(caughtUp(server, adapter));
    EXPECT_EQ(toldClicks, 1);
    EXPECT_EQ(adapter.clicks, 2) << "not the new-mail notice's click";
}

// Whether the desktop took each new-mail notice comes back to the program, which tells of the
// mail another way when it did not; a wish a newer one replaced before it went is not answered.
TEST(NotificationServer, EachNewMailNoticeIsAnsweredWithWhetherTheDesktopTookIt)
{
    struct Row {
        const char* what;
        FakeNotificationServer::Mode mode;
        bool serverThere;
        bool shown;
    };
    const Row rows[] = {
        {"the server shows it", FakeNotificationServer::Mode::Answer, true, true},
        {"the server refuses it", FakeNotificationServer::Mode::Refuse, true, false},
        {"the server never answers", FakeNotificationServer::Mode::NeverAnswer, true, false},
        {"no server", FakeNotificationServer::Mode::Answer, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        FakeNotificationServer server;
        server.mode = row.mode;
        if (row.serverThere) {
            ASSERT_TRUE(server.start());
        }
        Adapter adapter;
        QList<bool> replaced;
        std::optional<bool> answer;
        adapter.notifications.showNewMail("a@b.c", "You have 1 new messages.",
                                          [&](bool shown) { replaced << shown; });
        adapter.notifications.showNewMail("a@b.c", "You have 2 new messages.",
                                          [&](bool shown) { answer = shown; });
        ASSERT_TRUE(Desktop::waitFor([&] { return answer.has_value(); }, 4 * kShortTimeoutMs));
        EXPECT_EQ(*answer, row.shown);
        EXPECT_TRUE(replaced.isEmpty()) << "the first wish never went";
    }
}
