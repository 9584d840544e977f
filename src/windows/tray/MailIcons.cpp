#include "windows/tray/MailIcons.h"

#include <QCoreApplication>
#include <QIconEngine>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>

namespace MailIcons
{

namespace
{

// Drawn on a 16-unit grid; lines fall on pixel centres at 16 px.
void paintEnvelope(QPainter& p, const QColor& paper, const QColor& ink)
{
    const QRectF body(0.5, 3.5, 15, 10);
    p.setPen(QPen(ink, 1, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(paper);
    p.drawRect(body);
    QPainterPath flap;
    flap.moveTo(0.5, 3.5);
    flap.lineTo(8, 9.5);
    flap.lineTo(15.5, 3.5);
    p.setBrush(Qt::NoBrush);
    p.drawPath(flap);
}

void paintStar(QPainter& p)
{
    // A five-pointed star in the top right corner.
    QPainterPath star;
    const QPointF centre(11.5, 4.5);
    for (int i = 0; i < 10; ++i) {
        const double radius = (i % 2 == 0) ? 4.5 : 2.0;
        const double angle = -M_PI / 2 + i * M_PI / 5;
        const QPointF point = centre + QPointF(radius * std::cos(angle), radius * std::sin(angle));
        if (i == 0)
            star.moveTo(point);
        else
            star.lineTo(point);
    }
    star.closeSubpath();
    p.setPen(QPen(QColor(0x8a, 0x5a, 0x00), 0.75));
    p.setBrush(QColor(0xff, 0xc8, 0x1e));
    p.drawPath(star);
}

void paintCross(QPainter& p)
{
    const QRectF disc(8.5, 7.5, 7, 7);
    p.setPen(QPen(QColor(0x80, 0x10, 0x10), 0.75));
    p.setBrush(QColor(0xd8, 0x22, 0x22));
    p.drawEllipse(disc);
    p.setPen(QPen(Qt::white, 1.25, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(10.5, 9.5), QPointF(13.5, 12.5));
    p.drawLine(QPointF(13.5, 9.5), QPointF(10.5, 12.5));
}

// The pictures at the sizes painted, handed out as they are. Qt's own engine would put every
// picture it hands out in its pixmap cache, whose upkeep wakes the idle program 30 s after each
// time the tray draws the icon; these need no cache, being painted already.
class PaintedEngine final : public QIconEngine
{
public:
    explicit PaintedEngine(QList<QPixmap> pixmaps) : m_pixmaps(std::move(pixmaps)) {}

    QIconEngine* clone() const override { return new PaintedEngine(m_pixmaps); }
    QString key() const override { return QStringLiteral("OstrelPainted"); }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        QList<QSize> sizes;
        for (const QPixmap& pixmap : m_pixmaps)
            sizes.append(pixmap.size());
        return sizes;
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        return fitted(bestFor(size).size(), size);
    }

    // Scaled down where no painted size matches; never up, as Qt's own engine does.
    QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        const QPixmap& best = bestFor(size);
        const QSize fit = fitted(best.size(), size);
        if (fit == best.size())
            return best;
        return best.scaled(fit, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QPixmap picture = pixmap(rect.size() * ratio, mode, state);
        picture.setDevicePixelRatio(ratio);
        painter->drawPixmap(rect, picture);
    }

private:
    static QSize fitted(const QSize& painted, const QSize& asked)
    {
        return painted.width() > asked.width() || painted.height() > asked.height()
                   ? painted.scaled(asked, Qt::KeepAspectRatio)
                   : painted;
    }

    // The smallest painted size that covers the one asked for, or else the largest.
    const QPixmap& bestFor(const QSize& size) const
    {
        for (const QPixmap& pixmap : m_pixmaps)
            if (pixmap.width() >= size.width() && pixmap.height() >= size.height())
                return pixmap;
        return m_pixmaps.last();
    }

    QList<QPixmap> m_pixmaps; // by size, smallest first
};

} // namespace

QPixmap pixmap(TrayPicture picture, int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing, size > 16);
    p.scale(size / 16.0, size / 16.0);
    switch (picture) {
    case TrayPicture::NoNewMail:
        paintEnvelope(p, QColor(0xf4, 0xf4, 0xf0), QColor(0x40, 0x48, 0x58));
        break;
    case TrayPicture::NewMail:
        paintEnvelope(p, QColor(0xff, 0xff, 0xff), QColor(0x10, 0x38, 0x90));
        paintStar(p);
        break;
    case TrayPicture::CheckFailed:
        paintEnvelope(p, QColor(0xd8, 0xd8, 0xd8), QColor(0x70, 0x70, 0x70));
        paintCross(p);
        break;
    }
    return pixmap;
}

QIcon icon(TrayPicture picture)
{
    // Painted once per run: a new icon at every check would give the tray a new picture to
    // render, and Qt's pixmap cache a new entry to keep, each time.
    static std::array<QIcon, 3> painted;
    QIcon& icon = painted[size_t(picture)];
    if (icon.isNull()) {
        if (std::all_of(painted.begin(), painted.end(), [](const QIcon& i) { return i.isNull(); }))
            qAddPostRoutine([] { painted.fill(QIcon()); }); // no pixmap outlives the application
        QList<QPixmap> sizes;
        for (int size : {16, 22, 24, 32, 48, 64, 128})
            sizes.append(pixmap(picture, size));
        icon = QIcon(new PaintedEngine(std::move(sizes)));
    }
    return icon;
}

} // namespace MailIcons
