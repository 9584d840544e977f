#include "desktop/keyring/KeychainSecretStore.h"

#include "desktop/keyring/DesktopKeyring.h"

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

struct JobOutcome {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    SecretStore::Status status = SecretStore::Status::TimedOut;
    QString secret;
};

// The one thread on which every keychain job runs, with its own event loop. libsecret answers
// on the main context of the thread that asked, so all jobs share one long-lived thread. It is
// never stopped: it ends with the process.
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

// Runs one keychain job on the keychain thread and waits for it at most `bound`. The user
// interface thread thus runs no event of its own meanwhile (nothing re-enters a check), and a
// prompt nobody answers costs the time bound, not the program. A job that outlives its bound
// is left to finish on its own.
SecretStore::Status runJob(const std::function<QKeychain::Job*()>& makeJob,
                           std::chrono::milliseconds bound, QString* secret = nullptr)
{
    auto outcome = std::make_shared<JobOutcome>();
    QMetaObject::invokeMethod(keychainThreadContext(), [makeJob, outcome] {
        QKeychain::Job* job = makeJob();
        QObject::connect(job, &QKeychain::Job::finished, job, [job, outcome] {
            std::lock_guard lock(outcome->mutex);
            outcome->status = statusOf(job->error());
            if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(job))
                outcome->secret = read->textData();
            outcome->finished = true;
            outcome->done.notify_all();
        });
        job->start(); // deletes itself once finished
    });

    std::unique_lock lock(outcome->mutex);
    if (!outcome->done.wait_for(lock, bound, [&] { return outcome->finished; }))
        return SecretStore::Status::TimedOut;
    if (secret)
        *secret = outcome->secret;
    return outcome->status;
}

} // namespace

KeychainSecretStore::KeychainSecretStore(std::chrono::milliseconds timeBound, QString service)
    : m_timeBound(timeBound), m_service(std::move(service))
{
}

QString KeychainSecretStore::serviceFor(const QString& settingsFile)
{
    return DesktopKeyring::serviceFor(settingsFile);
}

SecretStore::Status KeychainSecretStore::read(const QString& key, QString* secret)
{
    return runJob(
        [service = m_service, key] {
            auto* job = new QKeychain::ReadPasswordJob(service);
            job->setKey(key);
            return job;
        },
        m_timeBound, secret);
}

SecretStore::Status KeychainSecretStore::write(const QString& key, const QString& secret)
{
    return runJob(
        [service = m_service, key, secret] {
            auto* job = new QKeychain::WritePasswordJob(service);
            job->setKey(key);
            job->setTextData(secret);
            return job;
        },
        m_timeBound);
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
