#pragma once

#include <QCoreApplication>
#include <QTest>

#include <memory>

// Runs the event loop until an event posted now has been handled, and with it everything posted
// before it (a queued call, a deferred delete, a task handed to the loop): something that would
// have come from the event loop has come by then. False when the event was not handled within
// 30 s.
inline bool postedEventsHaveRun()
{
    const auto handled = std::make_shared<bool>(false);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [handled] { *handled = true; }, Qt::QueuedConnection);
    return QTest::qWaitFor([&handled] { return *handled; }, 30000);
}
