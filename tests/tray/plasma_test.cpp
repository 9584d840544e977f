#include "support/Desktop.h"
#include "support/DevServer.h"
#include "support/NotificationWatch.h"
#include "support/ProgramUnderTest.h"

#include <QDateTime>
#include <QLocale>
#include <QTest>
#include <gtest/gtest.h>

// The real program on a real KDE Plasma 5.27 session (tests/support/with-plasma), whose panel
// shows the icon's tool tip and whose notification server keeps expired notices in its history.
// There a new user keeps the popup, and a person who chose desktop notifications gets one
// notice, replaced by the next even once expired, withdrawn at no new mail, and no popup under it.

namespace
{

struct Account {
    DevServer server;
    Account()
    {
        server.control("/control/account", {{"email", "jo@example.com"}, {"password", "pw"}});
    }
    void mail(int count, int secondsFromNow)
    {
        server.control("/control/mail", {{"email", "jo@example.com"},
                                         {"count", QString::number(count)},
                                         {"date", DevServer::mailDate(secondsFromNow)}});
    }
    // Checks every 3 seconds.
    QByteArray settings(const QByteArray& extra) const
    {
        return "[Mail%20Notification]\nSrvURL=" + server.host().toUtf8() +
               "\nUsername=jo@example.com\nPassword=pw\nUpdate%20Delay=0.05\nUpdate%20On=1\n" +
               extra;
    }
};

class Plasma : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("OSTREL_PLASMA"))
            GTEST_SKIP() << "no KDE Plasma here";
        ASSERT_TRUE(calls.ready());
    }
    NotificationCalls calls;
    Account account;
};

} // namespace

// Plasma's panel shows the tip: a new user's program tells of new mail by the popup, and sends
// no notification to lie under or over it.
TEST_F(Plasma, ANewUserGetsThePopupAndNoNotification)
{
    ProgramUnderTest program(account.settings(""));
    program.start();
    account.mail(2, 0);
    EXPECT_TRUE(Desktop::waitFor([&] { return !program.windowNamed("Form1").isEmpty(); }, 20000))
        << "the popup slides up";
    QTest::qWait(500);
    Desktop::screenshot("plasma-popup");
    EXPECT_EQ(calls.count("Notify"), 0);
}

// Chosen: one notice for the mail, and no popup. Plasma closes it as expired and keeps it in its
// history; newer mail replaces it there, and no mail left takes it away.
TEST_F(Plasma, AChosenNotificationIsOneNoticeReplacedAfterItExpiredAndWithdrawn)
{
    ProgramUnderTest program(account.settings("ShowNotification=1\n"));
    program.start();
    account.mail(2, 0);
    ASSERT_TRUE(Desktop::waitFor([&] { return calls.count("Notify") == 1; }, 20000));
    QTest::qWait(500);
    Desktop::screenshot("plasma-notification");
    EXPECT_FALSE(program.popupDuringChecks(account.server, 1)) << "no popup under Plasma's notice";

    ASSERT_TRUE(Desktop::waitFor([&] { return !calls.closed(1).isEmpty(); }, 30000))
        << "Plasma closes the notice as expired\n"
        << calls.text().toStdString();
    const uint expired = calls.closed(1).first();

    account.mail(3, 60);
    ASSERT_TRUE(Desktop::waitFor([&] { return calls.count("Notify") == 2; }, 15000));
    EXPECT_EQ(calls.replacedIds(), (QList<uint>{0, expired}))
        << "the notice in Plasma's history is replaced, not added to";
    EXPECT_FALSE(program.popupDuringChecks(account.server, 1));

    account.mail(0, 60);
    EXPECT_TRUE(Desktop::waitFor([&] { return calls.count("CloseNotification") == 1; }, 15000))
        << "no new mail takes it away";
    EXPECT_TRUE(
        calls.text().contains(QString("member=CloseNotification\n   uint32 %1").arg(expired)))
        << calls.text().toStdString();
}
