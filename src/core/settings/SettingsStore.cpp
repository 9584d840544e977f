#include "core/settings/SettingsStore.h"

#include <QSettings>
#include <QStandardPaths>

namespace
{

QString fullKey(const QString& key)
{
    return QLatin1String(SettingsStore::kSection) + QLatin1Char('/') + key;
}

bool isReference(const QString& stored)
{
    return stored == QLatin1String(SettingsStore::kKeyringReference);
}

} // namespace

SettingsStore::SettingsStore(SecretStore& secrets, QString filePath)
    : m_secrets(secrets), m_filePath(std::move(filePath))
{
}

QString SettingsStore::defaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QLatin1Char('/') + QLatin1String(kApplication) + QLatin1Char('/') +
           QLatin1String(kApplication) + QStringLiteral(".conf");
}

QString SettingsStore::Get(const QString& key, const QString& defaultValue) const
{
    QSettings settings(m_filePath, QSettings::IniFormat);
    if (settings.status() != QSettings::NoError)
        return defaultValue;
    const QVariant value = settings.value(fullKey(key));
    if (!value.isValid())
        return defaultValue;
    // A hand-edited list ("a, b") comes back as a string list; keep it as the text it was.
    if (value.metaType().id() == QMetaType::QStringList)
        return value.toStringList().join(QStringLiteral(", "));
    return value.toString();
}

QString SettingsStore::Get(const QString& key, int defaultValue) const
{
    return Get(key, QString::number(defaultValue));
}

bool SettingsStore::Save(const QString& key, const QString& value)
{
    QSettings settings(m_filePath, QSettings::IniFormat);
    settings.setValue(fullKey(key), value);
    settings.sync();
    return settings.status() == QSettings::NoError;
}

bool SettingsStore::Delete(const QString& key)
{
    QSettings settings(m_filePath, QSettings::IniFormat);
    const bool wasReference = isReference(settings.value(fullKey(key)).toString());
    if (!settings.contains(fullKey(key)))
        return true;
    settings.remove(fullKey(key));
    settings.sync();
    if (wasReference)
        m_secrets.remove(key);
    return settings.status() == QSettings::NoError;
}

QString SettingsStore::GetProtected(const QString& key, const QString& defaultValue) const
{
    QSettings settings(m_filePath, QSettings::IniFormat);
    if (settings.status() != QSettings::NoError || !settings.contains(fullKey(key)))
        return defaultValue;
    QString stored = Get(key, defaultValue);
    if (!isReference(stored))
        return stored; // written in the clear by an earlier version
    QString secret;
    if (m_secrets.read(key, &secret) != SecretStore::Status::Ok)
        return QString();
    return secret;
}

SecretStore::Status SettingsStore::SaveProtected(const QString& key, const QString& value)
{
    const SecretStore::Status status = m_secrets.write(key, value);
    if (status != SecretStore::Status::Ok)
        return status;
    if (!Save(key, QLatin1String(kKeyringReference)))
        return SecretStore::Status::Failed;
    return SecretStore::Status::Ok;
}
