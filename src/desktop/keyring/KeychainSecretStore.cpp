#include "desktop/keyring/KeychainSecretStore.h"

#include "desktop/Logging.h"
#include "desktop/keyring/KeyringInterfaces.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QThread>
#include <QTimer>
#include <qt6keychain/keychain.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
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
    case SecretStore::Status::Locked:
        return "locked";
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

// Whether the person's desktop is KDE's (XDG_CURRENT_DESKTOP may list several names).
bool onKde()
{
    const QList<QByteArray> names = qgetenv("XDG_CURRENT_DESKTOP").split(':');
    return std::any_of(names.begin(), names.end(), [](const QByteArray& name) {
        return name.compare("KDE", Qt::CaseInsensitive) == 0;
    });
}

// Long enough for D-Bus to start the wallet service on a slow, busy machine.
constexpr int kWalletStartMs = 60000;
// A question about the Secret Service's lock state: it answers at once or not at all.
constexpr int kLockQuestionMs = 5000;

// Which keyring QtKeychain speaks to: decided on the keychain thread before its first job.
enum class Decided { Not, Generic, KWallet };
std::atomic<Decided> g_decided{Decided::Not};

// QtKeychain picks its keyring once per process, at its first job: on KDE, KWallet only when
// the wallet service answers within half a second, which one that D-Bus must start first does
// not. So on KDE the service is started, and waited for, before that first job: the wait holds
// only the keychain thread. Elsewhere QtKeychain takes the Secret Service.
void decideKeyring()
{
    if (g_decided.load() != Decided::Not)
        return;
    Decided decided = Decided::Generic;
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (onKde() && bus.isConnected()) {
        KWalletInterface wallet(bus, kWalletStartMs);
        QDBusPendingReply<QString> answer = wallet.networkWallet();
        answer.waitForFinished();
        if (answer.isError()) {
            qCDebug(lcKeyring).noquote()
                << "KDE's wallet service did not start:" << answer.error().message();
        } else {
            qCDebug(lcKeyring).noquote() << "KDE's wallet service answers: KWallet";
            decided = Decided::KWallet;
        }
    }
    g_decided.store(decided);
}

// The Secret Service's default collection is locked now (a prompt was cancelled, or none came).
bool defaultCollectionLocked()
{
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    SecretServiceInterface service(bus, kLockQuestionMs);
    QDBusPendingReply<QDBusObjectPath> alias = service.readAlias(QStringLiteral("default"));
    alias.waitForFinished();
    if (alias.isError() || alias.value().path() == QLatin1String("/"))
        return false;
    SecretCollectionInterface collection(bus, alias.value().path(), kLockQuestionMs);
    QDBusPendingReply<QDBusVariant> locked = collection.locked();
    locked.waitForFinished();
    return !locked.isError() && locked.value().variant().toBool();
}

bool secretServiceOnBus()
{
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    const QString name = QLatin1String(SecretServiceInterface::kService);
    return bus.interface()->isServiceRegistered(name).value() ||
           bus.interface()->activatableServiceNames().value().contains(name);
}

// QtKeychain tells a cancelled Secret Service prompt as no entry (when reading) or as an error
// it does not name: the lock state tells them apart from a missing entry and a missing keyring.
SecretStore::Status refined(SecretStore::Status status, bool reading)
{
    if (g_decided.load() == Decided::KWallet)
        return status;
    if (status == SecretStore::Status::NotFound && reading)
        return defaultCollectionLocked() ? SecretStore::Status::Denied : status;
    if (status == SecretStore::Status::Unavailable && secretServiceOnBus())
        return defaultCollectionLocked() ? SecretStore::Status::Denied
                                         : SecretStore::Status::Failed;
    return status;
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
        decideKeyring();
        static bool keyringsLogged = false; // on this thread only
        if (!keyringsLogged && lcKeyring().isDebugEnabled()) {
            logKeyrings();
            keyringsLogged = true;
        }
        QKeychain::Job* job = makeJob();
        QObject::connect(job, &QKeychain::Job::finished, job, [job, finished] {
            const auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(job);
            const SecretStore::Status status = refined(statusOf(job->error()), read != nullptr);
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

std::function<QKeychain::Job*()> removeJob(const QString& service, const QString& key)
{
    return [service, key] {
        auto* job = new QKeychain::DeletePasswordJob(service);
        job->setKey(key);
        return job;
    };
}

// The helper's time bound: the Secret Service answers at once when it holds the password
// unlocked; a prompt may take a person a while.
constexpr int kHelperMs = 30000;

// The program's own copy as a helper for the other keyring: QtKeychain picks its keyring by the
// environment once per process, so this one, with KDE's marks taken away, reads the Secret
// Service. Its log goes where this copy's goes; a secret comes only through the pipe.
QProcess* startHelper(const QString& what, const QString& service, const QString& key,
                      QObject* parent)
{
    auto* helper = new QProcess(parent);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("X-Generic"));
    environment.remove(QStringLiteral("DESKTOP_SESSION"));
    const QStringList names = environment.keys();
    for (const QString& name : names)
        if (name.startsWith(QLatin1String("KDE_")))
            environment.remove(name);
    helper->setProcessEnvironment(environment);
    helper->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    helper->setProgram(QCoreApplication::applicationFilePath());
    helper->setArguments(
        {QLatin1String(KeychainSecretStore::kOtherKeyringOption), what, service, key});
    // Bounded: a helper that hangs is ended, and what it did not answer counts as nothing.
    QTimer::singleShot(kHelperMs, helper, [helper] {
        qCDebug(lcKeyring) << "the other keyring's helper did not answer in time: ended";
        helper->kill();
    });
    QObject::connect(helper, &QProcess::errorOccurred, helper, [helper](QProcess::ProcessError) {
        qCDebug(lcKeyring).noquote() << "the other keyring's helper:" << helper->errorString();
    });
    helper->start(QIODevice::ReadOnly);
    return helper;
}

// A password that KWallet lacks while the settings file says the keyring holds it may sit in
// the Secret Service, where an earlier version on KDE sometimes put it. It is read from there,
// written to KWallet, and removed from the Secret Service only once KWallet has it: never lost
// on the way. Tried once per run for each entry; finding nothing leaves "no entry".
void findInOtherKeyring(const QString& service, const QString& key, QObject* context,
                        const Finished& done)
{
    static QSet<QString> tried; // main thread only
    if (!context || tried.contains(service + QLatin1Char('\n') + key)) {
        done(SecretStore::Status::NotFound, QString());
        return;
    }
    tried.insert(service + QLatin1Char('\n') + key);
    qCDebug(lcKeyring).noquote() << QStringLiteral("\"%1\" of \"%2\" not in KWallet: asking the "
                                                   "Secret Service")
                                        .arg(key, service);
    QProcess* reader = startHelper(QStringLiteral("read"), service, key, context);
    QObject::connect(
        reader, &QProcess::finished, context,
        [reader, service, key, context, done](int exitCode, QProcess::ExitStatus exitStatus) {
            reader->deleteLater();
            const QString secret = QString::fromUtf8(reader->readAllStandardOutput());
            if (exitStatus != QProcess::NormalExit || exitCode != 0) {
                qCDebug(lcKeyring).noquote()
                    << "the Secret Service holds no password of" << service;
                done(SecretStore::Status::NotFound, QString());
                return;
            }
            runJobLater(
                writeJob(service, key, secret), context,
                [service, key, context, done, secret](SecretStore::Status written, const QString&) {
                    if (written != SecretStore::Status::Ok) {
                        // Still there to be found: the password stays where it was.
                        qCDebug(lcKeyring).noquote()
                            << "KWallet did not keep the password: it stays in the Secret Service";
                    } else {
                        qCDebug(lcKeyring).noquote()
                            << "the password moved from the Secret Service to KWallet";
                        QProcess* remover =
                            startHelper(QStringLiteral("remove"), service, key, context);
                        QObject::connect(
                            remover, &QProcess::finished, remover,
                            [remover](int code, QProcess::ExitStatus status) {
                                remover->deleteLater();
                                qCDebug(lcKeyring).noquote()
                                    << (status == QProcess::NormalExit && code == 0
                                            ? "the Secret Service's copy removed"
                                            : "the Secret Service's copy could not be removed");
                            });
                    }
                    // Either way this run has the password.
                    done(SecretStore::Status::Ok, secret);
                });
        });
}

} // namespace

int KeychainSecretStore::runOtherKeyringHelper(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 5)
        return 2;
    KeychainSecretStore keyring(std::chrono::milliseconds(kHelperMs), arguments.at(3));
    const QString& key = arguments.at(4);
    if (arguments.at(2) == QLatin1String("remove")) {
        const Status removed = keyring.remove(key);
        return removed == Status::Ok || removed == Status::NotFound ? 0 : 1;
    }
    if (arguments.at(2) != QLatin1String("read"))
        return 2;
    QString secret;
    if (keyring.read(key, &secret) != Status::Ok || secret.isEmpty())
        return 1;
    const QByteArray bytes = secret.toUtf8();
    const bool written =
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) == size_t(bytes.size());
    return written && std::fflush(stdout) == 0 ? 0 : 1;
}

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
    return runJob(removeJob(m_service, key), m_timeBound);
}

void KeychainSecretStore::readLater(const QString& key, QObject* context, ReadDone done)
{
    runJobLater(readJob(m_service, key), context,
                [service = m_service, key, context = QPointer<QObject>(context),
                 done = std::move(done)](Status status, const QString& secret) {
                    if (status == Status::NotFound && g_decided.load() == Decided::KWallet)
                        findInOtherKeyring(service, key, context, done);
                    else
                        done(status, secret);
                });
}

void KeychainSecretStore::writeLater(const QString& key, const QString& secret, QObject* context,
                                     Done done)
{
    runJobLater(writeJob(m_service, key, secret), context,
                [done = std::move(done)](Status status, const QString&) { done(status); });
}

void KeychainSecretStore::removeLater(const QString& key, QObject* context, Done done)
{
    runJobLater(removeJob(m_service, key), context,
                [done = std::move(done)](Status status, const QString&) { done(status); });
}

SecretStore::Kind KeychainSecretStore::kind() const
{
    switch (g_decided.load()) {
    case Decided::KWallet:
        return Kind::KWallet;
    case Decided::Generic:
        return Kind::Generic;
    case Decided::Not:
        break;
    }
    return onKde() ? Kind::KWallet : Kind::Generic; // as it will be decided, most likely
}

void KeychainSecretStore::watchUnlock(QObject* context, std::function<void()> unlocked)
{
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || kind() == Kind::KWallet)
        return; // KWallet opens only for a program that asks
    // gnome-keyring tells every change of a collection's lock state this way.
    auto* service = new SecretServiceInterface(bus, kLockQuestionMs, context);
    if (!service->follow())
        qCDebug(lcKeyring) << "the keyring's lock state cannot be followed";
    auto callback = std::make_shared<std::function<void()>>(std::move(unlocked));
    QObject::connect(
        service, &SecretServiceInterface::CollectionChanged, service,
        [service, callback](const QDBusObjectPath& changed) {
            auto* collection = new SecretCollectionInterface(service->connection(), changed.path(),
                                                             kLockQuestionMs, service);
            auto* watcher = new QDBusPendingCallWatcher(collection->locked(), collection);
            QObject::connect(watcher, &QDBusPendingCallWatcher::finished, collection,
                             [collection, callback](QDBusPendingCallWatcher* call) {
                                 const QDBusPendingReply<QDBusVariant> locked = *call;
                                 collection->deleteLater();
                                 if (!locked.isError() && !locked.value().variant().toBool()) {
                                     qCDebug(lcKeyring) << "a collection was unlocked";
                                     (*callback)();
                                 }
                             });
        });
}
