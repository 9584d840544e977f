#include "core/check/CheckScheduler.h"

#include "core/check/BusyWait.h"
#include "core/text/TextReading.h"

#include <cmath>

CheckScheduler::CheckScheduler(BusyWait& wait, const QString& userName,
                               std::function<QString()> intervalText,
                               std::function<void()> runCheck)
    : m_wait(wait), m_userName(userName), m_intervalText(std::move(intervalText)),
      m_runCheck(std::move(runCheck))
{
    m_timer.setObjectName(QStringLiteral("Timer1"));
    m_timer.setInterval(kTickMs);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
}

void CheckScheduler::setRunning(bool running)
{
    if (running)
        m_timer.start();
    else
        m_timer.stop();
    if (m_runningObserver)
        m_runningObserver(running);
}

void CheckScheduler::tick()
{
    // A tick that falls while a check is in flight is lost, as if the program had been busy.
    if (m_wait.busy())
        return;
    const double minutes = TextReading::numberPrefix(m_intervalText());
    if (minutes <= 0)
        return;
    const qint64 count = m_tickCount.toLongLong() + 1;
    m_tickCount = QString::number(count);
    // The box is read again: an edit in between counts from here on.
    const double limit = std::trunc(TextReading::numberPrefix(m_intervalText()) * 60);
    if (limit > count)
        return;
    m_tickCount = QStringLiteral("0");
    if (m_userName.contains(QLatin1Char('@')))
        m_runCheck();
}
