#pragma once

#include <QString>
#include <QTimer>

#include <functional>

class BusyWait;

// Makes timed checks fall due. A one-second timer counts ticks while the interval (in minutes,
// read from the interval box's text at every tick) is above zero; when the count reaches the
// interval in seconds it starts over and, if the stored address holds an "@", a check runs.
// Ticks that fall while the program is busy are not made up.
class CheckScheduler final
{
    Q_DISABLE_COPY_MOVE(CheckScheduler)

public:
    static constexpr int kTickMs = 1000;

    // userName is the shared state's stored address, read at each due check. While wait is
    // busy (a check waits for its server), ticks are dropped.
    CheckScheduler(BusyWait& wait, const QString& userName, std::function<QString()> intervalText,
                   std::function<void()> runCheck);

    void setRunning(bool running);
    bool isRunning() const { return m_timer.isActive(); }
    // Told each time timed checks are turned on or off (the load step, Ok).
    void setRunningObserver(std::function<void(bool running)> observer)
    {
        m_runningObserver = std::move(observer);
    }

    // The count as decimal text, "0" after a reset or a due check.
    QString tickCount() const { return m_tickCount; }
    void resetCount() { m_tickCount = QStringLiteral("0"); }

    // One timer tick; the timer calls it, tests may too.
    void tick();

private:
    BusyWait& m_wait;
    const QString& m_userName;
    std::function<QString()> m_intervalText;
    std::function<void()> m_runCheck;
    std::function<void(bool)> m_runningObserver;
    QTimer m_timer;
    QString m_tickCount = QStringLiteral("0");
};
