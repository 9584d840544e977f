#include "desktop/keyring/SecretServiceStore.h"

#include "desktop/keyring/PromptWatcher.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QThread>

#include <condition_variable>
#include <mutex>

namespace
{

using Clock = std::chrono::steady_clock;
using Attributes = QMap<QString, QString>;
using Paths = QList<QDBusObjectPath>;
using Status = SecretStore::Status;

constexpr const char* kSecrets = "org.freedesktop.secrets";
constexpr const char* kServicePath = "/org/freedesktop/secrets";
constexpr const char* kServiceInterface = "org.freedesktop.Secret.Service";
constexpr const char* kCollectionInterface = "org.freedesktop.Secret.Collection";
constexpr const char* kItemInterface = "org.freedesktop.Secret.Item";
constexpr const char* kPromptInterface = "org.freedesktop.Secret.Prompt";
constexpr const char* kSessionInterface = "org.freedesktop.Secret.Session";
// What the Secret Service answers with "/" for: no prompt needed, no such alias.
constexpr const char* kNoObject = "/";

// A secret as it crosses the bus: the session it is encoded for, the encoding's parameters,
// the value and its content type.
struct SecretValue {
    QDBusObjectPath session;
    QByteArray parameters;
    QByteArray value;
    QString contentType;
};

QDBusArgument& operator<<(QDBusArgument& out, const SecretValue& secret)
{
    out.beginStructure();
    out << secret.session << secret.parameters << secret.value << secret.contentType;
    out.endStructure();
    return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, SecretValue& secret)
{
    in.beginStructure();
    in >> secret.session >> secret.parameters >> secret.value >> secret.contentType;
    in.endStructure();
    return in;
}

} // namespace

Q_DECLARE_METATYPE(SecretValue)

namespace
{

// The attributes QtKeychain gives its items through libsecret. Lookups leave the schema out,
// as libsecret does for QtKeychain's, so that items of its older versions are found too.
Attributes attributesFor(const QString& service, const QString& key)
{
    return {{QStringLiteral("server"), service}, {QStringLiteral("user"), key}};
}

Attributes textAttributesFor(const QString& service, const QString& key)
{
    Attributes attributes = attributesFor(service, key);
    attributes.insert(QStringLiteral("type"), QStringLiteral("plaintext"));
    return attributes;
}

Status statusOfError(const QString& name, bool timedOut)
{
    // NoReply also comes at once when the service leaves the bus before it answers.
    if (name == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
        name == QLatin1String("org.freedesktop.DBus.Error.Timeout") ||
        name == QLatin1String("org.freedesktop.DBus.Error.TimedOut"))
        return timedOut ? Status::TimedOut : Status::Unavailable;
    // Nobody owns the name and nothing can be started for it, or what answers is no Secret
    // Service (an older KWallet keeps only its own interface).
    if (name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
        name == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner") ||
        name == QLatin1String("org.freedesktop.DBus.Error.Disconnected") ||
        name == QLatin1String("org.freedesktop.DBus.Error.NoServer") ||
        name == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod") ||
        name == QLatin1String("org.freedesktop.DBus.Error.UnknownInterface") ||
        name == QLatin1String("org.freedesktop.DBus.Error.UnknownObject") ||
        name.startsWith(QLatin1String("org.freedesktop.DBus.Error.Spawn.")))
        return Status::Unavailable;
    if (name == QLatin1String("org.freedesktop.Secret.Error.IsLocked") ||
        name == QLatin1String("org.freedesktop.DBus.Error.AccessDenied"))
        return Status::Denied;
    if (name == QLatin1String("org.freedesktop.Secret.Error.NoSuchObject"))
        return Status::NotFound;
    return Status::Failed;
}

// Started at the first prompt, which most runs never see; it ends with the process.
QThread* promptThread()
{
    static QThread* thread = [] {
        auto* started = new QThread;
        started->setObjectName(QStringLiteral("secret-prompt"));
        started->start();
        return started;
    }();
    return thread;
}

// One call of the store: the method calls it makes share one deadline.
class Conversation
{
public:
    // With `ownPromptConnection`, unlocking (which may prompt) goes over a connection of its own.
    Conversation(const QDBusConnection& bus, Clock::time_point deadline,
                 bool ownPromptConnection = false)
        : m_bus(bus), m_deadline(deadline), m_ownPromptConnection(ownPromptConnection)
    {
    }

    ~Conversation()
    {
        if (!m_session.path().isEmpty())
            m_bus.send(QDBusMessage::createMethodCall(QLatin1String(kSecrets), m_session.path(),
                                                      QLatin1String(kSessionInterface),
                                                      QStringLiteral("Close")));
    }

    Conversation(const Conversation&) = delete;
    Conversation& operator=(const Conversation&) = delete;

    // Calls a method and waits for its answer until the deadline, running no events.
    Status call(const QString& path, const char* interface, const QString& method,
                const QVariantList& arguments, QVariantList* answer = nullptr)
    {
        m_lastError.clear();
        if (!m_bus.isConnected())
            return Status::Unavailable;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(m_deadline - Clock::now());
        if (left.count() <= 0)
            return Status::TimedOut;
        QDBusMessage message = QDBusMessage::createMethodCall(QLatin1String(kSecrets), path,
                                                              QLatin1String(interface), method);
        message.setArguments(arguments);
        const auto asked = Clock::now();
        const QDBusMessage reply = m_bus.call(message, QDBus::Block, int(left.count()));
        if (reply.type() != QDBusMessage::ReplyMessage) {
            m_lastError = reply.errorName();
            // The timeout of a blocking call may end a little early.
            const bool waitedItsTime = Clock::now() - asked >= left * 9 / 10;
            return statusOfError(m_lastError, waitedItsTime);
        }
        if (answer)
            *answer = reply.arguments();
        return Status::Ok;
    }

    Status callService(const QString& method, const QVariantList& arguments,
                       QVariantList* answer = nullptr)
    {
        return call(QLatin1String(kServicePath), kServiceInterface, method, arguments, answer);
    }

    const QString& lastError() const { return m_lastError; }

    Status search(const Attributes& attributes, Paths* unlocked, Paths* locked)
    {
        QVariantList answer;
        const Status status =
            callService(QStringLiteral("SearchItems"), {QVariant::fromValue(attributes)}, &answer);
        if (status != Status::Ok)
            return status;
        if (answer.size() != 2)
            return Status::Failed;
        *unlocked = qdbus_cast<Paths>(answer.at(0));
        *locked = qdbus_cast<Paths>(answer.at(1));
        return Status::Ok;
    }

    // Asks the desktop to unlock the objects; it may ask the person for the keyring's
    // password first. The prompt's answer is a signal, and QtDBus holds back the signals of
    // the application's shared connection until its event loop first runs, which at start-up
    // it has not: so the unlocking, from the request to the answer, goes over a connection of
    // the program's own, opened the first time the keyring is found locked.
    Status unlock(const Paths& objects)
    {
        if (!m_ownPromptConnection)
            return unlockHere(objects);
        static const QDBusConnection prompting = QDBusConnection::connectToBus(
            QDBusConnection::SessionBus, QStringLiteral("ostrel-keyring-prompt"));
        Conversation asking(prompting, m_deadline);
        return asking.unlockHere(objects);
    }

    Status unlockHere(const Paths& objects)
    {
        QVariantList answer;
        const Status status =
            callService(QStringLiteral("Unlock"), {QVariant::fromValue(objects)}, &answer);
        if (status != Status::Ok)
            return status;
        if (answer.size() != 2)
            return Status::Failed;
        const auto prompt = qdbus_cast<QDBusObjectPath>(answer.at(1));
        // An unlock prompt still open at the deadline is left to the person: gnome-keyring
        // (42, as in Debian 12) aborts when one is dismissed while it asks for the password,
        // taking every secret of the session with it. Answered later, it unlocks the keyring
        // for the next call; gnome-keyring shows one such prompt at a time.
        if (prompt.path() != QLatin1String(kNoObject))
            return completePrompt(prompt, nullptr, AtDeadline::Leave);
        return qdbus_cast<Paths>(answer.at(0)).size() == objects.size() ? Status::Ok
                                                                        : Status::Denied;
    }

    enum class AtDeadline { Dismiss, Leave };

    // Shows the prompt and waits for the person until the deadline: a prompt dismissed is a
    // refusal; one still open at the deadline is dismissed unless told to leave it.
    Status completePrompt(const QDBusObjectPath& prompt, QDBusVariant* result = nullptr,
                          AtDeadline atDeadline = AtDeadline::Dismiss)
    {
        auto outcome = std::make_shared<PromptOutcome>();
        auto* watcher = new PromptWatcher(outcome);
        watcher->moveToThread(promptThread());
        const QString service = QLatin1String(kSecrets);
        const QString interface = QLatin1String(kPromptInterface);
        const QString completed = QStringLiteral("Completed");
        if (!m_bus.connect(service, prompt.path(), interface, completed, watcher,
                           SLOT(completed(bool, QDBusVariant)))) {
            watcher->deleteLater();
            return Status::Failed;
        }
        // No window of ours to attach the prompt to: the tray icon has none.
        Status status =
            call(prompt.path(), kPromptInterface, QStringLiteral("Prompt"), {QString()});
        if (status == Status::Ok) {
            std::unique_lock lock(outcome->mutex);
            if (!outcome->done.wait_until(lock, m_deadline, [&] { return outcome->completed; }))
                status = Status::TimedOut;
            else if (outcome->dismissed)
                status = Status::Denied;
            else if (result)
                *result = outcome->result;
        }
        if (status == Status::TimedOut && atDeadline == AtDeadline::Dismiss)
            m_bus.send(QDBusMessage::createMethodCall(service, prompt.path(), interface,
                                                      QStringLiteral("Dismiss")));
        m_bus.disconnect(service, prompt.path(), interface, completed, watcher,
                         SLOT(completed(bool, QDBusVariant)));
        watcher->deleteLater();
        return status;
    }

    // The secret crosses the bus unencrypted ("plain"): the session bus is private to the
    // user, and any process of the user's may ask the unlocked keyring for it anyway. The
    // encrypted kind would need a Diffie-Hellman exchange and a cipher, that is, a
    // cryptography library loaded at start, for no protection the bus does not already give.
    Status openSession()
    {
        QVariantList answer;
        const Status status = callService(
            QStringLiteral("OpenSession"),
            {QStringLiteral("plain"), QVariant::fromValue(QDBusVariant(QString()))}, &answer);
        if (status != Status::Ok)
            return status;
        if (answer.size() != 2)
            return Status::Failed;
        m_session = qdbus_cast<QDBusObjectPath>(answer.at(1));
        return Status::Ok;
    }

    const QDBusObjectPath& session() const { return m_session; }

    // The collection the "default" alias names, made when there is none (the person then
    // chooses its password), as libsecret does.
    Status defaultCollection(QDBusObjectPath* collection)
    {
        QVariantList answer;
        Status status =
            callService(QStringLiteral("ReadAlias"), {QStringLiteral("default")}, &answer);
        if (status != Status::Ok)
            return status;
        if (answer.size() != 1)
            return Status::Failed;
        *collection = qdbus_cast<QDBusObjectPath>(answer.at(0));
        if (collection->path() != QLatin1String(kNoObject))
            return Status::Ok;

        const QVariantMap properties{{QStringLiteral("org.freedesktop.Secret.Collection.Label"),
                                      QStringLiteral("Default keyring")}};
        status = callService(QStringLiteral("CreateCollection"),
                             {properties, QStringLiteral("default")}, &answer);
        if (status != Status::Ok)
            return status;
        if (answer.size() != 2)
            return Status::Failed;
        *collection = qdbus_cast<QDBusObjectPath>(answer.at(0));
        if (collection->path() != QLatin1String(kNoObject))
            return Status::Ok;
        QDBusVariant made;
        status = completePrompt(qdbus_cast<QDBusObjectPath>(answer.at(1)), &made);
        if (status == Status::Ok)
            *collection = qdbus_cast<QDBusObjectPath>(made.variant());
        return status;
    }

private:
    QDBusConnection m_bus;
    Clock::time_point m_deadline;
    bool m_ownPromptConnection = false;
    QDBusObjectPath m_session;
    QString m_lastError;
};

void registerBusTypes()
{
    static std::once_flag once;
    std::call_once(once, [] {
        qDBusRegisterMetaType<SecretValue>();
        qDBusRegisterMetaType<Attributes>();
    });
}

} // namespace

SecretServiceStore::SecretServiceStore(std::chrono::milliseconds timeBound, QString service)
    : SecretServiceStore(timeBound, std::move(service), QDBusConnection::sessionBus())
{
}

SecretServiceStore::SecretServiceStore(std::chrono::milliseconds timeBound, QString service,
                                       const QDBusConnection& bus)
    : m_timeBound(timeBound), m_service(std::move(service)),
      m_bus(std::make_unique<QDBusConnection>(bus)),
      m_onSessionBus(bus.name() == QDBusConnection::sessionBus().name())
{
    registerBusTypes();
}

SecretServiceStore::~SecretServiceStore() = default;

SecretStore::Status SecretServiceStore::read(const QString& key, QString* secret)
{
    Conversation talk(*m_bus, Clock::now() + m_timeBound, m_onSessionBus);
    Paths unlocked;
    Paths locked;
    Status status = talk.search(textAttributesFor(m_service, key), &unlocked, &locked);
    if (status != Status::Ok)
        return status;
    if (unlocked.isEmpty()) {
        if (locked.isEmpty())
            return Status::NotFound;
        status = talk.unlock(locked);
        if (status != Status::Ok)
            return status;
        unlocked = locked;
    }
    status = talk.openSession();
    if (status != Status::Ok)
        return status;

    QVariantList answer;
    status = talk.callService(QStringLiteral("GetSecrets"),
                              {QVariant::fromValue(unlocked), QVariant::fromValue(talk.session())},
                              &answer);
    if (status != Status::Ok)
        return status;
    if (answer.size() != 1 || !answer.at(0).canConvert<QDBusArgument>())
        return Status::Failed;
    // Items the service keeps back (locked again meanwhile) are missing from its answer.
    QMap<QString, QByteArray> values;
    const auto map = answer.at(0).value<QDBusArgument>();
    map.beginMap();
    while (!map.atEnd()) {
        QDBusObjectPath item;
        SecretValue value;
        map.beginMapEntry();
        map >> item >> value;
        map.endMapEntry();
        values.insert(item.path(), value.value);
    }
    map.endMap();
    for (const QDBusObjectPath& item : unlocked) {
        if (values.contains(item.path())) {
            if (secret)
                *secret = QString::fromUtf8(values.value(item.path()));
            return Status::Ok;
        }
    }
    return Status::Denied;
}

SecretStore::Status SecretServiceStore::write(const QString& key, const QString& secret)
{
    Conversation talk(*m_bus, Clock::now() + m_timeBound, m_onSessionBus);
    QDBusObjectPath collection;
    Status status = talk.defaultCollection(&collection);
    if (status != Status::Ok)
        return status;
    status = talk.openSession();
    if (status != Status::Ok)
        return status;

    Attributes attributes = textAttributesFor(m_service, key);
    attributes.insert(QStringLiteral("xdg:schema"), QStringLiteral("org.qt.keychain"));
    const QVariantMap properties{{QStringLiteral("org.freedesktop.Secret.Item.Label"), m_service},
                                 {QStringLiteral("org.freedesktop.Secret.Item.Attributes"),
                                  QVariant::fromValue(attributes)}};
    const SecretValue value{talk.session(), {}, secret.toUtf8(), QStringLiteral("text/plain")};
    // An item with the same attributes is replaced, not doubled.
    const QVariantList arguments{properties, QVariant::fromValue(value), true};
    QVariantList answer;
    status = talk.call(collection.path(), kCollectionInterface, QStringLiteral("CreateItem"),
                       arguments, &answer);
    if (status == Status::Denied &&
        talk.lastError() == QLatin1String("org.freedesktop.Secret.Error.IsLocked")) {
        status = talk.unlock({collection});
        if (status != Status::Ok)
            return status;
        status = talk.call(collection.path(), kCollectionInterface, QStringLiteral("CreateItem"),
                           arguments, &answer);
    }
    if (status != Status::Ok)
        return status;
    if (answer.size() != 2)
        return Status::Failed;
    const auto prompt = qdbus_cast<QDBusObjectPath>(answer.at(1));
    if (prompt.path() != QLatin1String(kNoObject))
        return talk.completePrompt(prompt);
    return Status::Ok;
}

SecretStore::Status SecretServiceStore::remove(const QString& key)
{
    Conversation talk(*m_bus, Clock::now() + m_timeBound, m_onSessionBus);
    Paths unlocked;
    Paths locked;
    // Every kind QtKeychain may have stored under the key (text or binary).
    Status status = talk.search(attributesFor(m_service, key), &unlocked, &locked);
    if (status != Status::Ok)
        return status;
    if (unlocked.isEmpty() && locked.isEmpty())
        return Status::NotFound;
    if (!locked.isEmpty()) {
        status = talk.unlock(locked);
        if (status != Status::Ok)
            return status;
    }
    for (const QDBusObjectPath& item : unlocked + locked) {
        QVariantList answer;
        status = talk.call(item.path(), kItemInterface, QStringLiteral("Delete"), {}, &answer);
        // Gone meanwhile: what was asked is done.
        if (status == Status::NotFound)
            continue;
        if (status != Status::Ok)
            return status;
        if (answer.size() != 1)
            return Status::Failed;
        const auto prompt = qdbus_cast<QDBusObjectPath>(answer.at(0));
        if (prompt.path() != QLatin1String(kNoObject)) {
            status = talk.completePrompt(prompt);
            if (status != Status::Ok)
                return status;
        }
    }
    return Status::Ok;
}
