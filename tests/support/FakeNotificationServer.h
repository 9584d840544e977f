#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <utility>

// An org.freedesktop.Notifications server in the test process, on a bus connection of its own
// (so the program's calls really cross the bus), for what a real server cannot be made to do:
// never answer, refuse, answer late, go away and come back, report a click, an activation token,
// a close or do-not-disturb at will, for its own notices or any other id.
class FakeNotificationServer : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
    Q_PROPERTY(bool Inhibited READ inhibited)

public:
    // AnswerLater: notices are held, and answered (shown) by answerHeld().
    enum class Mode { Answer, NeverAnswer, Refuse, AnswerLater };

    struct Notice {
        QString signature; // the D-Bus types of the call's arguments
        QString appName;
        uint replacesId = 0;
        QString icon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        uint id = 0; // the id it was given (0: refused or never answered)
    };

    explicit FakeNotificationServer(QStringList offered = {"actions", "body"});
    ~FakeNotificationServer() override;

    // Takes the well-known name on the bus (false when it could not); stop() gives it up.
    bool start();
    void stop();

    Mode mode = Mode::Answer;
    QStringList capabilities;
    QList<Notice> notices;
    QList<uint> closed;
    int capabilityCalls = 0;

    bool inhibited() const { return m_inhibited; }
    // Changes Inhibited and announces it as a server does.
    void setInhibited(bool inhibited);
    void invokeAction(uint id, const QString& action);
    void sendActivationToken(uint id, const QString& token);
    void closeByPerson(uint id);
    // NotificationClosed as a server sends it: 1 expired, 2 dismissed, 3 closed by a call.
    void closeNotice(uint id, uint reason);
    // Answers the notices held in AnswerLater mode, as taken; how many there were.
    int answerHeld();

public Q_SLOTS:
    QStringList GetCapabilities();
    uint Notify(const QString& appName, uint replacesId, const QString& icon,
                const QString& summary, const QString& body, const QStringList& actions,
                const QVariantMap& hints, int timeout);
    void CloseNotification(uint id);
    QString GetServerInformation(QString& vendor, QString& version, QString& specVersion);

private:
    bool answerHere();
    void emitSignal(const QString& name, const QList<QVariant>& arguments);

    QDBusConnection m_bus;
    bool m_inhibited = false;
    uint m_nextId = 1;
    QList<QDBusMessage> m_unanswered;            // kept so the calls are never answered
    QList<std::pair<QDBusMessage, uint>> m_held; // answered later, with these ids
};
