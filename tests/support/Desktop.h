#pragma once

#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>

// The test desktop as a person would use it, through xdotool and ImageMagick.
namespace Desktop
{

// Runs xdotool and gives its output lines; empty when it failed.
QStringList xdotool(const QStringList& arguments);

// The visible X windows of a process, by the _NET_WM_PID that Qt sets.
QStringList visibleWindowsOf(qint64 pid);
QRect windowGeometry(const QString& window);
QString windowName(const QString& window);

// Waits up to `timeoutMs` for `condition`, running the event loop meanwhile.
bool waitFor(const std::function<bool()>& condition, int timeoutMs = 10000);

// A screenshot of the whole screen, kept under the build's test-screenshots folder.
QString screenshot(const QString& name);

} // namespace Desktop
