#include "windows/shell/TrayPresenter.h"

#include "windows/toolkit/Twips.h"
#include "windows/tray/MailIcons.h"
#include "windows/tray/ShellIcon.h"

#include <QCursor>
#include <QMenu>
#include <QWidget>

TrayPresenter::TrayPresenter(TrayBackend& backend, const QString& notice, Actions actions)
    : m_backend(backend), m_actions(std::move(actions)),
      m_popup(notice, [this] { m_actions.openInbox(); })
{
}

TrayPresenter::~TrayPresenter() = default;

void TrayPresenter::create(QWidget* host)
{
    ShellIcon::Properties properties;
    properties.icon = MailIcons::icon(TrayPicture::NoNewMail);
    properties.visible = true;
    m_icon = new ShellIcon(m_backend, host, properties);
    m_icon->setParent(host);
    m_icon->box()->move(Twips::toPixels(120, 1200));
    QObject::connect(m_icon, &ShellIcon::MouseDown, m_icon, [this](int b) { showMenu(b); });
    QObject::connect(m_icon, &ShellIcon::DblClick, m_icon, [this](int b) { restore(b); });

    m_menu = new QMenu(QStringLiteral("mnuPopup"), host->window());
    m_menu->setObjectName(QStringLiteral("mnuPopup"));
    m_menu->addAction(QStringLiteral("My Ostrel Inbox"), m_menu, [this] { m_actions.openInbox(); })
        ->setObjectName(QStringLiteral("mnuPopupInbox"));
    m_menu->addAction(QStringLiteral("Options..."), m_menu, [this] { m_actions.openOptions(); })
        ->setObjectName(QStringLiteral("mnuPopupOptions"));
    m_menu->addAction(QStringLiteral("Exit"), m_menu, [this] { m_actions.exit(); })
        ->setObjectName(QStringLiteral("mnuPopupExit"));
}

void TrayPresenter::removeIcon()
{
    if (m_icon)
        m_icon->setVisible(false);
}

void TrayPresenter::setTrayIcon(TrayPicture picture)
{
    m_actions.load();
    m_icon->setIcon(MailIcons::icon(picture));
}

void TrayPresenter::setTrayToolTip(const QString& text)
{
    m_actions.load();
    m_icon->setToolTipText(text);
}

void TrayPresenter::shutDownNow()
{
    m_actions.load();
    m_actions.exit();
}

void TrayPresenter::showNewMailPopup()
{
    m_popup.announce();
}

void TrayPresenter::showMenu(int button)
{
    if (button == 2)
        m_menu->popup(QCursor::pos());
}

void TrayPresenter::restore(int button)
{
    if (button == 1)
        m_actions.restoreWindow();
}
