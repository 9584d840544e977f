#include "core/check/BusyWait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QList>
#include <QThread>

#include <atomic>
#include <thread>

namespace
{

int g_depth = 0;
bool g_draining = false;
QList<std::function<void()>> g_deferred;
std::function<void(bool)> g_observer;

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

    if (g_depth++ == 0 && g_observer)
        g_observer(true);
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
    if (--g_depth > 0)
        return;
    if (g_observer)
        g_observer(false);
    // A task may start a wait of its own; what that wait defers joins the queue, and the
    // first drain goes on with it in order.
    if (g_draining)
        return;
    g_draining = true;
    while (!g_deferred.isEmpty())
        g_deferred.takeFirst()();
    g_draining = false;
}

bool busy()
{
    return g_depth > 0;
}

void afterWait(std::function<void()> task)
{
    if (g_depth > 0 || g_draining)
        g_deferred.append(std::move(task));
    else
        task();
}

void setObserver(std::function<void(bool busy)> observer)
{
    g_observer = std::move(observer);
}

} // namespace BusyWait
