/*
 * Sends each password call to the Secret Service first and lets the returned status decide whether
 * the fallback is asked too. Unavailable passes any call on; a refusal or timeout goes back to the
 * caller instead. The KDE flag, fixed at construction, widens reads and removals but not writes.
 * Both stores are held by reference and must outlive this object.
 */
#include "desktop/keyring/DesktopKeyring.h"

#include <QDir>
#include <QFileInfo>

DesktopKeyring::DesktopKeyring(SecretStore& secretService, SecretStore& fallback, bool kdeSession)
    : m_secretService(secretService), m_fallback(fallback), m_kdeSession(kdeSession)
{
}

QString DesktopKeyring::serviceFor(const QString& settingsFile)
{
    const QString usual = QDir::homePath() + QStringLiteral("/.config/Ostrel/Ostrel.conf");
    if (QFileInfo(settingsFile).absoluteFilePath() == QFileInfo(usual).absoluteFilePath())
        return QLatin1String(kService);
    // The path goes in as given: "/tmp/demo.conf" yields "Ostrel (/tmp/demo.conf)", so callers
    // must spell it the same way each time.
    return QLatin1String(kService) + QStringLiteral(" (") + settingsFile + QLatin1Char(')');
}

bool DesktopKeyring::isKdeSession()
{
    // The variable may list several names, as in "X-Generic:KDE"; unset gives an empty list, hence
    // false.
    const QStringList desktops =
        qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    return desktops.contains(QStringLiteral("KDE"), Qt::CaseInsensitive);
}

SecretStore::Status DesktopKeyring::read(const QString& key, QString* secret)
{
    const Status status = m_secretService.read(key, secret);
    if (status == Status::Unavailable)
        return m_fallback.read(key, secret);
    if (status == Status::NotFound && m_kdeSession) {
        // KWallet missing or broken does not make "nothing stored" a failure.
        const Status earlier = m_fallback.read(key, secret);
        // Denied, Locked and TimedOut still pass through, since they leave open whether a password
        // exists.
        return earlier == Status::Unavailable || earlier == Status::Failed ? Status::NotFound
                                                                           : earlier;
    }
    return status;
}

SecretStore::Status DesktopKeyring::write(const QString& key, const QString& secret)
{
    const Status status = m_secretService.write(key, secret);
    if (status == Status::Unavailable)
        return m_fallback.write(key, secret);
    return status;
}

SecretStore::Status DesktopKeyring::remove(const QString& key)
{
    const Status status = m_secretService.remove(key);
    if (status == Status::Unavailable)
        return m_fallback.remove(key);
    // Elsewhere QtKeychain keeps its items in the same Secret Service: nothing more to remove.
    if (!m_kdeSession)
        return status;
    // Asked even when the first removal failed, so one failure does not spare the other copy.
    const Status earlier = m_fallback.remove(key);
    const auto failed = [](Status s) {
        return s != Status::Ok && s != Status::NotFound;
    };
    if (failed(status))
        return status;
    if (failed(earlier) && earlier != Status::Unavailable)
        return earlier;
    // One removed copy is enough: NotFound with Ok gives Ok, NotFound with Unavailable gives
    // NotFound.
    return status == Status::Ok || earlier == Status::Ok ? Status::Ok : Status::NotFound;
}
