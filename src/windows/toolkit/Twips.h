#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// The windows are laid out in twips (1440 to the inch); the screen converts them to pixels.
namespace Twips
{

// Twips per pixel of the primary screen: 1440 / its logical dots per inch (15 at 96 DPI).
double perPixelX();
double perPixelY();

int toPixelsX(double twips);
int toPixelsY(double twips);
QPoint toPixels(double left, double top);
QSize toPixels(QSizeF twips);
QRect toPixels(double left, double top, double width, double height);

} // namespace Twips
