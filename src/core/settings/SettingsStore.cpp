#include "core/settings/SettingsStore.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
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

// Whether the file holds anything this program would not have written: a line that is neither
// a group, a key, a comment nor blank, a NUL byte, a key outside every group. QSettings skips
// most of these without a word; writing the file again would drop them.
bool isDamaged(const QSettings& settings, const QString& path)
{
    if (settings.status() == QSettings::FormatError || !settings.childKeys().isEmpty())
        return true;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    if (bytes.contains('\0'))
        return true;
    for (const QByteArray& rawLine : bytes.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#'))
            continue;
        if (line.startsWith('[') ? !line.endsWith(']') : !line.contains('='))
            return true;
    }
    return false;
}

// A key of the section that a damaged file lost its group header for reads at the top level.
QVariant readValue(const QSettings& settings, const QString& key, bool damaged)
{
    QVariant value = settings.value(fullKey(key));
    if (!value.isValid() && damaged)
        value = settings.value(key);
    return value;
}

QString asText(const QVariant& value)
{
    // A hand-edited list ("a, b") comes back as a string list; keep it as the text it was.
    if (value.metaType().id() == QMetaType::QStringList)
        return value.toStringList().join(QStringLiteral(", "));
    return value.toString();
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

QString SettingsStore::damagedFilePath() const
{
    return m_filePath + QStringLiteral(".damaged");
}

QString SettingsStore::saveFailure() const
{
    return QCoreApplication::translate("SettingsStore", "The settings could not be saved to %1.")
        .arg(m_filePath);
}

std::optional<QString> SettingsStore::storedText(const QString& key) const
{
    QSettings settings(m_filePath, QSettings::IniFormat);
    // A file that does not parse throughout still gives the keys it could read.
    if (settings.status() == QSettings::AccessError)
        return std::nullopt;
    const QVariant value = readValue(settings, key, isDamaged(settings, m_filePath));
    if (!value.isValid())
        return std::nullopt;
    return asText(value);
}

QString SettingsStore::Get(const QString& key, const QString& defaultValue) const
{
    return storedText(key).value_or(defaultValue);
}

QString SettingsStore::Get(const QString& key, int defaultValue) const
{
    return Get(key, QString::number(defaultValue));
}

bool SettingsStore::setSectionValue(const QString& key, const QString* value)
{
    QSettings settings(m_filePath, QSettings::IniFormat);
    if (settings.status() != QSettings::AccessError && isDamaged(settings, m_filePath))
        return rewriteDamaged(key, value);
    if (value) {
        settings.setValue(fullKey(key), *value);
    } else {
        if (!settings.contains(fullKey(key)))
            return true;
        settings.remove(fullKey(key));
    }
    settings.sync();
    return settings.status() == QSettings::NoError;
}

bool SettingsStore::rewriteDamaged(const QString& key, const QString* value)
{
    // Every key that can still be read, then the change; the damaged file is kept beside the
    // new one and never written over.
    QHash<QString, QString> readable;
    {
        const QSettings damaged(m_filePath, QSettings::IniFormat);
        for (const QString& stored : damaged.allKeys()) {
            const QString inSection = QLatin1String(kSection) + QLatin1Char('/');
            const QString name =
                stored.startsWith(inSection) ? stored.mid(inSection.size()) : stored;
            if (name.contains(QLatin1Char('/')))
                continue; // another group: not ours
            const QVariant read = readValue(damaged, name, true);
            if (read.isValid() && !readable.contains(name))
                readable.insert(name, asText(read));
        }
    }
    if (value)
        readable.insert(key, *value);
    else
        readable.remove(key);

    QFile::remove(damagedFilePath());
    if (!QFile::rename(m_filePath, damagedFilePath()))
        return false;
    QSettings fresh(m_filePath, QSettings::IniFormat);
    for (auto it = readable.cbegin(); it != readable.cend(); ++it)
        fresh.setValue(fullKey(it.key()), it.value());
    fresh.sync();
    return fresh.status() == QSettings::NoError;
}

bool SettingsStore::Save(const QString& key, const QString& value)
{
    return setSectionValue(key, &value);
}

bool SettingsStore::Delete(const QString& key)
{
    return DeleteProtected(key) == SecretStore::Status::Ok;
}

QString SettingsStore::GetProtected(const QString& key, const QString& defaultValue,
                                    SecretStore::Status* status) const
{
    SecretStore::Status outcome = SecretStore::Status::Ok;
    QString value = defaultValue;
    if (const auto stored = storedText(key)) {
        value = *stored; // a value written in the clear by an earlier version reads as it stands
        if (isReference(*stored)) {
            value.clear();
            QString secret;
            outcome = m_secrets.read(key, &secret);
            if (outcome == SecretStore::Status::Ok)
                value = secret;
        }
    }
    if (status)
        *status = outcome;
    return value;
}

bool SettingsStore::HoldsClearValue(const QString& key) const
{
    const QString stored = Get(key, QString());
    return !stored.isEmpty() && !isReference(stored);
}

SecretStore::Status SettingsStore::SaveProtected(const QString& key, const QString& value)
{
    // What the keyring held before, so a failed file write can put it back.
    QString previous;
    const SecretStore::Status before = m_secrets.read(key, &previous);
    const SecretStore::Status status = m_secrets.write(key, value);
    if (status != SecretStore::Status::Ok)
        return status;
    if (!Save(key, QLatin1String(kKeyringReference))) {
        if (before == SecretStore::Status::Ok)
            m_secrets.write(key, previous);
        else if (before == SecretStore::Status::NotFound)
            m_secrets.remove(key);
        return SecretStore::Status::NotSaved;
    }
    return SecretStore::Status::Ok;
}

SecretStore::Status SettingsStore::DeleteProtected(const QString& key)
{
    if (isReference(Get(key, QString()))) {
        const SecretStore::Status status = m_secrets.remove(key);
        // The reference stays while the entry does, so the next removal tries again.
        if (status != SecretStore::Status::Ok && status != SecretStore::Status::NotFound)
            return status;
    }
    return setSectionValue(key, nullptr) ? SecretStore::Status::Ok : SecretStore::Status::NotSaved;
}

SecretStore::Status SettingsStore::ProtectClearValue(const QString& key)
{
    const QString stored = Get(key, QString());
    if (stored.isEmpty() || isReference(stored))
        return SecretStore::Status::Ok;
    return SaveProtected(key, stored);
}

bool SettingsStore::HoldsKeyringReference(const QString& key) const
{
    return isReference(Get(key, QString()));
}

void SettingsStore::GetProtectedLater(const SettingsKey& key, QObject* context,
                                      ProtectedRead done) const
{
    const std::optional<QString> stored = storedText(key.stored());
    if (!stored || !isReference(*stored)) {
        // Nothing to ask the keyring: the default, or a value written in the clear.
        QMetaObject::invokeMethod(
            context,
            [done = std::move(done), value = stored.value_or(key.fallback())] {
                done(value, SecretStore::Status::Ok);
            },
            Qt::QueuedConnection);
        return;
    }
    m_secrets.readLater(
        key.stored(), context,
        [done = std::move(done)](SecretStore::Status status, const QString& secret) {
            done(status == SecretStore::Status::Ok ? secret : QString(), status);
        });
}

void SettingsStore::ProtectClearValueLater(const SettingsKey& key, QObject* context,
                                           SecretStore::Done done)
{
    const QString clear = Get(key.stored(), QString());
    if (clear.isEmpty() || isReference(clear)) {
        QMetaObject::invokeMethod(
            context, [done = std::move(done)] { done(SecretStore::Status::Ok); },
            Qt::QueuedConnection);
        return;
    }
    m_secrets.writeLater(
        key.stored(), clear, context,
        [this, name = key.stored(), clear, done = std::move(done)](SecretStore::Status status) {
            // Changed meanwhile (the Options dialog saved the account): that stands.
            if (status == SecretStore::Status::Ok && Get(name, QString()) == clear &&
                !Save(name, QLatin1String(kKeyringReference)))
                status = SecretStore::Status::NotSaved;
            done(status);
        });
}
