#include "windows/tray/ShellIcon.h"

#include "windows/toolkit/Twips.h"

#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QWidget>

ShellIcon::ShellIcon(TrayBackend& backend, QWidget* host, const Properties& properties)
    : m_backend(backend), m_host(host), m_box(new QLabel(host))
{
    m_box->setObjectName(QStringLiteral("ShellIcon1"));
    m_box->setAlignment(Qt::AlignCenter);
    // Whatever resizes it, the box keeps its size.
    m_box->setFixedSize(Twips::toPixels(QSizeF(kBoxTwips, kBoxTwips)));

    m_record.hWnd = this;
    m_tmrMenu.setSingleShot(true);
    m_tmrMenu.setInterval(kSingleClickMs);
    connect(&m_tmrMenu, &QTimer::timeout, this, [this] { Q_EMIT SingleClick(1); });
    m_backend.setMouseHandler([this](int message) { handleMouseMessage(message); });

    m_toolTipText = properties.toolTipText;
    // The box on the window is a picture: a screen reader names it by what the tip says.
    m_box->setAccessibleName(m_toolTipText);
    m_record.szTip = NotifyIconData::tipField(m_toolTipText);
    m_icon = properties.icon;
    m_box->setPixmap(m_icon.pixmap(16, 16));
    m_visible = properties.visible;
    m_sysMenu = properties.sysMenu;
    m_record.hIcon = m_icon;
    setIconShown(m_visible);
}

ShellIcon::~ShellIcon()
{
    m_backend.setMouseHandler(nullptr);
    if (m_iconShown)
        setIconShown(false);
}

void ShellIcon::setToolTipText(const QString& text)
{
    m_toolTipText = text;
    m_box->setAccessibleName(text);
    const QString field = NotifyIconData::tipField(text);
    if (field == m_record.szTip)
        return; // the tray is left alone when nothing it shows changes
    m_record.szTip = field;
    if (m_iconShown)
        m_backend.notifyIcon(TrayBackend::Command::Modify, m_record);
}

void ShellIcon::setIcon(const QIcon& icon)
{
    if (icon.cacheKey() == m_icon.cacheKey())
        return; // the very same picture: nothing to redraw, in the box or in the tray
    m_icon = icon;
    m_box->setPixmap(icon.pixmap(16, 16));
    m_record.hIcon = icon;
    if (m_iconShown)
        m_backend.notifyIcon(TrayBackend::Command::Modify, m_record);
}

void ShellIcon::setVisible(bool visible)
{
    m_visible = visible;
    setIconShown(visible);
}

void ShellIcon::setIconShown(bool show)
{
    // Add once and delete once, whatever the tray answered.
    if (show && !m_iconShown) {
        m_backend.notifyIcon(TrayBackend::Command::Add, m_record);
        m_iconShown = true;
    } else if (!show && m_iconShown) {
        m_backend.notifyIcon(TrayBackend::Command::Delete, m_record);
        m_iconShown = false;
    }
}

void ShellIcon::toggleSingleClickTimer()
{
    if (m_tmrMenu.isActive())
        m_tmrMenu.stop();
    else
        m_tmrMenu.start();
}

void ShellIcon::handleMouseMessage(int message)
{
    switch (message) {
    case TrayBackend::MouseMove:
        Q_EMIT MouseMove();
        break;
    case TrayBackend::LeftButtonDown:
        Q_EMIT MouseDown(1);
        break;
    case TrayBackend::LeftButtonUp:
        Q_EMIT MouseUp(1);
        Q_EMIT Click(1);
        toggleSingleClickTimer();
        break;
    case TrayBackend::LeftButtonDoubleClick:
        Q_EMIT DblClick(1);
        break;
    case TrayBackend::RightButtonDown:
        Q_EMIT MouseDown(2);
        break;
    case TrayBackend::RightButtonUp:
        if (m_sysMenu) {
            // One right click opens one menu: when the press already opened one (the host's
            // tray menu), the release does not open the window menu on top of it.
            if (!QApplication::activePopupWidget())
                ShowSysMenu(nullptr);
        } else {
            Q_EMIT MouseUp(2);
            Q_EMIT Click(2);
        }
        break;
    case TrayBackend::RightButtonDoubleClick:
        Q_EMIT DblClick(2);
        break;
    default:
        break;
    }
}

void ShellIcon::ShowSysMenu(QWidget* window)
{
    if (!window)
        window = m_host->window();
    QMenu menu;
    menu.setObjectName(QStringLiteral("SystemMenu"));
    QAction* restore = menu.addAction(tr("&Restore"));
    QAction* minimize = menu.addAction(tr("Mi&nimize"));
    menu.addSeparator();
    QAction* close = menu.addAction(tr("&Close"));
    close->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
    const bool minimized = window->windowState() & Qt::WindowMinimized;
    restore->setEnabled(minimized || !window->isVisible());
    minimize->setEnabled(!minimized);

    QAction* chosen = menu.exec(QCursor::pos());
    if (chosen == restore) {
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
        window->show();
    } else if (chosen == minimize) {
        window->setWindowState(window->windowState() | Qt::WindowMinimized);
    } else if (chosen == close) {
        window->close();
    }
}
