#include "core/check/BusyWait.h"
#include "core/check/CheckScheduler.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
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
