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

NoticeLayout layoutNotice(double textWidth, double textHeight)
{
    const double left = (PictureWidth - textWidth) / 2;
    NoticeLayout layout;
    layout.rect.left = rounded(left);
    layout.rect.top = static_cast<qint32>(TextTop);
    layout.rect.right = rounded(left + textWidth);
    layout.rect.bottom = rounded(textHeight + TextTop);
    layout.drawPoint = QPointF(left, TextTop);
    return layout;
}

double formLeft(int workAreaRight, double twipsPerPixelX)
{
    return twipsPerPixelX * workAreaRight - (FormWidth + Margin);
}

double formTop(int workAreaBottom, double twipsPerPixelY, double height)
{
    return twipsPerPixelY * workAreaBottom - height - Margin;
}

QList<int> slideUpHeights()
{
    QList<int> heights;
    for (int h = 0; h <= 2010; h += 200)
        heights.append(h);
    return heights;
}

QList<int> slideDownHeights()
{
    QList<int> heights;
    for (int h = 2010; h >= 0; h -= 200)
        heights.append(h);
    return heights;
}

qint16 keptCoordinate(double twips)
{
    constexpr double lowest = std::numeric_limits<qint16>::min();
    constexpr double highest = std::numeric_limits<qint16>::max();
    return static_cast<qint16>(std::clamp(TextReading::roundHalfEven(twips), lowest, highest));
}

bool opensInbox(const TextRect& rect, qint16 x, qint16 y)
{
    return rect.left <= x && x <= rect.right && rect.top <= y && y <= rect.bottom;
}

} // namespace PopupGeometry
