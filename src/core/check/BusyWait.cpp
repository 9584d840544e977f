#include "core/check/BusyWait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QList>
#include <QThread>

#include <atomic>
#include <thread>
#include <utility>

namespace
{

struct Deferred {
    std::function<void()> task;
    QString key;
};

int g_depth = 0;
// From a wait's start until its deferred tasks are handed on: input and choices made in
// between wait their turn, also in the moment after the work is done and its result is used.
bool g_holding = false;
bool g_handOnPosted = false;
QList<Deferred> g_deferred;
std::function<void(bool)> g_observer;

void handOn()
{
    g_handOnPosted = false;
    if (g_depth > 0 || !g_holding)
        return; // a wait started meanwhile: its end hands on everything
    g_holding = false;
    if (g_observer)
        g_observer(false);
    // Taken as one batch: what a task starts (a dialog, another wait) no longer holds these
    // back beyond the task itself, and a later wait's tasks come with that wait's end.
    const QList<Deferred> batch = std::exchange(g_deferred, {});
    for (const Deferred& deferred : batch)
        deferred.task();
}

} // namespace

namespace BusyWait
{

void run(const std::function<void()>& work)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) {
        work();
        return;
    }

    if (g_depth++ == 0 && !g_holding) {
        g_holding = true;
        if (g_observer)
            g_observer(true);
    }
    {
        QEventLoop loop;
        std::atomic<bool> done = false;
        std::thread worker([&] {
            work();
            done = true;
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
        loop.exec();
        // The loop also ends early when the application is told to quit: the worker uses what
        // this frame holds, so the wait goes on, plainly, until the work is done.
        worker.join();
    }
    if (--g_depth > 0 || g_handOnPosted)
        return;
    // Posted, not run here: the caller first acts on the result, and a box a task opens then
    // runs its own loop outside the caller (a timer's tick stops while its handler is inside).
    g_handOnPosted = true;
    QMetaObject::invokeMethod(app, &handOn, Qt::QueuedConnection);
}

bool busy()
{
    return g_depth > 0;
}

void afterWait(std::function<void()> task, const QString& key)
{
    if (!g_holding) {
        task();
        return;
    }
    if (!key.isEmpty()) {
        for (const Deferred& deferred : std::as_const(g_deferred))
            if (deferred.key == key)
                return;
    }
    g_deferred.append({std::move(task), key});
}

void setObserver(std::function<void(bool busy)> observer)
{
    g_observer = std::move(observer);
}

void dropDeferred()
{
    g_deferred.clear();
    if (g_depth == 0)
        g_holding = false;
}

} // namespace BusyWait
