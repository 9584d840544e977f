#include "desktop/instance/SessionInstanceGuard.h"

#include "desktop/Logging.h"
#include "desktop/instance/ActivationAdaptor.h"

#include <QCryptographicHash>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>

#include <unistd.h>

namespace
{

// How long a later start waits for the running copy to answer.
constexpr int kActivateTimeoutMs = 10000;

// Whether the name's owner describes the object a copy exports. Any other process of the user
// may own the name and answer any call; only a copy names this interface.
bool ownerIsACopy(const QDBusConnection& bus, const QString& name)
{
    const QDBusMessage introspect = QDBusMessage::createMethodCall(
        name, QLatin1String(SessionInstanceGuard::kObjectPath),
        QStringLiteral("org.freedesktop.DBus.Introspectable"), QStringLiteral("Introspect"));
    const QDBusMessage reply = bus.call(introspect, QDBus::Block, kActivateTimeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage && reply.arguments().size() == 1 &&
           reply.arguments().first().toString().contains(
               QStringLiteral("<interface name=\"%1\">")
                   .arg(QLatin1String(SessionInstanceGuard::kInterface)));
}

// The user's own runtime directory, when it is set and is a directory this user may write.
QString usableRuntimeDirectory()
{
    QString dir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QFileInfo info(dir);
    if (dir.isEmpty() || !info.isDir() || !info.isWritable() || info.ownerId() != ::geteuid())
        return QString();
    return dir;
}

} // namespace

SessionInstanceGuard::SessionInstanceGuard(const QString& settingsFile)
    : m_settingsFile(settingsFile), m_busName(busNameFor(settingsFile))
{
}

SessionInstanceGuard::~SessionInstanceGuard()
{
    if (m_activation) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.unregisterService(m_busName);
        bus.unregisterObject(QLatin1String(kObjectPath));
    }
}

QString SessionInstanceGuard::busNameFor(const QString& settingsFile)
{
    // The path as written, made absolute: the file may not exist yet, and resolving links
    // only once it does would give the same file two names.
    const QString path = QDir::cleanPath(QFileInfo(settingsFile).absoluteFilePath());
    const QByteArray hash = QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256);
    // A bus name element may not start with a digit.
    return QStringLiteral("com.ostrel.Notifier.i") + QString::fromLatin1(hash.toHex().left(16));
}

InstanceGuard::Claim SessionInstanceGuard::claim(std::function<void()> activate)
{
    if (QDBusConnection::sessionBus().isConnected())
        return claimOnBus(std::move(activate));
    return claimLockFile();
}

InstanceGuard::Claim SessionInstanceGuard::claimOnBus(std::function<void()> activate)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The object goes up before the name, so a start that finds the name can call it at once.
    auto activation = std::make_unique<ActivationAdaptor>(std::move(activate));
    if (!bus.registerObject(QLatin1String(kObjectPath), activation.get(),
                            QDBusConnection::ExportAllSlots)) {
        qCDebug(lcInstance).noquote() << "the object path is taken in this process:" << kObjectPath;
        return Claim::NoAnswer;
    }

    // Twice: the copy that held the name may end between our claim and our call.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const auto registered =
            bus.interface()->registerService(m_busName, QDBusConnectionInterface::DontQueueService,
                                             QDBusConnectionInterface::DontAllowReplacement);
        if (registered.isValid() &&
            registered.value() == QDBusConnectionInterface::ServiceRegistered) {
            qCDebug(lcInstance).noquote() << "holding" << m_busName << "on the session bus";
            m_activation = std::move(activation);
            return Claim::Held;
        }
        if (!registered.isValid())
            qCDebug(lcInstance).noquote()
                << "claiming" << m_busName << "failed:" << registered.error().message();
        if (!ownerIsACopy(bus, m_busName)) {
            qCDebug(lcInstance).noquote() << m_busName << "is held by a process that is no copy";
            continue;
        }
        const QDBusMessage call =
            QDBusMessage::createMethodCall(m_busName, QLatin1String(kObjectPath),
                                           QLatin1String(kInterface), QStringLiteral("Activate"));
        const QDBusMessage reply = bus.call(call, QDBus::Block, kActivateTimeoutMs);
        if (reply.type() == QDBusMessage::ReplyMessage && reply.signature().isEmpty()) {
            qCDebug(lcInstance).noquote() << "handed over to the copy holding" << m_busName;
            bus.unregisterObject(QLatin1String(kObjectPath));
            return Claim::HandedOver;
        }
        qCDebug(lcInstance).noquote() << "the copy holding" << m_busName
                                      << "did not answer Activate:" << reply.errorMessage();
    }
    bus.unregisterObject(QLatin1String(kObjectPath));
    return Claim::NoAnswer;
}

InstanceGuard::Claim SessionInstanceGuard::claimLockFile()
{
    // Never a shared folder such as /tmp, where another user could take the name first.
    const QFileInfo settings(m_settingsFile);
    const QString runtime = usableRuntimeDirectory();
    const QString lockPath = runtime.isEmpty()
                                 ? settings.absoluteFilePath() + QStringLiteral(".instance.lock")
                                 : runtime + QLatin1Char('/') + m_busName + QStringLiteral(".lock");
    QDir().mkpath(QFileInfo(lockPath).absolutePath());
    m_lock = std::make_unique<QLockFile>(lockPath);
    // A lock left by a copy that crashed is taken over: QLockFile sees its process is gone.
    if (m_lock->tryLock(0)) {
        qCDebug(lcInstance).noquote() << "no session bus: holding the lock file" << lockPath;
        return Claim::Held;
    }
    const QLockFile::LockError error = m_lock->error();
    const bool held = error == QLockFile::LockFailedError;
    m_lock.reset();
    // With nowhere to keep a lock, the program still runs: no guard is better than no program.
    if (held) {
        qCDebug(lcInstance).noquote()
            << "no session bus: the lock file is held by another copy:" << lockPath;
    } else {
        qCDebug(lcInstance).noquote()
            << "no session bus, and no lock file kept: running unguarded:" << lockPath << "error"
            << error;
    }
    return held ? Claim::AlreadyRunning : Claim::Held;
}
