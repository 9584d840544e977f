#include "core/check/BusyWait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include <thread>
#include <utility>

void BusyWait::handOn()
{
    m_handOnPosted = false;
    if (m_depth > 0 || !m_holding)
        return; // a wait started meanwhile: its end hands on everything
    m_holding = false;
    if (m_observer)
        m_observer(false);
    // Taken as one batch: what a task starts (a dialog, another wait) no longer holds these
    // back beyond the task itself, and a later wait's tasks come with that wait's end.
    const QList<Deferred> batch = std::exchange(m_deferred, {});
    for (const Deferred& deferred : batch)
        deferred.task();
}

void BusyWait::run(const std::function<void()>& work)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) {
        work();
        return;
    }

    // Told while busy() is still false: what happened before the wait is not part of it.
    if (m_depth == 0 && m_waitObserver)
        m_waitObserver(true);
    if (m_depth++ == 0 && !m_holding) {
        m_holding = true;
        if (m_observer)
            m_observer(true);
    }
    {
        QEventLoop loop;
        std::thread worker([&] {
            work();
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
        loop.exec();
        // The loop also ends early when the application is told to quit: the worker uses what
        // this frame holds, so the wait goes on, plainly, until the work is done.
        worker.join();
    }
    if (--m_depth > 0)
        return;
    if (m_waitObserver)
        m_waitObserver(false);
    if (m_handOnPosted)
        return;
    // Posted, not run here: the caller first acts on the result, and a box a task opens then
    // runs its own loop outside the caller (a timer's tick stops while its handler is inside).
    m_handOnPosted = true;
    QMetaObject::invokeMethod(
        &m_handOnReceiver, [this] { handOn(); }, Qt::QueuedConnection);
}

bool BusyWait::busy() const
{
    return m_depth > 0;
}

void BusyWait::afterWait(std::function<void()> task, const QString& key)
{
    if (!m_holding) {
        task();
        return;
    }
    if (!key.isEmpty()) {
        for (const Deferred& deferred : std::as_const(m_deferred))
            if (deferred.key == key)
                return;
    }
    m_deferred.append({std::move(task), key});
}

void BusyWait::setObserver(std::function<void(bool busy)> observer)
{
    m_observer = std::move(observer);
}

void BusyWait::setWaitObserver(std::function<void(bool waiting)> observer)
{
    m_waitObserver = std::move(observer);
}
