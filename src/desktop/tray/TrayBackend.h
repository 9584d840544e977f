#pragma once

#include "desktop/tray/NotifyIconData.h"

#include <QRect>

#include <functional>

class QMenu;

// The desktop's notification area as the icon control sees it: add, modify and delete one
// icon, and the mouse actions on it delivered back as mouse message numbers.
class TrayBackend
{
public:
    enum class Command { Add = 0, Modify = 1, Delete = 2 };

    // Mouse message numbers, in the order the control expects them.
    enum MouseMessage {
        MouseMove = 512,
        LeftButtonDown = 513,
        LeftButtonUp = 514,
        LeftButtonDoubleClick = 515,
        RightButtonDown = 516,
        RightButtonUp = 517,
        RightButtonDoubleClick = 518,
        MiddleButtonDown = 519,
        MiddleButtonUp = 520,
        MiddleButtonDoubleClick = 521,
    };

    using MouseHandler = std::function<void(int mouseMessage)>;

    virtual ~TrayBackend() = default;
    virtual void notifyIcon(Command command, const NotifyIconData& record) = 0;
    void setMouseHandler(MouseHandler handler) { m_mouseHandler = std::move(handler); }

    // The icon's menu, which the program opens on a right click. A host that draws an item's
    // menu itself is given it and then handles the right button alone: it delivers no
    // right-button messages for a click on which it drew the menu.
    virtual void setMenu(QMenu* menu) = 0;

    // Where the icon is on the screen, in pixels, when the host tells it; empty otherwise.
    virtual QRect iconGeometry() const = 0;

    // Whether a tray host is there to show the icon now. Without one the icon waits, and
    // docks when a host starts.
    virtual bool hostPresent() const = 0;

    // Whether the desktop shows the icon's tool tip: not on GNOME Shell, whose AppIndicator
    // extension shows none, and which has no tray at all without it. Told by what the desktop
    // is, so it holds before its tray has come up.
    virtual bool hostShowsToolTips() const = 0;

protected:
    void deliver(int mouseMessage) const
    {
        if (m_mouseHandler)
            m_mouseHandler(mouseMessage);
    }

private:
    MouseHandler m_mouseHandler;
};
