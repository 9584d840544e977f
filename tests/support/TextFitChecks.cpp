/*
 * Switches the application font for a scope and checks a window's layout under whatever font is in
 * force. The check walks all descendants of the window, skips those without visible text, and
 * tests the rest for fit, clipping and overlap. Its failures are non-fatal, so one run reports
 * every bad control.
 */
#include "support/TextFitChecks.h"

#include "windows/toolkit/TextFit.h"

#include <QApplication>
#include <QWidget>
#include <gtest/gtest.h>

DesktopFont::DesktopFont(const QFont& font) : m_before(QApplication::font())
{
    QApplication::setFont(font);
}

DesktopFont::~DesktopFont()
{
    QApplication::setFont(m_before);
}

QList<NamedFont> desktopFonts()
{
    // The application font at the time of the call, so a living DesktopFont changes this entry.
    return {{"default", QApplication::font()},
            {"gnome", QFont("Cantarell", 11)},
            {"xfce", QFont("Sans", 10)},
            {"gnome-large-text", QFont("Cantarell", 13.75)}};
}

namespace
{

bool showsText(const QWidget* control, const QWidget* window)
{
    // Visibility is judged relative to the window, which need not be shown itself; controls on a
    // hidden page are left out.
    return control->isVisibleTo(window) && !TextFit::neededSize(control).isEmpty();
}

QRect inWindow(const QWidget* control, const QWidget* window)
{
    return QRect(control->mapTo(window, QPoint(0, 0)), control->size());
}

} // namespace

void expectEveryTextShowsWhole(const QWidget* window, const QString& what)
{
    const QList<QWidget*> controls = window->findChildren<QWidget*>();
    for (const QWidget* control : controls) {
        if (!showsText(control, window))
            continue;
        const QString where = what + QStringLiteral(": ") + control->objectName();
        EXPECT_TRUE(TextFit::fits(control)) << qPrintable(where);
        // Nothing of it is hidden by the frame, page or tab strip around it, nor the window's
        // edge.
        QRect visible = inWindow(control, window) & window->rect();
        // Each container cuts the rectangle down further: a control 100 wide at x 250 in a
        // container ending at 300 keeps 50, and the comparison below fails.
        for (const QWidget* up = control->parentWidget(); up && up != window;
             up = up->parentWidget())
            visible &= inWindow(up, window);
        EXPECT_EQ(visible, inWindow(control, window)) << qPrintable(where);
        // Nor does it lie over another control of its frame.
        for (const QWidget* other : controls) {
            // Siblings share a coordinate system, so their geometries compare directly. An
            // overlapping pair is reported twice, once from each side.
            if (other != control && other->parentWidget() == control->parentWidget() &&
                showsText(other, window)) {
                EXPECT_FALSE(other->geometry().intersects(control->geometry()))
                    << qPrintable(where) << " and " << qPrintable(other->objectName());
            }
        }
    }
}
