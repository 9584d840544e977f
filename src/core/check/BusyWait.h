#pragma once

#include <functional>

// Runs slow work (a fetch and its parse) on a worker thread while the calling thread keeps
// serving its event loop: it repaints and answers the desktop and the tray host at once. The
// person's input is not the core's business: an observer told of each wait's start and end
// holds it, and tasks deferred with afterWait() run once the wait is over, in order.
namespace BusyWait
{

// Returns when work has run. Without an application, or off the main thread, work runs here.
void run(const std::function<void()>& work);

// True while a wait is in progress.
bool busy();

// Runs task once the current wait has ended, after the tasks deferred before it; at once when
// nothing waits.
void afterWait(std::function<void()> task);

// Told true when a wait starts and false when it ends, before the deferred tasks run.
void setObserver(std::function<void(bool busy)> observer);

} // namespace BusyWait
