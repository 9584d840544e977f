#pragma once

#include "desktop/instance/InstanceGuard.h"

#include <QString>
#include <QtGlobal>

#include <memory>

class QLockFile;
class QObject;

// The guard over the session bus: the first copy owns a well-known name made from its settings
// file and answers "Activate" on it; a later start calls that and ends, once the name's owner
// has shown it is a copy (it describes the interface). Without a session bus a lock file in
// the user's runtime directory, keyed the same way, keeps the place instead; without a usable
// runtime directory, the lock file lives beside the settings file.
class SessionInstanceGuard final : public InstanceGuard
{
public:
    explicit SessionInstanceGuard(const QString& settingsFile);
    ~SessionInstanceGuard() override;
    Q_DISABLE_COPY_MOVE(SessionInstanceGuard)

    Claim claim(std::function<void()> activate) override;

    // The bus name for a settings file: com.ostrel.Notifier.i<hash of its absolute path>.
    static QString busNameFor(const QString& settingsFile);
    static constexpr const char* kObjectPath = "/com/ostrel/Notifier";
    static constexpr const char* kInterface = "com.ostrel.Notifier.Instance";

private:
    Claim claimOnBus(std::function<void()> activate);
    Claim claimLockFile();

    QString m_settingsFile;
    QString m_busName;
    std::unique_ptr<QObject> m_activation;
    std::unique_ptr<QLockFile> m_lock;
};
