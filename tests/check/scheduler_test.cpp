#include "core/check/BusyWait.h"
#include "core/check/CheckScheduler.h"
#include "core/text/TextReading.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <iostream>
#include <ostream>
#include <thread>

// The scheduler needs no window: this binary links the core alone and runs without a display.
namespace
{

struct Schedule {
    QString userName = QStringLiteral("jo@example.com");
    QString box = QStringLiteral("1");
    int checks = 0;
    // Ticks that reach the scheduler while each check waits for its server.
    int ticksWhileWaiting = 0;
    BusyWait wait;
    CheckScheduler scheduler{wait, userName, [this] { return box; },
                             [this] {
                                 check();
                             }};

    void tick(int times)
    {
        for (int i = 0; i < times; ++i)
            scheduler.tick();
    }

    // A check whose fetch lasts until the timer has ticked ticksWhileWaiting times: the ticks
    // come, as the timer's do, from the event loop the wait keeps serving.
    void check()
    {
        ++checks;
        std::atomic<int> ticked = 0;
        for (int i = 0; i < ticksWhileWaiting; ++i) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [this, &ticked] {
                    scheduler.tick();
                    ++ticked;
                },
                Qt::QueuedConnection);
        }
        wait.run([&ticked, all = ticksWhileWaiting] {
            while (ticked < all)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
    }
};

} // namespace

TEST(CheckScheduler, CountsTicksToTheIntervalInSecondsThenChecks)
{
    const struct {
        const char* box;
        int ticksToCheck; // 0: the count never moves
        int ticksWhileWaiting = 0;
    } cases[] = {
        {"1", 60},
        {".5", 30},
        {"1a", 60},
        {"2.999", 179},
        {" 1", 60},
        {"0", 0},
        {"", 0},
        {"a1", 0},
        {"-3", 0},
        // Ticks that fall while a check waits are lost: the next check is a full interval on.
        {".5", 30, 29},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("box \"%1\", %2 ticks while a check waits")
                         .arg(QLatin1String(c.box))
                         .arg(c.ticksWhileWaiting)
                         .toStdString());
        Schedule s;
        s.box = QLatin1String(c.box);
        s.ticksWhileWaiting = c.ticksWhileWaiting;
        if (c.ticksToCheck == 0) {
            s.tick(100);
            EXPECT_EQ(s.scheduler.tickCount(), "0");
            EXPECT_EQ(s.checks, 0);
            continue;
        }
        s.tick(c.ticksToCheck - 1);
        EXPECT_EQ(s.scheduler.tickCount(), QString::number(c.ticksToCheck - 1));
        EXPECT_EQ(s.checks, 0);
        s.tick(1);
        EXPECT_EQ(s.scheduler.tickCount(), "0");
        EXPECT_EQ(s.checks, 1);
        // And again, counted from the end of the first.
        s.tick(c.ticksToCheck - 1);
        EXPECT_EQ(s.checks, 1);
        s.tick(1);
        EXPECT_EQ(s.checks, 2);
    }
}

TEST(CheckScheduler, AnEditBelowTheCountChecksOnTheNextTick)
{
    Schedule s;
    s.box = "10";
    s.tick(300);
    s.box = "2";
    s.tick(1);
    EXPECT_EQ(s.checks, 1);
    EXPECT_EQ(s.scheduler.tickCount(), "0");
}

TEST(CheckScheduler, WithoutAnAtSignTheCountStartsOverAndNoCheckRuns)
{
    Schedule s;
    s.userName = "not-an-address";
    s.box = ".5";
    s.tick(30);
    EXPECT_EQ(s.scheduler.tickCount(), "0");
    EXPECT_EQ(s.checks, 0);
    s.userName = "jo@example.com"; // read at each due check
    s.tick(30);
    EXPECT_EQ(s.checks, 1);
}

TEST(CheckScheduler, TheTimerTicksOnlyWhileRunning)
{
    Schedule s;
    s.box = "10";
    EXPECT_FALSE(s.scheduler.isRunning());
    s.scheduler.setRunning(true);
    EXPECT_TRUE(s.scheduler.isRunning());
    QElapsedTimer waited;
    waited.start();
    while (s.scheduler.tickCount() == "0" && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    EXPECT_EQ(s.scheduler.tickCount(), "1");

    s.scheduler.setRunning(false);
    s.scheduler.resetCount();
    waited.restart();
    while (waited.elapsed() < 1500)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    EXPECT_EQ(s.scheduler.tickCount(), "0");
}

// ---- The scheduler between ticks: it sleeps, and the ticks it did not wake for count as if it
// had. A timeline of the person's acts at chosen moments is played twice: against the tick rules
// one tick at a time (the reference below), and against the scheduler on a clock of the test's,
// woken only when it asks. Both must run the same checks at the same moments and show the same
// counts.
namespace
{

enum class Act {
    Edit,        // the interval box's text becomes `text`
    Ok,          // Ok with "Check Mail" `on`: the count starts over, checks turned on or off
    PersonCheck, // a check the person starts (Options, the tray), waiting `ms`
    Look,        // the count is read
};

struct Step {
    qint64 at;
    Act act;
    const char* text = "";
    bool on = true;
    qint64 ms = 0;
};

struct Trace {
    QList<qint64> checks; // when each timed check started
    QStringList counts;   // the count at each Look
    bool operator==(const Trace&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Trace& trace)
{
    out << "checks at";
    for (qsizetype i = 0; i < trace.checks.size(); ++i) {
        if (i == 6 && trace.checks.size() > 8) {
            out << " ... " << trace.checks.last() << " (" << trace.checks.size() << " in all)";
            break;
        }
        out << ' ' << trace.checks[i];
    }
    return out << "; counts " << trace.counts.join(QLatin1Char(' ')).toStdString();
}

// The tick rules, one tick a second from when checks were turned on; a tick that falls while a
// check waits is lost. The person's act at a moment comes after the tick of that moment, and
// after the wait in progress.
struct Reference {
    Reference(const char* box_, const char* userName_, qint64 checkMs_)
        : box(QLatin1String(box_)), userName(QLatin1String(userName_)), checkMs(checkMs_)
    {
    }

    QString box;
    QString userName;
    qint64 checkMs;
    bool running = false;
    qint64 startedAt = 0;
    qint64 ticks = 0;
    qint64 count = 0;
    qint64 busyUntil = -1;
    Trace trace;

    void runTo(qint64 until)
    {
        for (qint64 at = startedAt + (ticks + 1) * 1000; running && at <= until;
             at = startedAt + (++ticks + 1) * 1000) {
            if (at <= busyUntil)
                continue;
            const double minutes = TextReading::numberPrefix(box);
            if (minutes <= 0)
                continue;
            if (std::trunc(minutes * 60) > double(++count))
                continue;
            count = 0;
            if (userName.contains(QLatin1Char('@'))) {
                trace.checks << at;
                busyUntil = at + checkMs;
            }
        }
    }
    Trace play(const QList<Step>& steps, qint64 end)
    {
        for (const Step& step : steps) {
            runTo(step.at);
            const qint64 at = std::max(step.at, busyUntil);
            runTo(at);
            switch (step.act) {
            case Act::Edit:
                box = QLatin1String(step.text);
                break;
            case Act::Ok:
                count = 0;
                running = step.on;
                startedAt = at;
                ticks = 0;
                break;
            case Act::PersonCheck:
                busyUntil = at + step.ms;
                break;
            case Act::Look:
                trace.counts << QString::number(count);
                break;
            }
        }
        runTo(end);
        return trace;
    }
};

// The scheduler on a clock of the test's. Its timer is stood in for: the test wakes it at the
// moment it asks for, or lateMs after, as a coarse timer may; what the person does in between
// comes first. Checks wait on a worker thread while the clock moves on by their length.
struct Sleeper {
    Sleeper(const char* box_, const char* userName_, qint64 checkMs_, qint64 lateMs_ = 0)
        : box(QLatin1String(box_)), userName(QLatin1String(userName_)), checkMs(checkMs_),
          lateMs(lateMs_)
    {
    }

    QString box;
    QString userName;
    qint64 checkMs;
    qint64 lateMs;
    std::atomic<qint64> now = 0;
    int wakeUps = 0;
    BusyWait wait;
    Trace trace;
    CheckScheduler scheduler{wait, userName, [this] { return box; },
                             [this] {
                                 trace.checks << now.load();
                                 waitFor(checkMs);
                             }};

    void waitFor(qint64 ms)
    {
        wait.run([this, ms] { now += ms; });
    }
    // Wakes the scheduler for every moment it asked for up to `until`.
    void runTo(qint64 until)
    {
        for (qint64 at = scheduler.wakeAt(); at >= 0 && at + lateMs <= until;
             at = scheduler.wakeAt()) {
            now = std::max(now.load(), at + lateMs);
            ++wakeUps;
            scheduler.wake();
        }
        now = std::max(now.load(), until);
    }
    Trace play(const QList<Step>& steps, qint64 end)
    {
        scheduler.setClock([this] { return now.load(); });
        for (const Step& step : steps) {
            runTo(step.at);
            switch (step.act) {
            case Act::Edit:
                box = QLatin1String(step.text);
                scheduler.intervalEdited();
                break;
            case Act::Ok:
                scheduler.resetCount();
                scheduler.setRunning(step.on);
                break;
            case Act::PersonCheck:
                waitFor(step.ms);
                break;
            case Act::Look:
                trace.counts << scheduler.tickCount();
                break;
            }
            // What a due tick found inside the act owes: run at once from the event loop.
            while (scheduler.wakeAt() >= 0 && scheduler.wakeAt() <= now) {
                ++wakeUps;
                scheduler.wake();
            }
        }
        runTo(end);
        return trace;
    }
};

struct Timeline {
    const char* what;
    QList<Step> steps;
    const char* box = "1";
    qint64 checkMs = 2500;
    const char* userName = "jo@example.com";
};

QList<Step> turnedOnAtZero(QList<Step> steps)
{
    steps.prepend({0, Act::Ok});
    return steps;
}

const QList<Timeline>& timelines()
{
    using A = Act;
    // Checks every minute from 0 unless a row says otherwise; the first is due at 60000.
    static const QList<Timeline> rows = {
        {"left alone", turnedOnAtZero({{30000, A::Look}, {150000, A::Look}})},
        {"an edit just before the due second",
         turnedOnAtZero({{59999, A::Edit, "2"}, {60000, A::Look}})},
        {"an edit at the due second", turnedOnAtZero({{60000, A::Edit, "2"}, {61000, A::Look}})},
        {"an edit just after the due second",
         turnedOnAtZero({{60001, A::Edit, "2"}, {61500, A::Look}})},
        {"an edit under the count checks on the next tick",
         turnedOnAtZero({{45300, A::Edit, ".5"}, {45999, A::Look}, {46000, A::Look}})},
        {"an edit to nothing stops the count, and one back starts it",
         turnedOnAtZero(
             {{30500, A::Edit, ""}, {50000, A::Look}, {50500, A::Edit, "1"}, {51000, A::Look}})},
        {"an edit to a longer interval between checks",
         turnedOnAtZero({{70000, A::Edit, "60"}, {3000000, A::Look}})},
        {"an edit during a timed check counts once it is over",
         turnedOnAtZero({{61000, A::Edit, ".5"}, {64000, A::Look}})},
        {"an edit far beyond any interval counts on without end",
         turnedOnAtZero({{10000, A::Edit, "99999999999999999999"}, {200000, A::Look}})},
        {"Check Mail cleared just before the due second",
         turnedOnAtZero({{59999, A::Ok, "", false}, {90000, A::Look}})},
        {"Check Mail cleared at the due second",
         turnedOnAtZero({{60000, A::Ok, "", false}, {90000, A::Look}})},
        {"Check Mail cleared, then ticked again mid-second",
         turnedOnAtZero({{20000, A::Ok, "", false},
                         {70500, A::Ok, "", true},
                         {71499, A::Look},
                         {71500, A::Look}})},
        {"Ok with Check Mail ticked just after the due second",
         turnedOnAtZero({{60001, A::Ok}, {80000, A::Look}})},
        {"Ok during a timed check", turnedOnAtZero({{61000, A::Ok}, {70000, A::Look}})},
        {"the person's check over the due second loses it",
         turnedOnAtZero({{59500, A::PersonCheck, "", true, 1000}, {60500, A::Look}})},
        {"the person's check at the due second comes after the timed one",
         turnedOnAtZero({{60000, A::PersonCheck, "", true, 3000}, {65000, A::Look}})},
        {"the person's check just after the due second",
         turnedOnAtZero({{60001, A::PersonCheck, "", true, 10000}, {75000, A::Look}})},
        {"checks longer than a tick, every three seconds", turnedOnAtZero({{20000, A::Look}}),
         ".05", 2500},
        {"a check longer than the interval", turnedOnAtZero({{100000, A::Look}}), ".5", 45000},
        {"without an address the count starts over and nothing runs",
         turnedOnAtZero({{61000, A::Look}}), "1", 2500, "not-an-address"},
        {"an interval under a second checks on every tick", turnedOnAtZero({{10000, A::Look}}),
         ".001", 100},
        {"never turned on", {{5000, A::Edit, ".5"}, {90000, A::Look}}},
    };
    return rows;
}

} // namespace

TEST(CheckScheduler, SleepsBetweenDueTicksAndCountsAsTickByTick)
{
    for (const Timeline& row : timelines()) {
        SCOPED_TRACE(row.what);
        const qint64 end = 4 * 60 * 1000;
        const Trace expected = Reference(row.box, row.userName, row.checkMs).play(row.steps, end);
        Sleeper sleeper(row.box, row.userName, row.checkMs);
        const Trace slept = sleeper.play(row.steps, end);
        EXPECT_EQ(slept, expected);
        // The table, for a reader of the log: what ran when, tick by tick and asleep.
        std::cout << "| " << row.what << " | " << expected << " | " << slept << " | "
                  << sleeper.wakeUps << " |\n";
        // Woken for the due ticks, and for nothing between them: never more than once for each
        // check, for each of the person's acts and for the ticks of a box without an address.
        const qint64 dueTicks =
            row.userName[0] == 'n' ? end / 60000 : qint64(sleeper.trace.checks.size());
        EXPECT_LE(sleeper.wakeUps, dueTicks + row.steps.size()) << sleeper.trace;
    }
}

TEST(CheckScheduler, ALateWakeUpRunsTheDueCheckOnceAndCountsOnFromItsTick)
{
    // A coarse timer may wake the program up to a second late, and the person may act first. The
    // due check still runs once: when the program wakes, or right after the act (after the wait,
    // where the act was a check of the person's), and the counting goes on from the due tick. The
    // act and the check's wait may so swap places: each check is off by at most the lateness,
    // the check's own wait and the person's.
    for (const Timeline& row : timelines()) {
        SCOPED_TRACE(row.what);
        const qint64 end = 4 * 60 * 1000, lateMs = 400;
        const Trace onTime = Reference(row.box, row.userName, row.checkMs).play(row.steps, end);
        Sleeper sleeper(row.box, row.userName, row.checkMs, lateMs);
        const Trace late = sleeper.play(row.steps, end + lateMs);
        qint64 offBy = lateMs + row.checkMs;
        for (const Step& step : row.steps)
            offBy += step.ms;
        ASSERT_EQ(late.checks.size(), onTime.checks.size()) << late << " against " << onTime;
        for (qsizetype i = 0; i < late.checks.size(); ++i)
            EXPECT_LE(std::abs(late.checks[i] - onTime.checks[i]), offBy) << late;
        EXPECT_GE(late.checks.value(0), onTime.checks.value(0)) << "never before its tick";
    }
}

TEST(CheckScheduler, AsksToBeWokenOnlyAtTheDueTick)
{
    Sleeper s("10", "jo@example.com", 1000);
    s.scheduler.setClock([&s] { return s.now.load(); });
    EXPECT_EQ(s.scheduler.wakeAt(), -1) << "not running";
    s.scheduler.setRunning(true);
    EXPECT_EQ(s.scheduler.wakeAt(), 600000);
    s.now = 299500;
    EXPECT_EQ(s.scheduler.tickCount(), "299");
    EXPECT_EQ(s.scheduler.wakeAt(), 600000) << "reading the count moves nothing";
    s.box = "0";
    s.scheduler.intervalEdited();
    EXPECT_EQ(s.scheduler.wakeAt(), -1) << "no interval: nothing can fall due";
    s.now = 900000;
    s.box = "5";
    s.scheduler.intervalEdited();
    EXPECT_EQ(s.scheduler.tickCount(), "299") << "the count stood still";
    EXPECT_EQ(s.scheduler.wakeAt(), 900000 + 1000) << "five minutes are under the count";
    s.scheduler.setRunning(false);
    EXPECT_EQ(s.scheduler.wakeAt(), -1);
}
