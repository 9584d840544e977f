#pragma once

#include "desktop/tray/TrayBackend.h"

#include <QObject>
#include <QSystemTrayIcon>

#include <memory>

// The notification area through QSystemTrayIcon, which speaks both tray protocols of the Linux
// desktop and docks again when a tray host starts late or restarts. Qt reports activations,
// not raw button presses; they are turned back into the mouse messages of a real click:
//  - an XEmbed host (trayer, lxpanel, XFCE's old tray) reports each click as it happens, a
//    double click as a click and then a double click;
//  - a StatusNotifierItem host (KDE Plasma, xfce4-panel, GNOME with AppIndicator) has no double
//    click: its Activate is the desktop's primary action and comes as a whole left double click,
//    so the action a double click opens elsewhere opens with the click users make there.
class QtTrayBackend : public QObject, public TrayBackend
{
public:
    QtTrayBackend();
    ~QtTrayBackend() override;

    void notifyIcon(Command command, const NotifyIconData& record) override;

    // True when the icon went to a StatusNotifierItem host (known once the icon was added).
    bool usesStatusNotifier() const { return m_statusNotifier; }

private:
    void onActivated(QSystemTrayIcon::ActivationReason reason);
    static bool statusNotifierHostPresent();

    std::unique_ptr<QSystemTrayIcon> m_icon;
    bool m_statusNotifier = false;
};
