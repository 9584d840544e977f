/*
 * Works out where the popup and its notice go, keeping no state between calls. Screen rectangles
 * come in as pixels and are scaled by twips per pixel, while margins, form sizes and slide heights
 * are in twips. MsgForm picks a screen with trayScreen, makes an anchor from it, and derives each
 * position of the slide from that anchor.
 */
#include "windows/popup/PopupGeometry.h"

#include "core/text/TextReading.h"

#include <algorithm>
#include <limits>

namespace PopupGeometry
{

namespace
{
qint32 rounded(double value)
{
    return static_cast<qint32>(TextReading::roundHalfEven(value));
}
} // namespace

NoticeLayout layoutNotice(double textWidth, double textHeight, double pictureWidth)
{
    const double left = (pictureWidth - textWidth) / 2;
    NoticeLayout layout;
    layout.rect.left = rounded(left);
    layout.rect.top = static_cast<qint32>(TextTop);
    layout.rect.right = rounded(left + textWidth);
    layout.rect.bottom = rounded(textHeight + TextTop);
    layout.drawPoint = QPointF(left, TextTop);
    return layout;
}

Anchor anchorFor(const QRect& screen, const QRect& workArea)
{
    Anchor anchor;
    // Not QRect::right(), which is one less: an area at 0 that is 1920 wide ends at 1920 here.
    anchor.workAreaRight = workArea.x() + workArea.width();
    anchor.workAreaBottom = workArea.y() + workArea.height();
    anchor.workAreaTop = workArea.y();
    const int roomAbove = workArea.y() - screen.y();
    const int roomBelow = (screen.y() + screen.height()) - anchor.workAreaBottom;
    // Equal room on both sides, as with no panel at all, counts as a panel at the bottom.
    anchor.fromTop = roomAbove > roomBelow;
    return anchor;
}

double pictureWidthFor(double textWidth, double chrome)
{
    return std::max(PictureWidth, textWidth + chrome);
}

double formWidthFor(double pictureWidth)
{
    return pictureWidth + (FormWidth - PictureWidth);
}

double formLeft(int workAreaRight, double twipsPerPixelX, double formWidth)
{
    return twipsPerPixelX * workAreaRight - (formWidth + Margin);
}

double formTop(int workAreaBottom, double twipsPerPixelY, double height)
{
    return twipsPerPixelY * workAreaBottom - height - Margin;
}

double formTop(const Anchor& anchor, double twipsPerPixelY, double height)
{
    if (anchor.fromTop)
        return twipsPerPixelY * anchor.workAreaTop + Margin;
    return formTop(anchor.workAreaBottom, twipsPerPixelY, height);
}

qsizetype trayScreen(const QList<ScreenArea>& screens, qsizetype primary, const QRect& icon)
{
    if (screens.isEmpty())
        return -1;
    if (primary < 0 || primary >= screens.size())
        primary = 0;
    // A null rectangle, meaning no known icon position, is not valid and falls through to the
    // panel search.
    if (icon.isValid()) {
        for (qsizetype i = 0; i < screens.size(); ++i)
            if (screens[i].geometry.contains(icon.center()))
                return i;
    }
    const auto cut = [&](qsizetype i) {
        return screens[i].workArea != screens[i].geometry;
    };
    if (cut(primary))
        return primary;
    for (qsizetype i = 0; i < screens.size(); ++i)
        if (cut(i))
            return i;
    return primary;
}

QList<int> slideUpHeights()
{
    QList<int> heights;
    // Gives 0, 200 and so on up to 2000; the next value, 2200, is past the limit.
    for (int h = 0; h <= 2010; h += 200)
        heights.append(h);
    return heights;
}

QList<int> slideDownHeights()
{
    QList<int> heights;
    // Gives 2010, 1810 and so on down to 10, so 0 is not among the steps.
    for (int h = 2010; h >= 0; h -= 200)
        heights.append(h);
    return heights;
}

qint16 keptCoordinate(double twips)
{
    constexpr double lowest = std::numeric_limits<qint16>::min();
    constexpr double highest = std::numeric_limits<qint16>::max();
    // Clamped before the cast, since converting an out-of-range double is undefined: 40000 becomes
    // 32767.
    return static_cast<qint16>(std::clamp(TextReading::roundHalfEven(twips), lowest, highest));
}

bool opensInbox(const TextRect& rect, qint16 x, qint16 y)
{
    return rect.left <= x && x <= rect.right && rect.top <= y && y <= rect.bottom;
}

} // namespace PopupGeometry
