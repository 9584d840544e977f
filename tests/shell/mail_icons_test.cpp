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
