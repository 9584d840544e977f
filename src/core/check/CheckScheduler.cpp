#include "core/check/CheckScheduler.h"

#include "core/check/BusyWait.h"
#include "core/text/TextReading.h"

#include <QDeadlineTimer>

#include <algorithm>
#include <cmath>

namespace
{
// Beyond a QTimer's reach the scheduler wakes once a day, finds nothing due and sleeps again.
constexpr qint64 kLongestSleepMs = 24LL * 60 * 60 * 1000;

qint64 monotonicMs()
{
    return QDeadlineTimer::current().deadline();
}
} // namespace

CheckScheduler::CheckScheduler(BusyWait& wait, const QString& userName,
                               std::function<QString()> intervalText,
                               std::function<void()> runCheck)
    : m_wait(wait), m_userName(userName), m_intervalText(std::move(intervalText)),
      m_runCheck(std::move(runCheck)), m_clock(monotonicMs)
{
    m_timer.setObjectName(QStringLiteral("Timer1"));
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { wake(); });
    m_wait.setWaitObserver([this](bool waiting) { onWaiting(waiting); });
}

CheckScheduler::~CheckScheduler()
{
    m_wait.setWaitObserver({});
}

void CheckScheduler::setRunning(bool running)
{
    catchUp(false);
    m_running = running;
    m_startedAt = m_clock();
    m_ticksFallen = 0;
    m_minutes = TextReading::numberPrefix(m_intervalText());
    armTimer();
    if (m_runningObserver)
        m_runningObserver(running);
}

QString CheckScheduler::tickCount()
{
    catchUp(false);
    armTimer();
    return QString::number(m_count);
}

void CheckScheduler::resetCount()
{
    catchUp(false);
    m_count = 0;
    armTimer();
}

void CheckScheduler::intervalEdited()
{
    catchUp(false);
    m_minutes = TextReading::numberPrefix(m_intervalText());
    armTimer();
}

void CheckScheduler::tick()
{
    catchUp(false);
    m_minutes = TextReading::numberPrefix(m_intervalText());
    // A tick that falls while a check is in flight is lost, as if the program had been busy.
    if (!m_wait.busy() && m_minutes > 0) {
        ++m_count;
        if (std::trunc(m_minutes * 60) <= double(m_count)) {
            m_count = 0;
            m_checkOwed = true;
            runDueCheck();
        }
    }
    armTimer();
}

void CheckScheduler::wake()
{
    // The wait's end counts what fell meanwhile and sets the next wake-up.
    if (m_wait.busy())
        return;
    catchUp(!runDueCheck());
    m_minutes = TextReading::numberPrefix(m_intervalText());
    armTimer();
}

void CheckScheduler::catchUp(bool mayCheck)
{
    if (!m_running)
        return;
    // Each turn counts the ticks before the due one, or all that fell if it has not come; a check
    // that runs ends its turn, and the ticks of its wait are gone when it returns.
    for (qint64 fallen = ticksSinceStart(); m_running && m_ticksFallen < fallen;
         fallen = ticksSinceStart()) {
        if (m_wait.busy() || m_minutes <= 0) {
            m_ticksFallen = fallen; // lost, or the count stands still
            break;
        }
        const qint64 pending = fallen - m_ticksFallen;
        // The count reaches the limit on the tick after these; at once where an edit of the box
        // brought the limit to or below the count.
        const double beforeDue = std::max(0.0, std::trunc(m_minutes * 60) - double(m_count) - 1);
        if (double(pending) <= beforeDue) {
            m_count += pending;
            m_ticksFallen = fallen;
            break;
        }
        const auto counted = qint64(beforeDue);
        m_count = 0;
        m_ticksFallen += counted + 1;
        m_checkOwed = true;
        if (!mayCheck)
            continue;
        runDueCheck();
        // One check per wake: what fell after its due tick counts on, toward the next.
        mayCheck = false;
    }
}

bool CheckScheduler::runDueCheck()
{
    if (!m_checkOwed || m_wait.busy())
        return false;
    m_checkOwed = false;
    if (m_userName.contains(QLatin1Char('@')))
        m_runCheck();
    return true;
}

void CheckScheduler::armTimer()
{
    m_wakeAt = -1;
    // A check owed by a tick that fell before the person turned checks off still runs.
    if (m_wait.busy() || (!m_running && !m_checkOwed)) {
        m_timer.stop();
        return;
    }
    const qint64 now = m_clock();
    if (m_checkOwed) {
        m_wakeAt = now;
    } else if (m_minutes > 0) {
        const double toDue =
            std::max(1.0, std::trunc(m_minutes * 60) - double(m_count)) * double(kTickMs);
        const double dueAt = double(m_startedAt) + double(m_ticksFallen) * double(kTickMs) + toDue;
        m_wakeAt = qint64(std::min(dueAt, double(now + kLongestSleepMs)));
    } else {
        m_timer.stop();
        return;
    }
    const qint64 sleepMs = std::max<qint64>(0, m_wakeAt - now);
    // Coarse where a second's slack is small beside the sleep: the system may wake the program
    // together with others. A wake-up that comes early finds the tick not fallen and sleeps the
    // rest precisely.
    m_timer.setTimerType(sleepMs > 2 * kTickMs ? Qt::CoarseTimer : Qt::PreciseTimer);
    m_timer.start(int(sleepMs));
}

qint64 CheckScheduler::ticksSinceStart() const
{
    return std::max<qint64>(0, (m_clock() - m_startedAt) / kTickMs);
}

void CheckScheduler::onWaiting(bool waiting)
{
    if (waiting) {
        // What fell before the wait counts; a due tick among them runs its check after it.
        catchUp(false);
        m_timer.stop();
        m_wakeAt = -1;
        return;
    }
    // Ticks that fell during the wait are lost.
    if (m_running)
        m_ticksFallen = ticksSinceStart();
    armTimer();
}
