#include "core/check/BusyWait.h"
#include "core/check/CheckScheduler.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

// The scheduler needs no window: this binary links the core alone and runs without a display.
namespace
{

struct Schedule {
    QString userName = QStringLiteral("jo@example.com");
    QString box = QStringLiteral("1");
    int checks = 0;
    BusyWait wait;
    CheckScheduler scheduler{wait, userName, [this] { return box; },
                             [this] {
                                 ++checks;
                             }};

    void tick(int times)
    {
        for (int i = 0; i < times; ++i)
            scheduler.tick();
    }
};

} // namespace

TEST(CheckScheduler, CountsTicksToTheIntervalInSecondsThenChecks)
{
    const struct {
        const char* box;
        int ticksToCheck; // 0: the count never moves
    } cases[] = {
        {"1", 60}, {".5", 30}, {"1a", 60}, {"2.999", 179}, {" 1", 60},
        {"0", 0},  {"", 0},    {"a1", 0},  {"-3", 0},
    };
    for (const auto& c : cases) {
        Schedule s;
        s.box = QLatin1String(c.box);
        if (c.ticksToCheck == 0) {
            s.tick(100);
            EXPECT_EQ(s.scheduler.tickCount(), "0") << c.box;
            EXPECT_EQ(s.checks, 0) << c.box;
            continue;
        }
        s.tick(c.ticksToCheck - 1);
        EXPECT_EQ(s.scheduler.tickCount(), QString::number(c.ticksToCheck - 1)) << c.box;
        EXPECT_EQ(s.checks, 0) << c.box;
        s.tick(1);
        EXPECT_EQ(s.scheduler.tickCount(), "0") << c.box;
        EXPECT_EQ(s.checks, 1) << c.box;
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
