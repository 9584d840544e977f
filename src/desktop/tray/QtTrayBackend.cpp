#include "desktop/tray/QtTrayBackend.h"

#include "desktop/Logging.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusServiceWatcher>
#include <QMenu>

namespace
{
// A host that draws the exported menu and also asks the item for it (ContextMenu) shows it
// once: a request this soon after the host opened the menu is the same right click.
constexpr qint64 SameRightClickMs = 1000;

const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
} // namespace

QtTrayBackend::QtTrayBackend() = default;
QtTrayBackend::~QtTrayBackend() = default;

bool QtTrayBackend::statusNotifierHostPresent()
{
    // The same test Qt makes when it creates its first tray icon.
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface() ||
        !bus.interface()->isServiceRegistered(kWatcherService))
        return false;
    QDBusInterface properties(kWatcherService, QStringLiteral("/StatusNotifierWatcher"),
                              kWatcherService, bus);
    return properties.property("IsStatusNotifierHostRegistered").toBool();
}

void QtTrayBackend::watchStatusNotifierWatcher()
{
    // Found there a moment ago; from now on the bus says when it goes or comes back.
    m_watcherPresent = true;
    m_watcher = new QDBusServiceWatcher(kWatcherService, QDBusConnection::sessionBus(),
                                        QDBusServiceWatcher::WatchForOwnerChange, this);
    QObject::connect(m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
                     [this](const QString&, const QString&, const QString& owner) {
                         m_watcherPresent = !owner.isEmpty();
                         qCDebug(lcTray) << "the StatusNotifierItem watcher"
                                         << (m_watcherPresent ? "came" : "went");
                     });
}

void QtTrayBackend::notifyIcon(Command command, const NotifyIconData& record)
{
    switch (command) {
    case Command::Add:
        if (m_icon)
            break;
        // Qt picks the protocol once per process, with its first icon; so does this.
        if (!m_protocolChosen) {
            m_statusNotifier = statusNotifierHostPresent();
            if (m_statusNotifier)
                watchStatusNotifierWatcher();
            qCDebug(lcTray).nospace()
                << (m_statusNotifier ? "the icon goes to a StatusNotifierItem host"
                                     : "the icon goes to an XEmbed tray")
                << " (a host there now: " << hostPresent() << ")";
        }
        m_protocolChosen = true;
        m_icon = std::make_unique<QSystemTrayIcon>();
        QObject::connect(m_icon.get(), &QSystemTrayIcon::activated, this,
                         [this](QSystemTrayIcon::ActivationReason reason) { onActivated(reason); });
        m_icon->setIcon(record.hIcon);
        m_icon->setToolTip(NotifyIconData::tipText(record.szTip));
        exportMenu();
        m_icon->show();
        break;
    case Command::Modify:
        if (!m_icon)
            break;
        m_icon->setIcon(record.hIcon);
        m_icon->setToolTip(NotifyIconData::tipText(record.szTip));
        break;
    case Command::Delete:
        if (!m_icon)
            break;
        m_icon->hide();
        // Deleted later: the delete may come from a handler of the icon's own click.
        m_icon.release()->deleteLater();
        break;
    }
}

void QtTrayBackend::setMenu(QMenu* menu)
{
    if (m_menu)
        QObject::disconnect(m_menu, nullptr, this, nullptr);
    m_menu = menu;
    if (m_menu)
        QObject::connect(m_menu, &QMenu::aboutToShow, this, [this] { onMenuAboutToShow(); });
    exportMenu();
}

void QtTrayBackend::exportMenu()
{
    // Only a StatusNotifierItem host is given the menu. On an XEmbed tray Qt would pop a menu
    // set on the icon up by itself, beside the one the program opens.
    if (m_icon && m_statusNotifier && m_menu)
        m_icon->setContextMenu(m_menu);
}

QRect QtTrayBackend::iconGeometry() const
{
    // Known on an XEmbed tray; a StatusNotifierItem host does not tell where it draws items.
    return m_icon ? m_icon->geometry() : QRect();
}

bool QtTrayBackend::hostPresent() const
{
    // Qt answers yes at once while the watcher is there, but only after opening and closing a
    // bus connection of its own; the answer is known here without. Without the watcher, Qt's
    // answer goes on to the X tray, which it looks for.
    if (m_watcher && m_watcherPresent)
        return true;
    return QSystemTrayIcon::isSystemTrayAvailable();
}

bool QtTrayBackend::hostShowsToolTips() const
{
    // GNOME Flashback names GNOME too, and its panel shows tips.
    const QStringList desktops =
        qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    const auto names = [&desktops](const char* name) {
        return desktops.contains(QLatin1String(name), Qt::CaseInsensitive);
    };
    if (names("GNOME-Flashback"))
        return true;
    const QDBusConnection bus = QDBusConnection::sessionBus();
    const QDBusConnectionInterface* daemon = bus.isConnected() ? bus.interface() : nullptr;
    if (!daemon)
        return true;
    const QString shell = daemon->serviceOwner(QStringLiteral("org.gnome.Shell"));
    if (shell.isEmpty())
        return true; // not GNOME Shell
    if (names("GNOME"))
        return false;
    // A session that does not say what it is: the extension's watcher lives in the shell.
    const bool shellsWatcher =
        daemon->serviceOwner(QStringLiteral("org.kde.StatusNotifierWatcher")).value() == shell;
    qCDebug(lcTray) << "GNOME Shell runs; the tray's watcher is its own:" << shellsWatcher;
    return !shellsWatcher;
}

void QtTrayBackend::onMenuAboutToShow()
{
    if (!m_statusNotifier || m_deliveringRightClick)
        return; // the program opens the menu itself, from the right-button messages
    // The host draws the exported menu. Should the program's own copy be open from a request
    // that came first, the host's stays alone.
    m_hostDrewMenu.start();
    if (m_menu && m_menu->isVisible())
        m_menu->hide();
}

void QtTrayBackend::deliverRightClick()
{
    m_deliveringRightClick = true;
    deliver(RightButtonDown);
    deliver(RightButtonUp);
    m_deliveringRightClick = false;
}

void QtTrayBackend::onActivated(QSystemTrayIcon::ActivationReason reason)
{
    switch (reason) {
    case QSystemTrayIcon::Trigger:
        deliver(LeftButtonDown);
        deliver(LeftButtonUp);
        if (m_statusNotifier) {
            deliver(LeftButtonDoubleClick);
            deliver(LeftButtonUp);
        }
        break;
    case QSystemTrayIcon::DoubleClick:
        deliver(LeftButtonDoubleClick);
        deliver(LeftButtonUp);
        break;
    case QSystemTrayIcon::Context:
        // A host holding the exported menu draws it itself; it asks for the menu only when it
        // cannot. Should it ask right after drawing it, that was the same click.
        if (m_statusNotifier && m_menu && m_hostDrewMenu.isValid() &&
            m_hostDrewMenu.elapsed() < SameRightClickMs)
            break;
        deliverRightClick();
        break;
    case QSystemTrayIcon::MiddleClick:
        deliver(MiddleButtonDown);
        deliver(MiddleButtonUp);
        break;
    case QSystemTrayIcon::Unknown:
        break;
    }
}
