/*
 * Plays the desktop's notification service on the session bus, so a test can see what a client
 * sends and choose how it is answered. Calls from the bus are recorded first and then pass through
 * answerHere(), which applies the current mode. The remaining methods let the test act as the
 * desktop, sending the signals a client would receive when a person clicks or closes a notice. A
 * client can reach it between start() and stop().
 */
#include "support/FakeNotificationServer.h"

#include <QDBusConnectionInterface>

namespace
{
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
// Gives each instance its own connection name, since connectToBus() hands back the existing
// connection when a name is reused.
int connections = 0;
} // namespace

FakeNotificationServer::FakeNotificationServer(QStringList offered)
    : capabilities(std::move(offered)),
      m_bus(QDBusConnection::connectToBus(
          QDBusConnection::SessionBus, QStringLiteral("fake-notifications-%1").arg(++connections)))
{
}

FakeNotificationServer::~FakeNotificationServer()
{
    stop();
    QDBusConnection::disconnectFromBus(m_bus.name());
}

bool FakeNotificationServer::start()
{
    // The object goes up before the service name, so a client that sees the name appear finds the
    // object already there.
    return m_bus.registerObject(kPath, this,
                                QDBusConnection::ExportAllSlots |
                                    QDBusConnection::ExportAllProperties) &&
           m_bus.registerService(kService);
}

void FakeNotificationServer::stop()
{
    m_bus.unregisterService(kService);
    m_bus.unregisterObject(kPath);
}

// True when the calling slot should go on and answer normally. On false the reply is withheld or
// an error has been sent, and QtDBus ignores the slot's return value.
bool FakeNotificationServer::answerHere()
{
    switch (mode) {
    case Mode::Answer:
    case Mode::AnswerLater: // only notices are held
        return true;
    case Mode::NeverAnswer:
        setDelayedReply(true);
        m_unanswered.append(message());
        return false;
    case Mode::Refuse:
        sendErrorReply(QDBusError::AccessDenied, QStringLiteral("refused by the test"));
        return false;
    }
    return false;
}

QStringList FakeNotificationServer::GetCapabilities()
{
    ++capabilityCalls;
    return answerHere() ? capabilities : QStringList();
}

uint FakeNotificationServer::Notify(const QString& appName, uint replacesId, const QString& icon,
                                    const QString& summary, const QString& body,
                                    const QStringList& actions, const QVariantMap& hints, int)
{
    // Recorded before the mode is applied, so refused and unanswered notices are listed too, with
    // id 0.
    notices.append(
        {message().signature(), appName, replacesId, icon, summary, body, actions, hints, 0});
    if (!answerHere())
        return 0;
    // A replacement keeps its id: replacesId 7 returns 7 and uses up no new number.
    const uint id = replacesId != 0 ? replacesId : m_nextId++;
    notices.last().id = id;
    // The id is already in the record, but the client learns it only when answerHeld() replies to
    // the stored message.
    if (mode == Mode::AnswerLater) {
        setDelayedReply(true);
        m_held.append({message(), id});
    }
    return id;
}

int FakeNotificationServer::answerHeld()
{
    // The list is emptied as it is taken, so each held call is answered once and a second call
    // returns 0.
    const auto held = std::exchange(m_held, {});
    for (const auto& [call, id] : held)
        m_bus.send(call.createReply(QVariant::fromValue(id)));
    return int(held.size());
}

void FakeNotificationServer::CloseNotification(uint id)
{
    closed.append(id);
    // Reason 3 is the standard's code for a notice closed by this very call. The uint matters: a
    // plain int would change the signal's D-Bus signature.
    if (answerHere())
        emitSignal(QStringLiteral("NotificationClosed"), {id, uint(3)});
}

QString FakeNotificationServer::GetServerInformation(QString& vendor, QString& version,
                                                     QString& specVersion)
{
    vendor = QStringLiteral("test");
    version = QStringLiteral("1");
    specVersion = QStringLiteral("1.2");
    return QStringLiteral("fake");
}

void FakeNotificationServer::emitSignal(const QString& name, const QList<QVariant>& arguments)
{
    QDBusMessage signal = QDBusMessage::createSignal(kPath, kService, name);
    signal.setArguments(arguments);
    m_bus.send(signal);
}

void FakeNotificationServer::setInhibited(bool inhibited)
{
    // Set before the signal goes out, so a client that reads the property in response gets the new
    // value.
    m_inhibited = inhibited;
    QDBusMessage signal =
        QDBusMessage::createSignal(kPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                   QStringLiteral("PropertiesChanged"));
    signal.setArguments(
        {kService, QVariantMap{{QStringLiteral("Inhibited"), inhibited}}, QStringList()});
    m_bus.send(signal);
}

void FakeNotificationServer::invokeAction(uint id, const QString& action)
{
    emitSignal(QStringLiteral("ActionInvoked"), {id, action});
}

void FakeNotificationServer::closeByPerson(uint id)
{
    // Reason 2 means dismissed by the user.
    closeNotice(id, 2);
}

void FakeNotificationServer::closeNotice(uint id, uint reason)
{
    emitSignal(QStringLiteral("NotificationClosed"), {id, reason});
}

void FakeNotificationServer::sendActivationToken(uint id, const QString& token)
{
    // The standard has this signal precede ActionInvoked; nothing here enforces that, so the test
    // must call this before invokeAction().
    emitSignal(QStringLiteral("ActivationToken"), {id, token});
}
