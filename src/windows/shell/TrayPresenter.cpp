#include "windows/shell/TrayPresenter.h"

#include "desktop/tray/NotifyIconData.h"
#include "windows/toolkit/Twips.h"
#include "windows/tray/MailIcons.h"
#include "windows/tray/ShellIcon.h"

#include <QCursor>
#include <QMenu>
#include <QWidget>

#include <cstdio>

TrayPresenter::TrayPresenter(TrayBackend& backend, const QString& notice, Actions actions)
    : m_backend(backend), m_actions(std::move(actions)),
      m_popup(notice, [this] { m_actions.openInbox(); })
{
    m_popup.setTrayGeometry([this] { return m_backend.iconGeometry(); });
    m_hostWait.setSingleShot(true);
    m_hostWait.setInterval(HostWaitMs);
    // The notice says "within 10 seconds": a coarse timer may fire up to 5% early.
    m_hostWait.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_hostWait, &QTimer::timeout, [this] { checkHostCame(); });
}

TrayPresenter::~TrayPresenter() = default;

void TrayPresenter::create(QWidget* host)
{
    // The menu first: a host that draws it gets it with the icon.
    m_menu = new QMenu(QStringLiteral("mnuPopup"), host->window());
    m_menu->setObjectName(QStringLiteral("mnuPopup"));
    m_menu->addAction(tr("My Ostrel Inbox"), m_menu, [this] { m_actions.openInbox(); })
        ->setObjectName(QStringLiteral("mnuPopupInbox"));
    m_menu->addAction(tr("Options..."), m_menu, [this] { m_actions.openOptions(); })
        ->setObjectName(QStringLiteral("mnuPopupOptions"));
    m_menu->addAction(tr("Exit"), m_menu, [this] { m_actions.exit(); })
        ->setObjectName(QStringLiteral("mnuPopupExit"));
    m_backend.setMenu(m_menu);

    ShellIcon::Properties properties;
    properties.icon = MailIcons::icon(TrayPicture::NoNewMail);
    properties.visible = true;
    m_icon = new ShellIcon(m_backend, host, properties);
    m_icon->setParent(host);
    m_icon->box()->move(Twips::toPixels(120, 1200));
    QObject::connect(m_icon, &ShellIcon::MouseDown, m_icon, [this](int b) { showMenu(b); });
    QObject::connect(m_icon, &ShellIcon::DblClick, m_icon, [this](int b) { restore(b); });
    // Where a host holds the icon already there is nothing to wait for, nor to wake up for.
    if (!m_backend.hostPresent())
        m_hostWait.start();
}

void TrayPresenter::checkHostCame()
{
    // Said once; the icon goes on waiting and docks when a host starts.
    if (m_backend.hostPresent())
        return;
    const QString notice =
        tr("No notification area (system tray) was found within 10 seconds; the Ostrel mail icon "
           "will appear as soon as one starts.");
    std::fprintf(stderr, "ostrel-notifier: %s\n", qPrintable(notice));
    std::fflush(stderr);
    if (m_actions.log)
        m_actions.log(notice);
    if (m_desktop.noHost)
        m_desktop.noHost();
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
    if (m_desktop.pictureSet)
        m_desktop.pictureSet(picture);
}

void TrayPresenter::setTrayToolTip(const QString& text)
{
    m_actions.load();
    m_tip = text;
    showTip();
}

void TrayPresenter::setCheckingOff(bool off)
{
    m_checkingOff = off;
    if (m_icon)
        showTip();
}

QString TrayPresenter::checkingOffNote()
{
    return tr("Mail is not checked: tick \"Check Mail\".");
}

void TrayPresenter::showTip()
{
    // A newcomer's first account leaves timed checks off; the tip is where the person looks
    // to see what the icon means. A longer tip (an error) is shown whole instead.
    const QString withNote = m_tip + QLatin1Char('\n') + checkingOffNote();
    const bool fits = withNote.size() < NotifyIconData::kTipFieldLength;
    m_icon->setToolTipText(m_checkingOff && fits ? withNote : m_tip);
    if (m_checkingOff && m_desktop.checkingOff)
        m_desktop.checkingOff(checkingOffNote());
}

void TrayPresenter::shutDownNow()
{
    m_actions.load();
    m_actions.exit();
}

void TrayPresenter::showNewMailPopup()
{
    const auto announce = [this] {
        if (!m_desktop.quiet || !m_desktop.quiet())
            m_popup.announce();
    };
    // One announcement per new mail: the desktop's notification, where it is shown, stands for
    // the popup (both want the same corner, and would cover each other).
    if (m_desktop.notifiedInstead && m_desktop.notifiedInstead(announce))
        return;
    announce();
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
