#pragma once

#include <QString>
#include <QTimer>

#include <functional>

class BusyWait;

// Makes timed checks fall due. While running, a tick falls every second; each tick counts while
// the interval (in minutes, the number the interval box's text starts with) is above zero, and
// when the count reaches the interval in seconds it starts over and, if the stored address holds
// an "@", a check runs. Ticks that fall while a check waits for its server are not made up.
//
// No timer fires for each tick: the program sleeps until the due one. The ticks that fell
// meanwhile are counted when it wakes, or as soon as something they depend on changes (the box's
// text, a wait's start or end, a reset), with what they saw; counted so, they come out as they
// would one by one.
class CheckScheduler final
{
    Q_DISABLE_COPY_MOVE(CheckScheduler)

public:
    static constexpr qint64 kTickMs = 1000;
    // Milliseconds on a monotonic clock.
    using Clock = std::function<qint64()>;

    // userName is the shared state's stored address, read at each due check. Ticks that fall
    // while wait is busy (a check waits for its server) are lost.
    CheckScheduler(BusyWait& wait, const QString& userName, std::function<QString()> intervalText,
                   std::function<void()> runCheck);
    ~CheckScheduler();

    // Running starts the seconds over from now, as a timer's start does; the count stays.
    void setRunning(bool running);
    bool isRunning() const { return m_running; }
    // Told each time timed checks are turned on or off (the load step, Ok).
    void setRunningObserver(std::function<void(bool running)> observer)
    {
        m_runningObserver = std::move(observer);
    }

    // The count as decimal text, "0" after a reset or a due check.
    QString tickCount();
    void resetCount();

    // The interval box's text has changed: it counts from the next tick on.
    void intervalEdited();

    // One tick falls now, besides the clock's. Tests that count ticks by hand call it.
    void tick();

    // Counts what has fallen by now and runs a check that is due; the scheduler's timer calls it
    // at wakeAt(), and a test that moves its own clock calls it too.
    void wake();
    // When, on the clock, the next tick that can matter falls; -1 while none can.
    qint64 wakeAt() const { return m_wakeAt; }
    // For tests: the clock the seconds follow. Set it before the scheduler first runs.
    void setClock(Clock clock) { m_clock = std::move(clock); }

private:
    // Lets the ticks fall that the clock says have fallen since the last were counted. The due one
    // among them runs its check only where mayCheck; elsewhere (inside a handler of the person's
    // edit, as a wait starts) the check is owed, and runs from the event loop once nothing waits.
    void catchUp(bool mayCheck);
    // Runs the check a due tick owes, if any; true if one was owed.
    bool runDueCheck();
    void armTimer();
    qint64 ticksSinceStart() const;
    void onWaiting(bool waiting);

    BusyWait& m_wait;
    const QString& m_userName;
    std::function<QString()> m_intervalText;
    std::function<void()> m_runCheck;
    std::function<void(bool)> m_runningObserver;
    Clock m_clock;
    QTimer m_timer;
    bool m_running = false;
    bool m_checkOwed = false;
    // Ticks fall at m_startedAt + k seconds; the first m_ticksFallen of them are counted.
    qint64 m_startedAt = 0;
    qint64 m_ticksFallen = 0;
    qint64 m_wakeAt = -1;
    qint64 m_count = 0;
    // The interval the ticks since the box last changed have seen.
    double m_minutes = 0;
};
