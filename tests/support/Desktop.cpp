/*
 * Drives and inspects the X desktop by running command-line tools and parsing what they print. The
 * window queries go through xdotool(), so a failed run reaches them as an empty list.
 */
#include "support/Desktop.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

namespace Desktop
{

QStringList xdotool(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    // False also when the program could not be started, so a missing tool looks like a failed one.
    if (!process.waitForFinished(10000) || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

QStringList visibleWindowsOf(qint64 pid)
{
    return xdotool({"search", "--all", "--onlyvisible", "--pid", QString::number(pid), ""});
}

QRect windowGeometry(const QString& window)
{
    const QStringList lines = xdotool({"getwindowgeometry", "--shell", window});
    // Moving keeps the size and setting the size keeps the corner, so the lines may come in either
    // order. With no lines the rectangle stays null.
    QRect rect;
    for (const QString& line : lines) {
        const auto value = line.section('=', 1).toInt();
        if (line.startsWith("X="))
            rect.moveLeft(value);
        else if (line.startsWith("Y="))
            rect.moveTop(value);
        else if (line.startsWith("WIDTH="))
            rect.setWidth(value);
        else if (line.startsWith("HEIGHT="))
            rect.setHeight(value);
    }
    return rect;
}

QString windowName(const QString& window)
{
    const QStringList lines = xdotool({"getwindowname", window});
    return lines.isEmpty() ? QString() : lines.first();
}

bool waitFor(const std::function<bool()>& condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // Checked before the deadline, so a condition that already holds passes even with a timeout of
    // 0.
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(50);
    }
    return true;
}

QString screenshot(const QString& name)
{
    const QString dir = QCoreApplication::applicationDirPath() + "/../test-screenshots";
    QDir().mkpath(dir);
    const QString path = QDir(dir).absoluteFilePath(name + ".png");
    QProcess::execute(QStringLiteral("import"), {"-window", "root", path});
    return path;
}

} // namespace Desktop
