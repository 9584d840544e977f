#pragma once

#include "desktop/notifications/DesktopNotifications.h"

#include <QList>
#include <QObject>

#include <optional>

class NotificationsInterface;
class QDBusPendingCall;
class QDBusPendingCallWatcher;
class QDBusServiceWatcher;

// Notifications through org.freedesktop.Notifications on the program's session bus connection.
// Every call is sent asynchronously; while one waits for its answer the next notice waits
// behind it, and only the newest wish is sent, so notices never pile up and a server that is
// absent, refuses, answers late or restarts holds nothing up. Nothing is asked of the bus before
// the first notice.
class FreedesktopNotifications final : public QObject, public DesktopNotifications
{
    Q_OBJECT

public:
    // appName and appId (the desktop entry's name and the icon's) go with every notice; a call
    // not answered within callTimeoutMs counts as failed.
    FreedesktopNotifications(QString appName, QString appId, int callTimeoutMs = 25000);
    ~FreedesktopNotifications() override;

    void showNewMail(const QString& summary, const QString& body, bool programSound) override;
    void withdrawNewMail() override;
    void tell(const QString& summary, const QString& body, std::function<void()> noServer) override;

private:
    struct Notice {
        QString summary;
        QString body;
        bool programSound = false;
    };

    NotificationsInterface& server();
    void watch();
    void pump();
    void askCapabilities();
    void sendNotice();
    void sendWithdrawal();
    void serverChanged();
    void onActionInvoked(uint id, const QString& action);
    void onNotificationClosed(uint id, uint reason);
    QDBusPendingCallWatcher* whenAnswered(const QDBusPendingCall& call);

    QString m_appName;
    QString m_appId;
    int m_timeoutMs;
    NotificationsInterface* m_server = nullptr; // made at the first notice
    bool m_watching = false;
    QDBusServiceWatcher* m_serverWatcher = nullptr;

    std::optional<Notice> m_wanted; // the newest wish
    quint64 m_wantedSerial = 0;
    quint64 m_shownSerial = 0; // the wish last sent (taken or refused)
    uint m_id = 0;             // the new-mail notice the server shows now
    QList<uint> m_ownIds;      // recent new-mail notices, whose clicks are ours
    bool m_busy = false;       // one call at a time, so ids never cross
    bool m_capabilitiesKnown = false;
    bool m_actions = false;
    bool m_markup = false;
};
