#pragma once

#include "desktop/tray/TrayBackend.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>

#include <memory>

class QDBusServiceWatcher;
class QMenu;

// The notification area through QSystemTrayIcon, which speaks both tray protocols of the Linux
// desktop and docks again when a tray host starts late or restarts. Qt reports activations,
// not raw button presses; they are turned back into the mouse messages of a real click:
//  - an XEmbed host (trayer, lxpanel, XFCE's old tray) reports each click as it happens, a
//    double click as a click and then a double click; the program opens its menu itself;
//  - a StatusNotifierItem host (KDE Plasma, xfce4-panel, LXQt, GNOME with AppIndicator) has
//    no double click: its Activate is the desktop's primary action and comes as a whole left
//    double click, so the action a double click opens elsewhere opens with the click users
//    make there. It is given the menu over D-Bus and draws it on a right click by itself,
//    where the person clicked and in the panel's style; only a host that asks the item for its
//    menu instead (ContextMenu) without drawing it gets the right-button messages.
class QtTrayBackend final : public QObject, public TrayBackend
{
    Q_OBJECT

public:
    QtTrayBackend();
    ~QtTrayBackend() override;

    void notifyIcon(Command command, const NotifyIconData& record) override;
    void setMenu(QMenu* menu) override;
    QRect iconGeometry() const override;
    bool hostPresent() const override;
    bool hostShowsToolTips() const override;

    // True when the icon went to a StatusNotifierItem host (known once the icon was added).
    bool usesStatusNotifier() const { return m_statusNotifier; }

private:
    void onActivated(QSystemTrayIcon::ActivationReason reason);
    void onMenuAboutToShow();
    void exportMenu();
    void deliverRightClick();
    static bool statusNotifierHostPresent();
    void watchStatusNotifierWatcher();

    std::unique_ptr<QSystemTrayIcon> m_icon;
    QPointer<QMenu> m_menu;
    bool m_statusNotifier = false;
    bool m_protocolChosen = false;
    bool m_deliveringRightClick = false;
    // On a StatusNotifierItem host: whether the desktop's watcher is on the bus, as the bus last
    // told, so that asking whether a host is there costs nothing while it is.
    QDBusServiceWatcher* m_watcher = nullptr;
    bool m_watcherPresent = false;
    QElapsedTimer m_hostDrewMenu; // since the host last opened the exported menu
};
