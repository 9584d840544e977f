#include "desktop/tray/TrayIconWindow.h"

#include <QWidget>

bool isTrayIconWindow(const QWidget* widget)
{
    // Qt tells this window by no public call, only by its private class's name; the tray test
    // shows a real icon on an XEmbed tray and fails should Qt rename the class.
    return widget && widget->inherits("QSystemTrayIconSys");
}
