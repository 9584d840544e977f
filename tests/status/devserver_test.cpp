/*
 * Runs the emulated mail server and checks the behaviour other tests lean on: its inbox page, its
 * status page, the control posts that change accounts, mail counts and faults, and the log of
 * requests. Each test starts a DevServer of its own, so none depends on what another left behind.
 * A control post takes effect on the status requests that follow it, so it has to come before the
 * get that relies on it.
 */
#include "support/DevServer.h"

#include <QDeadlineTimer>
#include <QThread>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <future>

namespace
{

const QString kStatus = QStringLiteral("/webmail2/library/getMailInfo.asp?");

TEST(DevServer, InboxPageNamesTheAccount)
{
    DevServer server;
    long status = 0;
    // The query carries é as the single Latin-1 byte E9, and the page must show it as the UTF-8
    // pair C3 A9. The decoded <b> must come back escaped, as &lt;b&gt;.
    const QByteArray page = server.get(
        QStringLiteral("/webmail2/launchapp.asp?EMAIL=j%E9%3Cb%3E%40ex%2Etest&fizzle=7"), &status);
    EXPECT_EQ(status, 200);
    EXPECT_TRUE(page.contains("inbox of j\xC3\xA9&lt;b&gt;@ex.test.")) << page.data();
    // The log keeps the query still percent-encoded, which lets other tests compare the exact
    // bytes a client sent.
    EXPECT_EQ(server.requests(),
              QStringList{"/webmail2/launchapp.asp?EMAIL=j%E9%3Cb%3E%40ex%2Etest&fizzle=7"});
}

TEST(DevServer, ResetKeepsOnlyTheStartAccounts)
{
    DevServer server({QStringLiteral("--account"), QStringLiteral("a@x:pw")});
    // Unlike a@x, this account is added at run time, so the reset has to drop it.
    server.control(QStringLiteral("/control/account"), {{"email", "b@x"}, {"password", "pw"}});
    // The count is passed as text with angle brackets, so one value shows both that it reaches the
    // answer and that it is escaped there.
    server.control(QStringLiteral("/control/mail"), {{"email", "a@x"}, {"count", "<7>"}});
    server.control(QStringLiteral("/control/push"), {{"bShutDown", "1"}});
    const QByteArray before = server.get(kStatus + "EMAIL=a%40x&PWD=pw");
    EXPECT_TRUE(before.contains("<iMailCount>&lt;7&gt;</iMailCount>")) << before.data();
    EXPECT_TRUE(before.contains("<bShutDown>1</bShutDown>"));
    EXPECT_TRUE(server.get(kStatus + "VALIDATE=1&EMAIL=b%40x&PWD=pw").contains("True"));

    server.control(QStringLiteral("/control/reset"));
    // This has to come before the next get, which would itself be logged.
    EXPECT_TRUE(server.requests().isEmpty());
    const QByteArray after = server.get(kStatus + "EMAIL=a%40x&PWD=pw");
    EXPECT_TRUE(after.contains("<iMailCount>0</iMailCount>")) << after.data();
    EXPECT_FALSE(after.contains("bShutDown"));
    EXPECT_TRUE(server.get(kStatus + "VALIDATE=1&EMAIL=b%40x&PWD=pw").contains("False"));
}

TEST(DevServer, DemoAccountHasMail)
{
    DevServer server({QStringLiteral("--demo")});
    const QByteArray answer = server.get(kStatus + "EMAIL=demo%40ostrel%2Etest&PWD=demo");
    EXPECT_TRUE(answer.contains("<bValid>True</bValid>")) << answer.data();
    EXPECT_TRUE(answer.contains("<iMailCount>1</iMailCount>"));
    EXPECT_TRUE(answer.contains("<sMailDate>"));
}

TEST(DevServer, RefusesUnknownFaults)
{
    DevServer server;
    long status = 0;
    server.get(QStringLiteral("/control/fault?kind=fire"), &status);
    EXPECT_EQ(status, 404); // control paths take POST only
    // The macro wants exactly one nonfatal failure whose text contains 400. So control() itself
    // fails the test when a post is refused, and callers need no check of their own.
    EXPECT_NONFATAL_FAILURE(server.control(QStringLiteral("/control/fault"), {{"kind", "fire"}}),
                            "400");
}

// A test that must act while a check waits on the server holds the answer until it is done.
TEST(DevServer, HoldAnswersOnceTheFaultIsChanged)
{
    DevServer server({QStringLiteral("--account"), QStringLiteral("a@x:pw")});
    server.control(QStringLiteral("/control/fault"), {{"kind", "hold"}, {"seconds", "20"}});
    // The get blocks until the server answers, so it needs a thread of its own while this one goes
    // on.
    auto held = std::async(std::launch::async,
                           [&server] { return server.get(kStatus + "EMAIL=a%40x&PWD=pw"); });
    QDeadlineTimer deadline(20000);
    // Control posts stay out of the log, so the first entry is the held status request. The
    // deadline turns a lost request into a failure instead of a hang.
    while (server.requests().isEmpty() && !deadline.hasExpired())
        QThread::msleep(20);
    EXPECT_EQ(server.requests().size(), 1) << "the status request arrived";
    long status = 0;
    server.get(QStringLiteral("/webmail2/launchapp.asp?EMAIL=a%40x&fizzle=1"), &status);
    EXPECT_EQ(status, 200) << "the inbox page answers meanwhile";
    // A wait of zero seconds only polls: timeout means the thread is still inside get().
    EXPECT_EQ(held.wait_for(std::chrono::seconds(0)), std::future_status::timeout)
        << "the status page has not answered";

    server.control(QStringLiteral("/control/fault"), {{"kind", "none"}});
    const QByteArray answer = held.get();
    EXPECT_TRUE(answer.contains("<bValid>True</bValid>")) << answer.data();

    // Never released, it answers after its seconds.
    server.control(QStringLiteral("/control/fault"), {{"kind", "hold"}, {"seconds", "1"}});
    EXPECT_TRUE(server.get(kStatus + "EMAIL=a%40x&PWD=pw").contains("<bValid>True</bValid>"));
}

} // namespace
