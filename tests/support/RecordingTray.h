#pragma once

#include "desktop/tray/TrayBackend.h"

#include <QIcon>
#include <QList>

class QMenu;

// A notification area that keeps every call it gets, and lets a test click the icon.
class RecordingTray : public TrayBackend
{
public:
    struct Call {
        Command command;
        QString tip;
        qint64 iconKey;
    };

    void notifyIcon(Command command, const NotifyIconData& record) override
    {
        calls.append({command, record.szTip, record.hIcon.cacheKey()});
        if (command == Command::Add)
            shown = true;
        if (command == Command::Delete)
            shown = false;
        if (shown)
            tip = NotifyIconData::tipText(record.szTip), icon = record.hIcon;
    }

    void setMenu(QMenu* given) override { menu = given; }
    QRect iconGeometry() const override { return geometry; }
    bool hostPresent() const override { return host; }
    bool hostShowsToolTips() const override { return tips; }

    // A person's click, double click and right click on the icon, as a tray host reports them.
    void click() { press({LeftButtonDown, LeftButtonUp}); }
    void doubleClick()
    {
        press({LeftButtonDown, LeftButtonUp, LeftButtonDoubleClick, LeftButtonUp});
    }
    void rightClick() { press({RightButtonDown, RightButtonUp}); }

    // Mouse messages as the host delivers them, in this order; a number the host never sends
    // stands for a faulty host.
    void press(std::initializer_list<int> messages)
    {
        for (int message : messages)
            deliver(message);
    }

    int count(Command command) const
    {
        int n = 0;
        for (const Call& call : calls)
            n += call.command == command;
        return n;
    }

    QList<Call> calls;
    bool shown = false;
    QString tip;
    QIcon icon;
    QMenu* menu = nullptr; // the menu a host that draws menus would get
    QRect geometry;        // where a host says the icon is
    bool host = true;      // whether a tray host is there
    bool tips = true;      // whether the desktop shows the icon's tool tip
};
