#pragma once

#include "core/check/CheckHost.h"
#include "windows/popup/PopupAnnouncer.h"

#include <QCoreApplication>
#include <QTimer>

#include <functional>

class QMenu;
class QWidget;
class ShellIcon;
class TrayBackend;

// What the person sees of the program most of the time: the tray icon with its tool tip and its
// menu, and the new-mail popup beside the tray. Checks report their outcome to it. Nothing shows
// until the icon is created; the first use by a check asks the owner to load first.
class TrayPresenter final : public CheckHost
{
    Q_DECLARE_TR_FUNCTIONS(TrayPresenter)
    Q_DISABLE_COPY_MOVE(TrayPresenter)

public:
    // Both built by name, `Actions{.load = ..., .openInbox = ...}`: the callbacks share a type,
    // so a list without names would take two swapped ones without a word.
    struct Actions {
        std::function<void()> load; // runs before the first use, so the check's state stays
        std::function<void()> openInbox;
        std::function<void()> openOptions;
        std::function<void()> restoreWindow;
        std::function<void()> exit;
        // Writes a notice to the program's log (a tray host that never came).
        std::function<void(const QString&)> log;
    };

    // What the desktop does beside the tray, set once by the owner; each part may be empty.
    struct DesktopSide {
        std::function<void(TrayPicture)> pictureSet; // after the icon took the picture
        std::function<bool()> quiet;                 // do not disturb: no popup slides out
        std::function<void()> noHost;                // no tray host came in time
        // True when the desktop's notification tells of the new mail in place of the popup;
        // the popup then comes, through the function given, only if that fails.
        std::function<bool(std::function<void()> popup)> notifiedInstead;
        // Timed checks are off, which the tip's second line says (where a tip is seen).
        std::function<void(const QString& note)> checkingOff;
    };

    // How long the icon waits for a tray host before the person is told there is none.
    static constexpr int HostWaitMs = 10000;

    TrayPresenter(TrayBackend& backend, const QString& notice, Actions actions);
    ~TrayPresenter() override;

    // Adds the icon to the notification area and builds its menu; host shows the icon's box.
    void create(QWidget* host);
    // Takes the icon out of the notification area, as every way out of the program does first.
    void removeIcon();

    void setDesktopSide(DesktopSide side) { m_desktop = std::move(side); }
    // With timed checks off the tip says so under the check's own text, where it fits.
    static QString checkingOffNote();
    void setCheckingOff(bool off);

    void setTrayIcon(TrayPicture picture) override;
    void setTrayToolTip(const QString& text) override;
    void shutDownNow() override;
    void showNewMailPopup() override;

    ShellIcon* icon() const { return m_icon; }
    QMenu* menu() const { return m_menu; }
    const PopupAnnouncer& popup() const { return m_popup; }

private:
    void showMenu(int button);
    void restore(int button);
    void checkHostCame();
    void showTip();

    TrayBackend& m_backend;
    Actions m_actions;
    DesktopSide m_desktop;
    PopupAnnouncer m_popup;
    ShellIcon* m_icon = nullptr; // both owned by the main window, which outlives their use
    QMenu* m_menu = nullptr;
    QTimer m_hostWait;
    QString m_tip;
    bool m_checkingOff = false;
};
