#include "desktop/instance/SessionInstanceGuard.h"

#include "desktop/instance/ActivationAdaptor.h"

#include <QCryptographicHash>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>

namespace
{

// How long a later start waits for the running copy to answer.
constexpr int kActivateTimeoutMs = 10000;

} // namespace

SessionInstanceGuard::SessionInstanceGuard(const QString& settingsFile)
    : m_busName(busNameFor(settingsFile))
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
                            QDBusConnection::ExportAllSlots))
        return Claim::NoAnswer;

    // Twice: the copy that held the name may end between our claim and our call.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const auto registered =
            bus.interface()->registerService(m_busName, QDBusConnectionInterface::DontQueueService,
                                             QDBusConnectionInterface::DontAllowReplacement);
        if (registered.isValid() &&
            registered.value() == QDBusConnectionInterface::ServiceRegistered) {
            m_activation = std::move(activation);
            return Claim::Held;
        }
        const QDBusMessage call =
            QDBusMessage::createMethodCall(m_busName, QLatin1String(kObjectPath),
                                           QLatin1String(kInterface), QStringLiteral("Activate"));
        const QDBusMessage reply = bus.call(call, QDBus::Block, kActivateTimeoutMs);
        if (reply.type() == QDBusMessage::ReplyMessage) {
            bus.unregisterObject(QLatin1String(kObjectPath));
            return Claim::HandedOver;
        }
    }
    bus.unregisterObject(QLatin1String(kObjectPath));
    return Claim::NoAnswer;
}

InstanceGuard::Claim SessionInstanceGuard::claimLockFile()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    m_lock =
        std::make_unique<QLockFile>(dir + QLatin1Char('/') + m_busName + QStringLiteral(".lock"));
    // A lock left by a copy that crashed is taken over: QLockFile sees its process is gone.
    if (m_lock->tryLock(0))
        return Claim::Held;
    const bool held = m_lock->error() == QLockFile::LockFailedError;
    m_lock.reset();
    // With nowhere to keep a lock, the program still runs: no guard is better than no program.
    return held ? Claim::AlreadyRunning : Claim::Held;
}
