#include "desktop/tray/QtTrayBackend.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>

QtTrayBackend::QtTrayBackend() = default;
QtTrayBackend::~QtTrayBackend() = default;

bool QtTrayBackend::statusNotifierHostPresent()
{
    // The same test Qt makes when it creates its first tray icon.
    const QString watcher = QStringLiteral("org.kde.StatusNotifierWatcher");
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(watcher))
        return false;
    QDBusInterface properties(watcher, QStringLiteral("/StatusNotifierWatcher"), watcher, bus);
    return properties.property("IsStatusNotifierHostRegistered").toBool();
}

void QtTrayBackend::notifyIcon(Command command, const NotifyIconData& record)
{
    switch (command) {
    case Command::Add:
        if (m_icon)
            break;
        m_statusNotifier = statusNotifierHostPresent();
        m_icon = std::make_unique<QSystemTrayIcon>();
        QObject::connect(m_icon.get(), &QSystemTrayIcon::activated, this,
                         [this](QSystemTrayIcon::ActivationReason reason) { onActivated(reason); });
        m_icon->setIcon(record.hIcon);
        m_icon->setToolTip(NotifyIconData::tipText(record.szTip));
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
        deliver(RightButtonDown);
        deliver(RightButtonUp);
        break;
    case QSystemTrayIcon::MiddleClick:
        deliver(MiddleButtonDown);
        deliver(MiddleButtonUp);
        break;
    case QSystemTrayIcon::Unknown:
        break;
    }
}
