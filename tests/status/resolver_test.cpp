#include "core/check/BusyWait.h"
#include "core/check/CheckScheduler.h"
#include "core/check/MailChecker.h"
#include "core/settings/GlobalVar.h"
#include "core/settings/SettingsStore.h"
#include "core/status/CurlHttpGetter.h"
#include "core/status/NameLookup.h"
#include "support/DevServer.h"
#include "support/FakeSecretStore.h"
#include "support/RawAnswerServer.h"
#include "support/Recorders.h"
#include "support/ScopedEnv.h"
#include "support/TempConfig.h"

#include <QDir>
#include <QTest>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// Name lookups that hang or dawdle, through the resolver shim the build puts in front of the C
// library for this test (LD_PRELOAD): the names below, listed before anything is looked up.

namespace
{

using Outcome = HttpGetter::Result::Outcome;
using Clock = std::chrono::steady_clock;

const bool kNamesListed = [] {
    qputenv("OSTREL_TEST_LOOKUPS", "hang.ostrel.test:-1,"      // and every name under it
                                   "stuck.ostrel.test:-1,"     // the same, for the checks
                                   "late.ostrel.test:2500,"    // past a one-second bound
                                   "slow.ostrel.test:300,"     // within it
                                   "proxy.ostrel.test:0,"      // the emulator as a proxy
                                   "beyond.ostrel.test:0,"     // a server behind the proxy
                                   "dual.ostrel.test:0:dual"); // ::1, then 127.0.0.1
    return true;
}();

// How often the shim was asked for the name; -1 when it is not in front of the C library.
int lookupsOf(const char* name)
{
    using Count = int (*)(const char*);
    const auto count = reinterpret_cast<Count>(::dlsym(RTLD_DEFAULT, "ostrel_test_lookups"));
    return count ? count(name) : -1;
}

int threadCount()
{
    return int(QDir(QStringLiteral("/proc/self/task"))
                   .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                   .size());
}

const QByteArray kStatusPath = "/webmail2/library/getMailInfo.asp?EMAIL=jo%40ex&PWD=pw";

CurlHttpGetter::Limits oneSecondToConnect()
{
    CurlHttpGetter::Limits limits;
    limits.connectSeconds = 1;
    limits.transferSeconds = 5;
    return limits;
}

struct NoProxyFromOutside {
    ScopedEnv vars[8] = {{"http_proxy", {}},  {"HTTP_PROXY", {}}, {"https_proxy", {}},
                         {"HTTPS_PROXY", {}}, {"all_proxy", {}},  {"ALL_PROXY", {}},
                         {"no_proxy", {}},    {"NO_PROXY", {}}};
};

class ResolverTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_GE(lookupsOf("hang.ostrel.test"), 0) << "no resolver shim"; }

    QByteArray url(const QByteArray& host, const char* scheme = "http") const
    {
        return scheme + QByteArray("://") + host + ':' + QByteArray::number(server.port()) +
               kStatusPath;
    }

    DevServer server;
    NoProxyFromOutside noProxy;
    CurlHttpGetter getter{oneSecondToConnect()};
};

TEST_F(ResolverTest, AHungLookupTimesOutEveryTimeOnOneThread)
{
    const int threadsBefore = threadCount();
    for (const char* scheme : {"http", "https"}) {
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(std::string(scheme) + " #" + std::to_string(i));
            const auto start = Clock::now();
            const auto answer = getter.get(url("hang.ostrel.test", scheme));
            EXPECT_LT(Clock::now() - start, std::chrono::seconds(20));
            EXPECT_EQ(answer.outcome, Outcome::TimedOut);
            EXPECT_EQ(answer.reason, "Connection timed out after 1 s");
            // A name that never came tells nothing of the server's TLS.
            EXPECT_FALSE(answer.tlsAbsent);
        }
    }
    // One lookup, still stuck, that every later one waited for; libcurl asked for none.
    EXPECT_EQ(lookupsOf("hang.ostrel.test"), 1);
    EXPECT_EQ(NameLookup::running(), 1);
    EXPECT_LE(threadCount(), threadsBefore + 1);
}

// Each spelling of a name libcurl takes as its own is looked up and handed over as such.
TEST_F(ResolverTest, EverySpellingOfANameIsLookedUp)
{
    for (const char* name : {"slow.ostrel.test", "SLOW.Ostrel.Test", "slow.ostrel.test."}) {
        const auto answer = getter.get(url(name));
        EXPECT_EQ(answer.outcome, Outcome::Ok) << name << ": " << answer.reason.toStdString();
    }
}

// A lookup slower than the bound fails that check only: its answer, when it comes, serves the
// next one.
TEST_F(ResolverTest, ASlowLookupCostsOneCheckAtMost)
{
    EXPECT_EQ(getter.get(url("slow.ostrel.test")).outcome, Outcome::Ok);

    const int runningBefore = NameLookup::running();
    const auto late = getter.get(url("late.ostrel.test"));
    EXPECT_EQ(late.outcome, Outcome::TimedOut);
    EXPECT_EQ(late.reason, "Connection timed out after 1 s");
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while (NameLookup::running() > runningBefore && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto next = getter.get(url("late.ostrel.test"));
    EXPECT_EQ(next.outcome, Outcome::Ok) << next.reason.toStdString();
    EXPECT_TRUE(next.body.contains("<mailinfo>"));
}

// Every address the resolver gives goes to libcurl, which tries them in turn: ::1 is closed
// here, 127.0.0.1 answers; and a server on ::1 alone is reached by its address.
TEST_F(ResolverTest, EveryAddressIsTried)
{
    const auto answer = getter.get(url("dual.ostrel.test"));
    EXPECT_EQ(answer.outcome, Outcome::Ok) << answer.reason.toStdString();

    const int listener = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_addr = in6addr_loopback;
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    std::thread reply([listener] {
        // The one request, answered on this thread while the getter holds the test's.
        const int connection = ::accept(listener, nullptr, nullptr);
        QByteArray request;
        char buffer[1024];
        while (connection >= 0 && !request.contains("\r\n\r\n")) {
            const ssize_t got = ::read(connection, buffer, sizeof buffer);
            if (got <= 0)
                break;
            request.append(buffer, got);
        }
        const QByteArray v6Answer = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nv6";
        if (connection >= 0 && ::write(connection, v6Answer.constData(), v6Answer.size()) > 0)
            ::shutdown(connection, SHUT_WR);
        ::close(connection);
    });
    const auto v6 =
        getter.get("http://[::1]:" + QByteArray::number(ntohs(address.sin6_port)) + kStatusPath);
    reply.join();
    ::close(listener);
    EXPECT_EQ(v6.body, "v6") << v6.reason.toStdString();
}

// With a proxy, the proxy's name is looked up, never the server's: only the proxy can.
TEST_F(ResolverTest, OnlyTheProxysNameIsLookedUp)
{
    const QByteArray proxyUrl = "http://proxy.ostrel.test:" + QByteArray::number(server.port());
    {
        ScopedEnv proxy("http_proxy", proxyUrl);
        const auto answer = getter.get("http://beyond.ostrel.test" + kStatusPath);
        EXPECT_EQ(answer.outcome, Outcome::Ok) << answer.reason.toStdString();
        EXPECT_EQ(server.requests().value(0).toLatin1(), "http://beyond.ostrel.test" + kStatusPath);
        EXPECT_EQ(lookupsOf("beyond.ostrel.test"), 0);
    }
    {
        // A server that no_proxy spares is looked up and asked directly.
        ScopedEnv proxy("http_proxy", proxyUrl);
        ScopedEnv spared("no_proxy", "slow.ostrel.test");
        const auto direct = getter.get(url("slow.ostrel.test"));
        EXPECT_EQ(direct.outcome, Outcome::Ok) << direct.reason.toStdString();
        EXPECT_EQ(server.requests().size(), 2);
        EXPECT_TRUE(server.requests().value(1).startsWith('/'));
    }
    {
        // A proxy whose name hangs times the check out within the connect bound.
        ScopedEnv proxy("http_proxy", "http://proxy.hang.ostrel.test:3128");
        const auto hung = getter.get("http://beyond.ostrel.test" + kStatusPath);
        EXPECT_EQ(hung.outcome, Outcome::TimedOut);
        EXPECT_EQ(hung.reason, "Connection timed out after 1 s");
    }
}

// A redirect to another name: that name is looked up too, within the same bounds.
TEST_F(ResolverTest, ARedirectsNameIsLookedUpToo)
{
    const struct {
        const char* to;
        Outcome outcome;
    } cases[] = {
        {"slow.ostrel.test", Outcome::Ok},
        {"hang.ostrel.test", Outcome::TimedOut},
        {"nowhere.invalid", Outcome::Unreachable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.to);
        RawAnswerServer redirect("HTTP/1.1 302 Found\r\nLocation: " + url(c.to) +
                                 "\r\nContent-Length: 0\r\n\r\n");
        const auto answer = getter.get("http://" + redirect.host().toLatin1() + kStatusPath);
        EXPECT_EQ(answer.outcome, c.outcome) << answer.reason.toStdString();
        if (c.outcome == Outcome::Ok) {
            EXPECT_TRUE(answer.body.contains("<mailinfo>"));
        }
    }
}

// Timed checks on the scheduler's own timer: each one with a hung name ends and says why, so
// the next one falls due and runs.
TEST(ResolverCheckTest, TimedChecksWithAHungNameGoOnFailingOneByOne)
{
    NoProxyFromOutside noProxy;
    TempConfig config;
    FakeSecretStore secrets;
    SettingsStore settings{secrets, config.settingsPath()};
    GlobalVar state;
    state.sServerName = QStringLiteral("stuck.ostrel.test");
    state.sUserName = QStringLiteral("jo@ex.test");
    state.sPassword = QStringLiteral("pw");
    RecordingHost host;
    RecordingEventLog log;
    CountingSound sound;
    CurlHttpGetter http{oneSecondToConnect()};
    BusyWait wait;
    MailChecker checker{state, settings, host, log, sound, http, wait};
    int checks = 0;
    // Every three seconds.
    CheckScheduler scheduler(
        wait, state.sUserName, [] { return QStringLiteral("0.05"); },
        [&] {
            ++checks;
            checker.CheckMail(CheckMode::Normal);
        });

    const int threadsBefore = threadCount();
    scheduler.setRunning(true);
    constexpr int kChecks = 3;
    EXPECT_TRUE(QTest::qWaitFor([&] { return host.icons.size() >= kChecks; }, 120000));
    scheduler.setRunning(false);
    EXPECT_EQ(checks, host.icons.size());
    for (int i = 0; i < host.tips.size(); ++i) {
        EXPECT_EQ(host.icons.value(i), TrayPicture::CheckFailed) << i;
        EXPECT_TRUE(host.tips[i].contains("Connection timed out after 1 s"))
            << host.tips[i].toStdString();
    }
    EXPECT_EQ(lookupsOf("stuck.ostrel.test"), 1);
    EXPECT_LE(threadCount(), threadsBefore + 1);
}

// Last: once as many names hang as may, any other name fails at once.
class ResolverLimitTest : public ResolverTest
{
};

TEST_F(ResolverLimitTest, NamesHungAtOnceHoldABoundedNumberOfThreads)
{
    const int threadsBefore = threadCount();
    for (int i = 0; i < NameLookup::kMaxRunning + 4; ++i) {
        const QByteArray name = "n" + QByteArray::number(i) + ".hang.ostrel.test";
        EXPECT_EQ(getter.get(url(name)).outcome, Outcome::TimedOut) << name.constData();
    }
    EXPECT_EQ(NameLookup::running(), NameLookup::kMaxRunning);
    EXPECT_LE(threadCount(), threadsBefore + NameLookup::kMaxRunning);
}

} // namespace
