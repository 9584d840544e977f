/*
 * Converts layout lengths to whole pixels, horizontally and vertically by separate densities. The
 * primary screen is asked again at each call, so nothing here is cached.
 */
#include "windows/toolkit/Twips.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace Twips
{

namespace
{
double dotsPerInch(bool horizontal)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return 96.0;
    const double dpi = horizontal ? screen->logicalDotsPerInchX() : screen->logicalDotsPerInchY();
    return dpi > 0 ? dpi : 96.0;
}
} // namespace

double perPixelX()
{
    return 1440.0 / dotsPerInch(true);
}

double perPixelY()
{
    return 1440.0 / dotsPerInch(false);
}

int toPixelsX(double twips)
{
    // Rounds to the nearest pixel: at 96 DPI, 500 twips / 15 = 33.3 gives 33.
    return static_cast<int>(std::lround(twips / perPixelX()));
}

int toPixelsY(double twips)
{
    return static_cast<int>(std::lround(twips / perPixelY()));
}

QPoint toPixels(double left, double top)
{
    return QPoint(toPixelsX(left), toPixelsY(top));
}

QSize toPixels(QSizeF twips)
{
    return QSize(toPixelsX(twips.width()), toPixelsY(twips.height()));
}

QRect toPixels(double left, double top, double width, double height)
{
    // Size is rounded apart from position, so equal widths stay equal in pixels wherever they
    // start.
    return QRect(toPixels(left, top), toPixels(QSizeF(width, height)));
}

} // namespace Twips
