#pragma once

#include <QList>
#include <QPointF>
#include <QtGlobal>

// Where the new-mail popup puts its notice and itself, in twips. Kept apart from the window so
// that each case can be worked out without one.
namespace PopupGeometry
{

constexpr double PictureWidth = 2490; // the notice box, its border included
constexpr double PictureHeight = 2000;
constexpr double FormWidth = 2500;
constexpr double TextTop = 440;
constexpr double Margin = 100; // kept from the work area's right and bottom edges

// Where a click opens the inbox, in the notice box's twips, edges included.
struct TextRect {
    qint32 left = 0;
    qint32 top = 0;
    qint32 right = 0;
    qint32 bottom = 0;
    bool operator==(const TextRect&) const = default;
};

struct NoticeLayout {
    TextRect rect;     // rounded, an exact half to even
    QPointF drawPoint; // the text's top-left corner, not rounded
};

// The notice centred across the box, from its measured width and height.
NoticeLayout layoutNotice(double textWidth, double textHeight);

// The window's left edge, from the work area's right edge in pixels.
double formLeft(int workAreaRight, double twipsPerPixelX);
// The window's top at a height: its bottom edge stays put while the height changes.
double formTop(int workAreaBottom, double twipsPerPixelY, double height);

QList<int> slideUpHeights();   // 0, 200, ..., 2000
QList<int> slideDownHeights(); // 2010, 1810, ..., 10

// A pointer coordinate as the popup keeps it: rounded half to even, held within 16 bits.
qint16 keptCoordinate(double twips);

bool opensInbox(const TextRect& rect, qint16 x, qint16 y);

} // namespace PopupGeometry
