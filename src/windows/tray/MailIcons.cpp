#include "windows/tray/MailIcons.h"

#include <QCoreApplication>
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
        for (int size : {16, 22, 24, 32, 48, 64, 128})
            icon.addPixmap(pixmap(picture, size));
    }
    return icon;
}

} // namespace MailIcons
