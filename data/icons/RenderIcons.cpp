// Writes the application icon as PNG files for the hicolor theme, painted by the same code that
// paints the tray's no-new-mail picture, so the installed icon and the tray icon stay alike.
//   render-icons OUTPUT_DIR SIZE...  ->  OUTPUT_DIR/SIZExSIZE/apps/com.ostrel.Notifier.png

#include "windows/tray/MailIcons.h"

#include <QDir>
#include <QGuiApplication>
#include <QPixmap>

#include <cstdio>

int main(int argc, char** argv)
{
    // Painting needs no screen: the build may run where there is none.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList arguments = QGuiApplication::arguments();
    if (arguments.size() < 3) {
        std::fputs("usage: render-icons OUTPUT_DIR SIZE...\n", stderr);
        return 2;
    }
    const QDir output(arguments.at(1));
    for (const QString& argument : arguments.mid(2)) {
        const int size = argument.toInt();
        const QString folder = QStringLiteral("%1x%1/apps").arg(size);
        const QString file = output.filePath(folder + QStringLiteral("/com.ostrel.Notifier.png"));
        if (size <= 0 || !output.mkpath(folder) ||
            !MailIcons::pixmap(TrayPicture::NoNewMail, size).save(file, "PNG")) {
            std::fprintf(stderr, "render-icons: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
