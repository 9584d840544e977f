#include "desktop/keyring/KeychainSecretStore.h"

#include "desktop/Logging.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QThread>
#include <qt6keychain/keychain.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace
{

SecretStore::Status statusOf(QKeychain::Error error)
{
    switch (error) {
    case QKeychain::NoError:
        return SecretStore::Status::Ok;
    case QKeychain::EntryNotFound:
        return SecretStore::Status::NotFound;
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser:
        return SecretStore::Status::Denied;
    case QKeychain::NoBackendAvailable:
    case QKeychain::OtherError:
        return SecretStore::Status::Unavailable;
    default:
        return SecretStore::Status::Failed;
    }
}

const char* nameOf(SecretStore::Status status)
{
    switch (status) {
    case SecretStore::Status::Ok:
        return "ok";
    case SecretStore::Status::NotFound:
        return "not found";
    case SecretStore::Status::Unavailable:
        return "unavailable";
    case SecretStore::Status::Denied:
        return "denied";
    case SecretStore::Status::TimedOut:
        return "timed out";
    case SecretStore::Status::Failed:
        return "failed";
    case SecretStore::Status::NotSaved:
        return "not saved";
    }
    return "?";
}

const char* nameOf(const QKeychain::Job* job)
{
    if (qobject_cast<const QKeychain::ReadPasswordJob*>(job))
        return "read";
    if (qobject_cast<const QKeychain::WritePasswordJob*>(job))
        return "write";
    return "remove";
}

// Which keyring QtKeychain reaches: it picks the Secret Service or KWallet's own interface by
// the desktop and says not which, so the log names the processes that own those names now.
void logKeyrings()
{
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()) {
        qCDebug(lcKeyring).noquote() << "no session bus: no keyring";
        return;
    }
    for (const char* name : {"org.freedesktop.secrets", "org.kde.kwalletd5", "org.kde.kwalletd6"}) {
        const QDBusReply<uint> pid = bus.interface()->servicePid(QLatin1String(name));
        if (!pid.isValid()) {
            qCDebug(lcKeyring).noquote() << name << "not on the bus";
            continue;
        }
        QFile comm(QStringLiteral("/proc/%1/comm").arg(pid.value()));
        const QByteArray process = comm.open(QIODevice::ReadOnly) ? comm.readAll().trimmed() : "?";
        qCDebug(lcKeyring).nospace()
            << name << ": " << process.constData() << " (pid " << pid.value() << ")";
    }
}

// The one thread on which every keychain job runs, with its own event loop. libsecret answers
// on the main context of the thread that asked, and QtKeychain runs its jobs one after another
// on the thread they were started on, so all jobs share one long-lived thread, which no wait of
// the program's main thread holds up. It is never stopped: it ends with the process.
QObject* keychainThreadContext()
{
    static QObject* context = [] {
        auto* thread = new QThread;
        thread->setObjectName(QStringLiteral("keychain"));
        thread->start();
        auto* object = new QObject;
        object->moveToThread(thread);
        return object;
    }();
    return context;
}

using Finished = std::function<void(SecretStore::Status, const QString&)>;

// Starts one keychain job on the keychain thread; `finished` runs there when it ends.
void startJob(const std::function<QKeychain::Job*()>& makeJob, Finished finished)
{
    QMetaObject::invokeMethod(keychainThreadContext(), [makeJob, finished = std::move(finished)] {
        static bool keyringsLogged = false; // on this thread only
        if (!keyringsLogged && lcKeyring().isDebugEnabled()) {
            logKeyrings();
            keyringsLogged = true;
        }
        QKeychain::Job* job = makeJob();
        QObject::connect(job, &QKeychain::Job::finished, job, [job, finished] {
            const auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(job);
            const SecretStore::Status status = statusOf(job->error());
            // Never the secret: what was asked, and how it ended.
            qCDebug(lcKeyring).noquote()
                << QStringLiteral("%1 \"%2\" of \"%3\": %4%5")
                       .arg(QLatin1String(nameOf(job)), job->key(), job->service(),
                            QLatin1String(nameOf(status)),
                            job->error() == QKeychain::NoError ? QString()
                                                               : " (" + job->errorString() + ")");
            finished(status, read ? read->textData() : QString());
        });
        job->start(); // deletes itself once finished
    });
}

struct JobOutcome {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    SecretStore::Status status = SecretStore::Status::TimedOut;
    QString secret;
};

// Runs one keychain job and waits for it at most `bound`. The calling thread runs no event of
// its own meanwhile (nothing re-enters a check), and a prompt nobody answers costs the time
// bound, not the program. A job that outlives its bound is left to finish on its own.
SecretStore::Status runJob(const std::function<QKeychain::Job*()>& makeJob,
                           std::chrono::milliseconds bound, QString* secret = nullptr)
{
    auto outcome = std::make_shared<JobOutcome>();
    startJob(makeJob, [outcome](SecretStore::Status status, const QString& text) {
        std::lock_guard lock(outcome->mutex);
        outcome->status = status;
        outcome->secret = text;
        outcome->finished = true;
        outcome->done.notify_all();
    });
    std::unique_lock lock(outcome->mutex);
    if (!outcome->done.wait_for(lock, bound, [&] { return outcome->finished; })) {
        qCDebug(lcKeyring).noquote() << "no answer within" << bound.count() << "ms: left to finish";
        return SecretStore::Status::TimedOut;
    }
    if (secret)
        *secret = outcome->secret;
    return outcome->status;
}

// Runs one keychain job and hands its outcome to `done` on the main thread, if `context` is
// still there then.
void runJobLater(const std::function<QKeychain::Job*()>& makeJob, QObject* context, Finished done)
{
    startJob(makeJob, [guard = QPointer<QObject>(context),
                       done = std::move(done)](SecretStore::Status status, const QString& text) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, done, status, text] {
                if (guard)
                    done(status, text);
            },
            Qt::QueuedConnection);
    });
}

} // namespace

KeychainSecretStore::KeychainSecretStore(std::chrono::milliseconds timeBound, QString service)
    : m_timeBound(timeBound), m_service(std::move(service))
{
}

QString KeychainSecretStore::serviceFor(const QString& settingsFile)
{
    const QString usual = QDir::homePath() + QStringLiteral("/.config/Ostrel/Ostrel.conf");
    if (QFileInfo(settingsFile).absoluteFilePath() == QFileInfo(usual).absoluteFilePath())
        return QLatin1String(kService);
    return QLatin1String(kService) + QStringLiteral(" (") + settingsFile + QLatin1Char(')');
}

namespace
{

std::function<QKeychain::Job*()> readJob(const QString& service, const QString& key)
{
    return [service, key] {
        auto* job = new QKeychain::ReadPasswordJob(service);
        job->setKey(key);
        return job;
    };
}

std::function<QKeychain::Job*()> writeJob(const QString& service, const QString& key,
                                          const QString& secret)
{
    return [service, key, secret] {
        auto* job = new QKeychain::WritePasswordJob(service);
        job->setKey(key);
        job->setTextData(secret);
        return job;
    };
}

} // namespace

SecretStore::Status KeychainSecretStore::read(const QString& key, QString* secret)
{
    return runJob(readJob(m_service, key), m_timeBound, secret);
}

SecretStore::Status KeychainSecretStore::write(const QString& key, const QString& secret)
{
    return runJob(writeJob(m_service, key, secret), m_timeBound);
}

SecretStore::Status KeychainSecretStore::remove(const QString& key)
{
    return runJob(
        [service = m_service, key] {
            auto* job = new QKeychain::DeletePasswordJob(service);
            job->setKey(key);
            return job;
        },
        m_timeBound);
}

void KeychainSecretStore::readLater(const QString& key, QObject* context, ReadDone done)
{
    runJobLater(readJob(m_service, key), context, std::move(done));
}

void KeychainSecretStore::writeLater(const QString& key, const QString& secret, QObject* context,
                                     Done done)
{
    runJobLater(writeJob(m_service, key, secret), context,
                [done = std::move(done)](Status status, const QString&) { done(status); });
}
