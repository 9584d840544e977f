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
//
// The new-mail notice keeps its id while the desktop keeps it: one the server closed as expired
// stays in its list (KDE Plasma's history), so the next notice replaces it and no new mail
// withdraws it; one the person dismissed, or that was closed by a call, is forgotten. A click
// acts once per notice, however often the server reports it; signals about other programs'
// notices are ignored.
class FreedesktopNotifications final : public QObject, public DesktopNotifications
{
    Q_OBJECT

public:
    // appName and appId (the desktop entry's name and the icon's) go with every notice; a call
    // not answered within callTimeoutMs counts as failed.
    FreedesktopNotifications(QString appName, QString appId, int callTimeoutMs = 25000);
    ~FreedesktopNotifications() override;

    void showNewMail(const QString& summary, const QString& body,
                     std::function<void(bool shown)> answered = {}) override;
    void withdrawNewMail() override;
    void tell(Told notice) override;

    // The reasons a server gives for a closed notice.
    enum CloseReason : uint { Expired = 1, Dismissed = 2, ClosedByCall = 3 };

private:
    struct Notice {
        QString summary;
        QString body;
        std::function<void(bool)> answered;
    };
    // A notice of ours the server holds: its clicks count once.
    struct Own {
        uint id = 0;
        ClickHandler click; // empty: the new-mail notice's handler
        QString token;      // the activation token the server sent for its next click
        bool acted = false;
    };

    NotificationsInterface& server();
    void watch();
    void pump();
    void askCapabilities();
    void sendNotice();
    void sendWithdrawal();
    void serverChanged();
    void remember(uint id, ClickHandler click);
    Own* own(uint id);
    QStringList actions(const QString& label) const;
    void onActionInvoked(uint id, const QString& action);
    void onActivationToken(uint id, const QString& token);
    void onNotificationClosed(uint id, uint reason);
    QDBusPendingCallWatcher* whenAnswered(const QDBusPendingCall& call);

    QString m_appName;
    QString m_appId;
    QString m_appIcon; // the icon's name, or its file where the server cannot look the name up
    int m_timeoutMs;
    NotificationsInterface* m_server = nullptr; // made at the first notice
    bool m_watching = false;
    QDBusServiceWatcher* m_serverWatcher = nullptr;

    std::optional<Notice> m_wanted; // the newest wish
    quint64 m_wantedSerial = 0;
    quint64 m_shownSerial = 0; // the wish last sent (taken or refused)
    uint m_id = 0;             // the new-mail notice the server holds now
    QList<Own> m_own;          // recent notices, whose clicks are ours
    bool m_busy = false;       // one call at a time, so ids never cross
    bool m_capabilitiesKnown = false;
    bool m_actions = false;
    bool m_markup = false;
};
