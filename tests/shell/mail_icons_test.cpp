#include "windows/tray/MailIcons.h"

#include <QCoreApplication>
#include <QDir>
#include <QPainter>
#include <gtest/gtest.h>

// The three tray pictures differ from each other at every size and fill their square, and a
// contact sheet of them is kept for a person to look at.
TEST(MailIcons, ThreeDistinctPicturesAtEverySize)
{
    const TrayPicture pictures[] = {TrayPicture::NewMail, TrayPicture::NoNewMail,
                                    TrayPicture::CheckFailed};
    const int sizes[] = {16, 22, 32, 64};
    QImage sheet(3 * 70, 4 * 70, QImage::Format_ARGB32);
    sheet.fill(QColor(0x80, 0x80, 0x80));
    QPainter painter(&sheet);
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 3; ++column) {
            const QImage image = MailIcons::pixmap(pictures[column], sizes[row]).toImage();
            EXPECT_EQ(image.size(), QSize(sizes[row], sizes[row]));
            int opaque = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    opaque += qAlpha(image.pixel(x, y)) > 0;
            EXPECT_GT(opaque, image.width() * image.height() / 2);
            for (int other = 0; other < column; ++other)
                EXPECT_NE(image, MailIcons::pixmap(pictures[other], sizes[row]).toImage());
            painter.drawImage(column * 70 + 3, row * 70 + 3, image);
        }
    }
    const QString dir = QCoreApplication::applicationDirPath() + "/../test-screenshots";
    QDir().mkpath(dir);
    sheet.save(dir + "/tray-pictures.png");
}

// What a tray asks of the icon gets the painted pictures: a painted size as it is, another size
// scaled from the next larger, and a tray drawing on a HiDPI screen the picture for its pixels.
TEST(MailIcons, TheIconHandsOutThePaintedPictures)
{
    const QIcon icon = MailIcons::icon(TrayPicture::NewMail);
    EXPECT_EQ(
        icon.availableSizes(),
        (QList<QSize>{{16, 16}, {22, 22}, {24, 24}, {32, 32}, {48, 48}, {64, 64}, {128, 128}}));
    struct Case {
        int size;
        qreal ratio;
        int painted; // the size of the picture that should come
    };
    for (const Case& c : {Case{22, 1, 22}, Case{16, 1, 16}, Case{20, 1, 22}, Case{22, 2, 48},
                          Case{24, 2, 48}, Case{200, 1, 128}}) {
        SCOPED_TRACE(testing::Message() << c.size << " px at " << c.ratio);
        const int pixels = qMin(int(c.size * c.ratio), 128);
        QImage expected = MailIcons::pixmap(TrayPicture::NewMail, c.painted).toImage();
        if (c.painted != pixels)
            expected =
                expected.scaled(pixels, pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        const QPixmap handed = icon.pixmap(QSize(c.size, c.size), c.ratio);
        EXPECT_EQ(handed.size(), QSize(pixels, pixels));
        EXPECT_EQ(handed.toImage().convertToFormat(expected.format()), expected);

        // Drawn by the icon into a tray's window of that size (a larger one keeps the largest
        // picture, centred).
        QImage window(QSize(c.size, c.size) * c.ratio, QImage::Format_ARGB32_Premultiplied);
        window.setDevicePixelRatio(c.ratio);
        window.fill(Qt::transparent);
        QPainter painter(&window);
        icon.paint(&painter, QRect(0, 0, c.size, c.size));
        painter.end();
        const QRect drawn(QPoint((window.width() - pixels) / 2, (window.height() - pixels) / 2),
                          QSize(pixels, pixels));
        EXPECT_EQ(window.copy(drawn).convertToFormat(expected.format()),
                  expected.convertToFormat(expected.format()));
    }
}
