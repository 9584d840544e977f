#pragma once

#include <QList>
#include <QPointF>
#include <QRect>
#include <QtGlobal>

// Where the new-mail popup puts its notice and itself, in twips. Kept apart from the window so
// that each case can be worked out without one.
namespace PopupGeometry
{

constexpr double PictureWidth = 2490; // the notice box, its border included
constexpr double PictureHeight = 2000;
constexpr double FormWidth = 2500;
constexpr double TextTop = 440;
constexpr double Margin = 100; // kept from the work area's right edge and the panel's edge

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
NoticeLayout layoutNotice(double textWidth, double textHeight, double pictureWidth = PictureWidth);

// The notice box's width: the design's, or wider where the notice and the box's frame and
// padding (`chrome`) need more, so that no part of the notice is cut off. The window is as
// much wider as the box.
double pictureWidthFor(double textWidth, double chrome);
double formWidthFor(double pictureWidth);

// Where the popup stands on its screen, in pixels: beside the work area's right edge, at the
// edge where the panel is. Below a bottom panel (and when nothing is known) it rises from the
// work area's bottom; under a top panel it hangs from the work area's top and grows downward.
struct Anchor {
    int workAreaRight = 0;
    int workAreaBottom = 0;
    int workAreaTop = 0;
    bool fromTop = false;
    bool operator==(const Anchor&) const = default;
};

// The popup goes to the top when the work area leaves more room above it than below it on its
// screen, that is when the panel is at the top.
Anchor anchorFor(const QRect& screen, const QRect& workArea);

// The window's left edge, from the work area's right edge in pixels.
double formLeft(int workAreaRight, double twipsPerPixelX, double formWidth = FormWidth);
// The window's top at a height: its bottom edge stays put while the height changes.
double formTop(int workAreaBottom, double twipsPerPixelY, double height);
// The window's top at a height, at either edge: hanging from the top, the top stays put.
double formTop(const Anchor& anchor, double twipsPerPixelY, double height);

// A screen as the popup sees it: the whole of it, and what its panels leave free.
struct ScreenArea {
    QRect geometry;
    QRect workArea;
};

// The screen that holds the tray, by its index in `screens`: the one with the icon's centre
// when the host tells where the icon is; else one whose work area a panel cuts, the primary
// first; else the primary. -1 when there is no screen.
qsizetype trayScreen(const QList<ScreenArea>& screens, qsizetype primary, const QRect& icon);

QList<int> slideUpHeights();   // 0, 200, ..., 2000
QList<int> slideDownHeights(); // 2010, 1810, ..., 10

// A pointer coordinate as the popup keeps it: rounded half to even, held within 16 bits.
qint16 keptCoordinate(double twips);

bool opensInbox(const TextRect& rect, qint16 x, qint16 y);

} // namespace PopupGeometry
