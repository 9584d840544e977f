#include "support/PopupWindow.h"

#include "support/Desktop.h"
#include "support/ProgramUnderTest.h"
#include "windows/popup/PopupGeometry.h"
#include "windows/toolkit/Twips.h"

#include <QGuiApplication>
#include <QtMath>

namespace PopupWindow
{

int fullHeight()
{
    // The program converts twips to its own pixels as this process does (one screen, one
    // environment); the window system counts the screen's, which a scale factor multiplies.
    // Rounded down: the toolkit may round the scaled height either way.
    const int pixels = Twips::toPixelsY(PopupGeometry::slideUpHeights().last());
    return qFloor(pixels * qGuiApp->devicePixelRatio());
}

QString fullyOut(const ProgramUnderTest& program)
{
    for (const QString& window : Desktop::visibleWindowsOf(program.pid())) {
        if (Desktop::windowName(window) == "Form1" &&
            Desktop::windowGeometry(window).height() >= fullHeight())
            return window;
    }
    return QString();
}

} // namespace PopupWindow
