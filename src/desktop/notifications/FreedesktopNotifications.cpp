#include "desktop/notifications/FreedesktopNotifications.h"

#include "desktop/Logging.h"
#include "desktop/notifications/NotificationsInterface.h"

#include <QDBusConnection>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>
#include <QVariantMap>

#include <algorithm>
#include <utility>

namespace
{

const QString kDefaultAction = QStringLiteral("default");
// Enough to tell a click on the notice shown now, or on the one-time notices still in the
// desktop's list, from one on a notice long gone.
constexpr int kRememberedIds = 8;

QDBusConnection bus()
{
    return QDBusConnection::sessionBus();
}

// The hints every notice carries. Urgency goes as a byte, the type servers read it as: one that
// checks the type ignores an int there. The desktop plays no sound of its own: the program's
// "Play sound" decides alone, also when it is clear.
QVariantMap hintsFor(const QString& appId)
{
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), appId);
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(uchar(1))); // normal
    hints.insert(QStringLiteral("suppress-sound"), true);
    return hints;
}

// The icon as the notification server can find it. An installed icon goes by its name, so the
// server's theme may restyle it; one found only through a data folder of this process's own
// (a run from the build puts its icons on XDG_DATA_DIRS) goes as its file, since the server
// looks names up in its own environment and would show a broken image.
QString iconFor(const QString& appId)
{
    const QString file =
        QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                               QStringLiteral("icons/hicolor/48x48/apps/%1.png").arg(appId));
    if (file.isEmpty())
        return appId;
    const QString dataDir =
        QFileInfo(file).absoluteDir().absoluteFilePath(QStringLiteral("../../../.."));
    const QString folder = QDir::cleanPath(dataDir);
    const QStringList sessionWide = {
        QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)),
        QStringLiteral("/usr/share"), QStringLiteral("/usr/local/share")};
    if (sessionWide.contains(folder))
        return appId;
    return QStringLiteral("file://") + QFileInfo(file).absoluteFilePath();
}

} // namespace

FreedesktopNotifications::FreedesktopNotifications(QString appName, QString appId,
                                                   int callTimeoutMs)
    : m_appName(std::move(appName)), m_appId(std::move(appId)), m_appIcon(iconFor(m_appId)),
      m_timeoutMs(callTimeoutMs)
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
    connect(&server(), &NotificationsInterface::ActivationToken, this,
            &FreedesktopNotifications::onActivationToken);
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
                                           std::function<void(bool shown)> answered)
{
    m_wanted = Notice{summary, body, std::move(answered)};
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
    if (!bus().isConnected()) {
        // No bus, no server: the wish is answered at once, and later, as a server's would be.
        if (m_wanted && m_wanted->answered)
            QTimer::singleShot(
                0, this, [answered = std::exchange(m_wanted->answered, {})] { answered(false); });
        return;
    }
    if (m_busy)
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

QStringList FreedesktopNotifications::actions(const QString& label) const
{
    // "default" is the click on the notice itself; a server that draws actions as buttons
    // shows the label.
    if (m_capabilitiesKnown && !m_actions)
        return {};
    return {kDefaultAction, label};
}

void FreedesktopNotifications::sendNotice()
{
    const quint64 serial = m_wantedSerial;
    const QString summary = m_wanted->summary;
    const QString body = m_markup ? m_wanted->body.toHtmlEscaped() : m_wanted->body;
    std::function<void(bool)> answered = std::exchange(m_wanted->answered, {});
    QVariantMap hints = hintsFor(m_appId);
    hints.insert(QStringLiteral("category"), QStringLiteral("email.arrived"));

    m_busy = true;
    QDBusPendingCallWatcher* watcher = whenAnswered(server().notify(
        m_appName, m_id, m_appIcon, summary, body, actions(tr("Open Inbox")), hints, -1));
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, serial, answered = std::move(answered)](QDBusPendingCallWatcher* w) {
                w->deleteLater();
                const QDBusPendingReply<uint> reply = *w;
                // Refused or unanswered: that notice is given up, the next one tries again.
                m_shownSerial = serial;
                if (reply.isError()) {
                    qCDebug(lcNotifications).noquote() << "Notify:" << reply.error().message();
                } else {
                    m_id = reply.value();
                    qCDebug(lcNotifications).noquote() << "Notify: shown as" << m_id;
                    remember(m_id, {});
                }
                m_busy = false;
                if (answered)
                    answered(!reply.isError());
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
    m_own.clear();
    m_capabilitiesKnown = false;
}

void FreedesktopNotifications::remember(uint id, ClickHandler click)
{
    // A notice that replaced another in place under the same id is a new one: its click counts.
    m_own.erase(
        std::remove_if(m_own.begin(), m_own.end(), [id](const Own& o) { return o.id == id; }),
        m_own.end());
    m_own.append(Own{.id = id, .click = std::move(click), .token = {}, .acted = false});
    while (m_own.size() > kRememberedIds)
        m_own.removeFirst();
}

FreedesktopNotifications::Own* FreedesktopNotifications::own(uint id)
{
    for (Own& notice : m_own) {
        if (notice.id == id)
            return &notice;
    }
    return nullptr;
}

void FreedesktopNotifications::onActivationToken(uint id, const QString& token)
{
    // Sent just before the click it goes with.
    if (Own* notice = own(id))
        notice->token = token;
}

void FreedesktopNotifications::onActionInvoked(uint id, const QString& action)
{
    Own* notice = own(id);
    if (!notice || action != kDefaultAction || notice->acted)
        return;
    notice->acted = true;
    const QString token = std::exchange(notice->token, {});
    qCDebug(lcNotifications).noquote()
        << "clicked:" << id << (token.isEmpty() ? "without" : "with") << "an activation token";
    // The handler may start a nested loop (a message box): copied, as the list may change.
    if (ClickHandler click = notice->click)
        click(token);
    else
        clicked(token);
}

void FreedesktopNotifications::onNotificationClosed(uint id, uint reason)
{
    if (id != m_id)
        return;
    if (reason == Expired) {
        // Gone from the screen but kept in the desktop's list: still ours to replace and to
        // take away.
        qCDebug(lcNotifications).noquote() << "expired, kept:" << id;
        return;
    }
    m_id = 0; // a later notice is a new one; this one is not shown again
}

void FreedesktopNotifications::tell(Told notice)
{
    if (!bus().isConnected()) {
        if (notice.noServer)
            QTimer::singleShot(0, this, std::move(notice.noServer));
        return;
    }
    watch();
    const QString body = m_markup ? notice.body.toHtmlEscaped() : notice.body;
    const QStringList offered = notice.clicked ? actions(notice.clickLabel) : QStringList();
    QDBusPendingCallWatcher* watcher = whenAnswered(server().notify(
        m_appName, 0, m_appIcon, notice.summary, body, offered, hintsFor(m_appId), -1));
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, noServer = std::move(notice.noServer),
             clicked = std::move(notice.clicked)](QDBusPendingCallWatcher* w) {
                w->deleteLater();
                const QDBusPendingReply<uint> reply = *w;
                if (!reply.isError()) {
                    if (clicked)
                        remember(reply.value(), clicked);
                    return;
                }
                qCDebug(lcNotifications).noquote() << "Notify:" << reply.error().message();
                if (noServer)
                    noServer();
            });
}
