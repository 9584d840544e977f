/*
 * Shrinks a window's font by one common factor, set by the tightest caption among its descendants.
 * Each caption is measured in the window's own font, because that is the font then scaled and set
 * on the window.
 */
#include "windows/toolkit/CaptionFit.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetricsF>
#include <QLabel>
#include <QStyle>
#include <QWidget>

#include <algorithm>

namespace
{

constexpr double kSmallestPointSize = 7.0;

// How much of the caption's width the control has room for (1 or more: it fits).
double roomFor(const QWidget* control, const QFont& font)
{
    QString caption;
    double chrome = 0;
    if (const auto* label = qobject_cast<const QLabel*>(control)) {
        caption = label->text();
    } else if (const auto* box = qobject_cast<const QCheckBox*>(control)) {
        caption = box->text();
        const QStyle* style = box->style();
        chrome = style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, box) +
                 style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, box) + 2;
    } else if (const auto* button = qobject_cast<const QAbstractButton*>(control)) {
        // Check boxes are abstract buttons too, so they are tested earlier to have their indicator
        // counted.
        caption = button->text();
        chrome = 8;
    }
    caption.remove(QLatin1Char('&'));
    // Visibility is asked relative to the window, so this also works before the window is shown.
    if (caption.isEmpty() || !control->isVisibleTo(control->window()))
        return 1.0;
    const double needed = QFontMetricsF(font).horizontalAdvance(caption);
    // A 90-pixel button whose caption needs 100 gives (90 - 8) / 100 = 0.82, turning 10 points
    // into 8.2.
    return needed > 0 ? (control->width() - chrome) / needed : 1.0;
}

} // namespace

void fitFontToCaptions(QWidget* window)
{
    QFont font = window->font();
    double scale = 1.0;
    for (const QWidget* control : window->findChildren<QWidget*>())
        scale = std::min(scale, roomFor(control, font));
    if (scale >= 1.0)
        return;
    font.setPointSizeF(std::max(kSmallestPointSize, font.pointSizeF() * scale));
    window->setFont(font);
}
