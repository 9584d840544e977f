#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

// Runs slow work (a fetch and its parse) on a worker thread while the calling thread keeps
// serving its event loop: it repaints and answers the desktop and the tray host at once. The
// person's input is not the core's business: an observer told of each wait's start and end
// holds it, and tasks deferred with afterWait() run once the wait is over and its caller has
// acted on the result, in order.
// The program has one, built on the window thread by its owner and handed to what waits and
// what defers. Destroying it forgets the tasks not yet run, the observer and a hand-on already
// posted, for their owner is going away.
class BusyWait final
{
    Q_DISABLE_COPY_MOVE(BusyWait)

public:
    BusyWait() = default;

    // Returns when work has run. Without an application, or off the main thread, work runs here.
    // The tasks deferred during the wait run from the event loop, after the caller is done with
    // what the work brought: as if the program had been busy all along. So nothing they open (a
    // modal box, a dialog) holds the caller back, and no timer that called it is held either.
    void run(const std::function<void()>& work);

    // True while a wait is in progress.
    bool busy() const;

    // Runs task once the current wait has ended and its caller is done, after the tasks deferred
    // before it; at once when nothing waits. A task with a key already queued under that key is
    // dropped: a choice made twice during one wait acts once.
    void afterWait(std::function<void()> task, const QString& key = QString());

    // Told true when a wait starts and false when its deferred tasks are about to run.
    void setObserver(std::function<void(bool busy)> observer);
    // Told true when a wait's work starts and false as soon as it is done, before its caller
    // acts on the result: the span in which busy() is true.
    void setWaitObserver(std::function<void(bool waiting)> observer);

private:
    struct Deferred {
        std::function<void()> task;
        QString key;
    };

    void handOn();

    int m_depth = 0;
    // From a wait's start until its deferred tasks are handed on: input and choices made in
    // between wait their turn, also in the moment after the work is done and its result is used.
    bool m_holding = false;
    bool m_handOnPosted = false;
    QList<Deferred> m_deferred;
    std::function<void(bool)> m_observer;
    std::function<void(bool)> m_waitObserver;
    // The posted hand-on is delivered here, and so is dropped with this object.
    QObject m_handOnReceiver;
};
