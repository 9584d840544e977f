#pragma once

#include "desktop/tray/NotifyIconData.h"
#include "desktop/tray/TrayBackend.h"

#include <QIcon>
#include <QLabel>
#include <QObject>
#include <QTimer>

class QWidget;

// Owns the program's one icon in the notification area: adds, changes and removes it, turns
// the tray's mouse messages into mouse events with a button number (1 left, 2 right), and tells
// a lone left click from the first half of a double click. On its host window it shows the
// current icon in a fixed 480 x 480 twips box.
class ShellIcon final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ShellIcon)
public:
    // The properties the host creates the control with.
    struct Properties {
        QString toolTipText;
        QIcon icon;
        bool visible = false;
        bool sysMenu = true;
    };

    ShellIcon(TrayBackend& backend, QWidget* host, const Properties& properties);
    ~ShellIcon() override;

    // Reading gives the 64-character tip field, not the text as set.
    QString ToolTipText() const { return m_record.szTip; }
    void setToolTipText(const QString& text);
    QIcon Icon() const { return m_icon; }
    void setIcon(const QIcon& icon);
    bool Visible() const { return m_visible; }
    void setVisible(bool visible);
    bool SysMenu() const { return m_sysMenu; }
    void setSysMenu(bool sysMenu) { m_sysMenu = sysMenu; }

    bool iconShown() const { return m_iconShown; }
    const NotifyIconData& record() const { return m_record; }
    QWidget* box() const { return m_box; }

    // Opens a window's menu of window commands at the mouse pointer; null means the host.
    void ShowSysMenu(QWidget* window);

    // One mouse message from the tray (512 and up), as the tray layer delivers it.
    void handleMouseMessage(int message);

    static constexpr int kBoxTwips = 480;
    static constexpr int kSingleClickMs = 500;

Q_SIGNALS:
    void MouseMove();
    void MouseDown(int button);
    void MouseUp(int button);
    void DblClick(int button);
    void Click(int button);
    void SingleClick(int button);

private:
    void setIconShown(bool show);
    void toggleSingleClickTimer();

    TrayBackend& m_backend;
    QWidget* m_host;
    QLabel* m_box;
    NotifyIconData m_record;
    QString m_toolTipText;
    QIcon m_icon;
    bool m_visible = false;
    bool m_iconShown = false;
    bool m_sysMenu = true;
    QTimer m_tmrMenu;
};
