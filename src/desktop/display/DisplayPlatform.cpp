#include "desktop/display/DisplayPlatform.h"

#include <QByteArray>
#include <QtGlobal>

void preferXcbUnderWayland()
{
    const bool wayland =
        qgetenv("XDG_SESSION_TYPE") == "wayland" || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    // Without an X server to go to (no XWayland), xcb could not start at all.
    if (wayland && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") &&
        !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
}
