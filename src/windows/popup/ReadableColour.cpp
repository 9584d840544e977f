#include "windows/popup/ReadableColour.h"

#include <QColor>
#include <QPalette>

#include <algorithm>
#include <cmath>

namespace ReadableColour
{

namespace
{
// Text on a background needs at least this contrast to be read (the usual guideline for
// body text).
constexpr double kReadableContrast = 4.5;
} // namespace

double contrast(const QColor& a, const QColor& b)
{
    const auto luminance = [](const QColor& colour) {
        const auto channel = [](double c) {
            return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
               0.0722 * channel(colour.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readableOn(const QColor& background, const QColor& preferred, const QPalette& palette)
{
    for (const QColor& colour : {preferred, palette.color(QPalette::Link)}) {
        if (contrast(colour, background) >= kReadableContrast)
            return colour;
    }
    // The palette's own text colours are chosen to read on its backgrounds.
    const QColor text = palette.color(QPalette::ButtonText);
    return contrast(text, background) >= contrast(palette.color(QPalette::WindowText), background)
               ? text
               : palette.color(QPalette::WindowText);
}

} // namespace ReadableColour
