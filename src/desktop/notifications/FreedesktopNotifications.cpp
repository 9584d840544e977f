#include "desktop/notifications/FreedesktopNotifications.h"

#include "desktop/Logging.h"
#include "desktop/notifications/NotificationsInterface.h"

#include <QDBusConnection>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QTimer>
#include <QVariantMap>

namespace
{

const QString kDefaultAction = QStringLiteral("default");
// Enough to tell a click on the notice shown now from one on a notice it replaced.
constexpr int kRememberedIds = 8;

QDBusConnection bus()
{
    return QDBusConnection::sessionBus();
}

// The hints every notice carries. Urgency goes as a byte, the type servers read it as: one that
// checks the type ignores an int there.
QVariantMap hintsFor(const QString& appId)
{
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), appId);
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(uchar(1))); // normal
    return hints;
}

} // namespace

FreedesktopNotifications::FreedesktopNotifications(QString appName, QString appId,
                                                   int callTimeoutMs)
    : m_appName(std::move(appName)), m_appId(std::move(appId)), m_timeoutMs(callTimeoutMs)
{
}

FreedesktopNotifications::~FreedesktopNotifications() = default;

NotificationsInterface& FreedesktopNotifications::server()
{
    // At the first notice, not at start: nothing is asked of the bus before mail comes.
    if (!m_server)
        m_server = new NotificationsInterface(bus(), m_timeoutMs, this);
    return *m_server;
}

void FreedesktopNotifications::watch()
{
    if (m_watching || !bus().isConnected())
        return;
    m_watching = true;
    connect(&server(), &NotificationsInterface::ActionInvoked, this,
            &FreedesktopNotifications::onActionInvoked);
    connect(&server(), &NotificationsInterface::NotificationClosed, this,
            &FreedesktopNotifications::onNotificationClosed);
    m_serverWatcher =
        new QDBusServiceWatcher(QLatin1String(NotificationsInterface::kService), bus(),
                                QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(m_serverWatcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this] { serverChanged(); });
}

QDBusPendingCallWatcher* FreedesktopNotifications::whenAnswered(const QDBusPendingCall& call)
{
    return new QDBusPendingCallWatcher(call, this);
}

void FreedesktopNotifications::showNewMail(const QString& summary, const QString& body,
                                           bool programSound)
{
    m_wanted = Notice{summary, body, programSound};
    ++m_wantedSerial;
    pump();
}

void FreedesktopNotifications::withdrawNewMail()
{
    if (!m_wanted && m_id == 0)
        return;
    m_wanted.reset();
    ++m_wantedSerial;
    pump();
}

void FreedesktopNotifications::pump()
{
    if (m_busy || !bus().isConnected())
        return;
    watch();
    if (m_wanted && m_shownSerial != m_wantedSerial) {
        if (!m_capabilitiesKnown)
            askCapabilities();
        else
            sendNotice();
    } else if (!m_wanted && m_id != 0) {
        sendWithdrawal();
    }
}

void FreedesktopNotifications::askCapabilities()
{
    m_busy = true;
    QDBusPendingCallWatcher* watcher = whenAnswered(server().getCapabilities());
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<QStringList> reply = *w;
        const QStringList capabilities = reply.isError() ? QStringList() : reply.value();
        if (reply.isError())
            qCDebug(lcNotifications).noquote() << "GetCapabilities:" << reply.error().message();
        else
            qCDebug(lcNotifications).noquote() << "GetCapabilities:" << capabilities;
        // A server that does not say offers no click: the notice goes without one.
        m_actions = capabilities.contains(QStringLiteral("actions"));
        m_markup = capabilities.contains(QStringLiteral("body-markup"));
        m_capabilitiesKnown = true;
        m_busy = false;
        pump();
    });
}

void FreedesktopNotifications::sendNotice()
{
    const Notice notice = *m_wanted;
    const quint64 serial = m_wantedSerial;
    QVariantMap hints = hintsFor(m_appId);
    hints.insert(QStringLiteral("category"), QStringLiteral("email.arrived"));
    if (notice.programSound)
        hints.insert(QStringLiteral("suppress-sound"), true);
    QStringList actions;
    if (m_actions)
        actions << kDefaultAction << tr("Open Inbox");
    const QString body = m_markup ? notice.body.toHtmlEscaped() : notice.body;

    m_busy = true;
    QDBusPendingCallWatcher* watcher = whenAnswered(
        server().notify(m_appName, m_id, m_appId, notice.summary, body, actions, hints, -1));
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, serial](QDBusPendingCallWatcher* w) {
                w->deleteLater();
                const QDBusPendingReply<uint> reply = *w;
                // Refused or unanswered: that notice is given up, the next one tries again.
                m_shownSerial = serial;
                if (reply.isError()) {
                    qCDebug(lcNotifications).noquote() << "Notify:" << reply.error().message();
                } else {
                    m_id = reply.value();
                    qCDebug(lcNotifications).noquote() << "Notify: shown as" << m_id;
                    m_ownIds.removeAll(m_id);
                    m_ownIds.append(m_id);
                    while (m_ownIds.size() > kRememberedIds)
                        m_ownIds.removeFirst();
                }
                m_busy = false;
                pump();
            });
}

void FreedesktopNotifications::sendWithdrawal()
{
    const uint id = m_id;
    m_id = 0;
    m_busy = true;
    QDBusPendingCallWatcher* watcher = whenAnswered(server().closeNotification(id));
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        if (w->isError())
            qCDebug(lcNotifications).noquote() << "CloseNotification:" << w->error().message();
        m_busy = false;
        pump();
    });
}

void FreedesktopNotifications::serverChanged()
{
    // Gone or replaced: its notices went with it, and the next server may offer other things.
    qCDebug(lcNotifications).noquote() << "the notification server changed";
    m_id = 0;
    m_capabilitiesKnown = false;
}

void FreedesktopNotifications::onActionInvoked(uint id, const QString& action)
{
    if (action == kDefaultAction && m_ownIds.contains(id))
        clicked();
}

void FreedesktopNotifications::onNotificationClosed(uint id, uint reason)
{
    Q_UNUSED(reason)
    if (id == m_id)
        m_id = 0; // a later notice is a new one; this one is not shown again
}

void FreedesktopNotifications::tell(const QString& summary, const QString& body,
                                    std::function<void()> noServer)
{
    if (!bus().isConnected()) {
        QTimer::singleShot(0, this, std::move(noServer));
        return;
    }
    QDBusPendingCallWatcher* watcher = whenAnswered(
        server().notify(m_appName, 0, m_appId, summary, body, {}, hintsFor(m_appId), -1));
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [noServer = std::move(noServer)](QDBusPendingCallWatcher* w) {
                w->deleteLater();
                if (!w->isError())
                    return;
                qCDebug(lcNotifications).noquote() << "Notify:" << w->error().message();
                if (noServer)
                    noServer();
            });
}
