#include "core/settings/SettingsStore.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QMetaObject>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QUrl>

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
bool isDamaged(const QSettings& settings, const QByteArray& bytes)
{
    if (settings.status() == QSettings::FormatError || !settings.childKeys().isEmpty())
        return true;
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

// What a file holds, judged from the file itself (never from a QSettings status, which a failed
// write leaves behind in Qt's per-file cache for every later reader in the process).
struct FileContent {
    enum class State { Absent, Unreadable, Read } state = State::Absent;
    QByteArray bytes;
    int error = 0; // why it is unreadable
};

FileContent readFile(const QString& path)
{
    if (!QFileInfo::exists(path))
        return {};
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {FileContent::State::Unreadable, {}, errno};
    struct stat info {
    };
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(fd);
        return {FileContent::State::Unreadable, {}, EISDIR};
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return {FileContent::State::Unreadable, {}, EIO};
    }
    return {FileContent::State::Read, file.readAll()};
}

// The file a write replaces: the settings path itself, or what the symbolic links there lead
// to, so that a link the person made stays a link. Empty for a loop of links.
QString writeTarget(const QString& path)
{
    constexpr int kMaxLinks = 40;
    QString current = QFileInfo(path).absoluteFilePath();
    for (int hop = 0; hop < kMaxLinks; ++hop) {
        const QFileInfo info(current);
        if (!info.isSymLink())
            return current;
        current = info.symLinkTarget();
    }
    return QString();
}

qint64 milliseconds(const timespec& time)
{
    return qint64(time.tv_sec) * 1000 + time.tv_nsec / 1000000;
}

// QSettings reads a file again only when its size or its time (to the millisecond) changed:
// a replacement always carries a later time than the file it replaces, however quick.
void keepTimeAhead(const char* path, const struct stat& old)
{
    struct stat fresh {
    };
    if (::stat(path, &fresh) != 0 || milliseconds(fresh.st_mtim) > milliseconds(old.st_mtim))
        return;
    const qint64 later = milliseconds(old.st_mtim) + 1;
    const timespec times[2] = {{0, UTIME_OMIT}, {later / 1000, (later % 1000) * 1000000}};
    ::utimensat(AT_FDCWD, path, times, 0);
}

void syncDirectory(const QString& file)
{
    const int fd = ::open(QFile::encodeName(QFileInfo(file).absolutePath()).constData(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

using Entries = QList<std::pair<QString, QVariant>>;

// Whether the file at path holds every one of these keys with its whole value, as the disk has
// it.
bool holdsInFull(const QString& path, const Entries& entries)
{
    // QSettings takes what it wrote last for the file while its size and time stay the same: a
    // time of its own makes it read what the disk holds.
    const QByteArray name = QFile::encodeName(path);
    struct stat written {
    };
    if (::stat(name.constData(), &written) != 0)
        return false;
    const qint64 later = milliseconds(written.st_mtim) + 1;
    const timespec times[2] = {{0, UTIME_OMIT}, {later / 1000, (later % 1000) * 1000000}};
    if (::utimensat(AT_FDCWD, name.constData(), times, 0) != 0)
        return false;
    const QSettings reread(path, QSettings::IniFormat);
    if (reread.status() != QSettings::NoError || reread.allKeys().size() != entries.size())
        return false;
    for (const auto& [key, value] : entries) {
        if (!reread.contains(key) || asText(reread.value(key)) != asText(value))
            return false;
    }
    return true;
}

// Why a file came out short: a regular file's write stops early only when the disk (or the
// person's quota, or their file size limit) has no room for the rest. Reserving at least what
// the keys need says which; an input/output error when that does fit.
int shortWriteError(const QString& path, const Entries& entries)
{
    off_t needed = 0;
    for (const auto& [key, value] : entries)
        needed += off_t(key.toUtf8().size() + asText(value).toUtf8().size() + 2);
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int error = ::posix_fallocate(fd, 0, needed);
    ::close(fd);
    return error != 0 ? error : EIO;
}

// Replaces the file at target with one holding these keys: written beside it and renamed into
// place, so the old file stays whole until the new one is. A new file is the user's alone
// (0600); an existing one keeps its mode and owner, and one the person made read-only is left.
SaveResult replaceFile(const QString& target, const Entries& entries)
{
    const QByteArray targetName = QFile::encodeName(target);
    struct stat old {
    };
    const bool existed = ::stat(targetName.constData(), &old) == 0;
    if (existed && ::access(targetName.constData(), W_OK) != 0)
        return SaveResult::systemError(errno);
    QTemporaryFile temp(target + QStringLiteral(".XXXXXX"));
    // Qt's file classes leave the failed call's errno behind (and none when they fail on their
    // own account: an input/output error then).
    errno = 0;
    if (!temp.open())
        return SaveResult::systemError(errno);
    temp.close();
    {
        QSettings fresh(temp.fileName(), QSettings::IniFormat);
        for (const auto& [key, value] : entries)
            fresh.setValue(key, value);
        errno = 0;
        fresh.sync();
        if (fresh.status() != QSettings::NoError)
            return SaveResult::systemError(errno);
    }
    // QSettings takes a short write for a whole one: a disk that runs out of room in the
    // middle leaves a file without the keys after that point, and no error.
    if (!holdsInFull(temp.fileName(), entries))
        return SaveResult::systemError(shortWriteError(temp.fileName(), entries));
    const QByteArray tempName = QFile::encodeName(temp.fileName());
    if (existed) {
        if (::chmod(tempName.constData(), old.st_mode & 07777) != 0)
            return SaveResult::systemError(errno);
        // Only root can hand a file to its owner; anyone else keeps it as their own.
        if (::chown(tempName.constData(), old.st_uid, old.st_gid) != 0 && errno != EPERM)
            return SaveResult::systemError(errno);
        keepTimeAhead(tempName.constData(), old);
    }
    if (::rename(tempName.constData(), targetName.constData()) != 0)
        return SaveResult::systemError(errno);
    syncDirectory(target);
    return {};
}

QString backupName(const QString& damagedPath, int number)
{
    return number == 0 ? damagedPath : damagedPath + QLatin1Char('.') + QString::number(number);
}

// Keeps the file at target under the first free backup name, never over an earlier backup. A
// second name for the same file needs no room on a full disk and is made at once; a copy only
// where the filesystem has no hard links. A backup that is this very file already is enough.
SaveResult keepBackup(const QString& target, const QString& damagedPath)
{
    constexpr int kMaxBackups = 1000;
    const QByteArray targetName = QFile::encodeName(target);
    struct stat file {
    };
    if (::stat(targetName.constData(), &file) != 0)
        return SaveResult::systemError(errno);
    for (int number = 0; number < kMaxBackups; ++number) {
        const QString backup = backupName(damagedPath, number);
        const QByteArray name = QFile::encodeName(backup);
        struct stat kept {
        };
        if (::lstat(name.constData(), &kept) == 0) {
            if (kept.st_dev == file.st_dev && kept.st_ino == file.st_ino)
                return {};
            continue;
        }
        if (::link(targetName.constData(), name.constData()) == 0)
            return {};
        if (errno == EEXIST)
            continue;
        errno = 0;
        if (QFile::copy(target, backup))
            return {};
        return SaveResult::systemError(errno);
    }
    return SaveResult::systemError(EEXIST); // every backup name is taken
}

// The first backup's name, or it with ".<number>" after it.
bool isBackupName(const QString& name, const QString& first)
{
    if (name == first)
        return true;
    if (!name.startsWith(first + QLatin1Char('.')))
        return false;
    bool numbered = false;
    name.mid(first.size() + 1).toUInt(&numbered);
    return numbered;
}

// The lines of an INI text that give the key a value other than the keyring reference, with
// the value replaced by the reference. False when there is none.
bool referenceClearValues(QByteArray* bytes, const QString& key)
{
    // As QSettings writes it: a leading "@" is doubled.
    const QByteArray reference = QByteArray(1, '@') + QByteArray(SettingsStore::kKeyringReference);
    QList<QByteArray> lines = bytes->split('\n');
    bool changed = false;
    for (QByteArray& line : lines) {
        const qsizetype equals = line.indexOf('=');
        if (equals < 0 || QUrl::fromPercentEncoding(line.left(equals).trimmed()) != key)
            continue;
        const QByteArray value = line.mid(equals + 1).trimmed();
        if (value.isEmpty() || value == reference)
            continue;
        line = line.left(equals + 1) + reference + (line.endsWith('\r') ? "\r" : "");
        changed = true;
    }
    if (changed)
        *bytes = lines.join('\n');
    return changed;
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

namespace
{

// Six letters or digits, as QTemporaryFile and QSaveFile make them.
bool isRandomPart(QStringView part)
{
    constexpr int kRandomPart = 6;
    if (part.size() != kRandomPart)
        return false;
    for (const QChar c : part) {
        if (c.unicode() > 0x7f || !c.isLetterOrNumber())
            return false;
    }
    return true;
}

// A new file of a save beside `base` (a random part after a dot); the lock QSettings held while
// writing it; or the file QSettings itself was writing into it through QSaveFile (a second
// random part), which a kill at that moment leaves too.
bool isLeftoverName(const QString& name, const QString& base)
{
    if (!name.startsWith(base + QLatin1Char('.')))
        return false;
    const QStringList parts = name.mid(base.size() + 1).split(QLatin1Char('.'));
    if (parts.isEmpty() || parts.size() > 2 || !isRandomPart(parts.first()))
        return false;
    return parts.size() == 1 || parts.last() == QLatin1String("lock") || isRandomPart(parts.last());
}

} // namespace

int SettingsStore::removeLeftovers() const
{
    const QString target = writeTarget(m_filePath);
    if (target.isEmpty() || !QFileInfo::exists(QFileInfo(target).absolutePath()))
        return 0;
    // Held while it looks, as a save holds it from its read to its rename: nothing found then
    // is a save in progress. Another copy's save under way now is simply left for next time.
    QLockFile lock(target + QStringLiteral(".lock"));
    lock.setStaleLockTime(0);
    if (!lock.tryLock(0))
        return 0;
    const QFileInfo info(target);
    const QDir dir = info.absoluteDir();
    const QString base = info.fileName();
    const QDateTime oldest = QDateTime::currentDateTimeUtc().addSecs(-qint64(kLeftoverAgeSeconds));
    int removed = 0;
    const QFileInfoList candidates =
        dir.entryInfoList({base + QStringLiteral(".*")},
                          QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QFileInfo& file : candidates) {
        if (!isLeftoverName(file.fileName(), base) || file.lastModified() > oldest)
            continue;
        if (QFile::remove(file.absoluteFilePath()))
            ++removed;
    }
    return removed;
}

QString SettingsStore::damagedFilePath() const
{
    return m_filePath + QStringLiteral(".damaged");
}

QString SettingsStore::saveFailure(const SaveResult& failed) const
{
    QString reason = failed.failure() ? failed.failure()->reason() : QString();
    if (reason.endsWith(QLatin1Char('.')))
        reason.chop(1); // the sentence ends it
    return QCoreApplication::translate("SettingsStore",
                                       "The settings could not be saved to %1: %2.")
        .arg(m_filePath, reason);
}

std::optional<QString> SettingsStore::storedText(const QString& key) const
{
    const FileContent content = readFile(m_filePath);
    if (content.state != FileContent::State::Read)
        return std::nullopt;
    // A file that does not parse throughout still gives the keys it could read.
    const QSettings settings(m_filePath, QSettings::IniFormat);
    const QVariant value = readValue(settings, key, isDamaged(settings, content.bytes));
    if (!value.isValid())
        return std::nullopt;
    return asText(value);
}

std::optional<QString> SettingsStore::GetStored(const SettingsKey& key) const
{
    return storedText(key.stored());
}

SaveResult SettingsStore::setSectionValue(const QString& key, const QString* value)
{
    const QString target = writeTarget(m_filePath);
    if (target.isEmpty())
        return SaveResult::systemError(ELOOP);
    errno = 0;
    if (!QDir().mkpath(QFileInfo(target).absolutePath()))
        return SaveResult::systemError(errno);
    // Held from the read to the rename, so two writers cannot lose each other's change.
    // A lock whose holder is gone is taken over.
    QLockFile lock(target + QStringLiteral(".lock"));
    lock.setStaleLockTime(0);
    errno = 0;
    if (!lock.tryLock(kLockWaitMs)) {
        // A lock file that cannot be made leaves its errno (no room, no permission).
        return lock.error() == QLockFile::LockFailedError ? SaveResult::locked()
                                                          : SaveResult::systemError(errno);
    }

    const FileContent content = readFile(m_filePath);
    // What cannot be read cannot be carried into a new file: it is left as it is.
    if (content.state == FileContent::State::Unreadable)
        return SaveResult::systemError(content.error);
    const QSettings current(m_filePath, QSettings::IniFormat);
    if (content.state == FileContent::State::Read && isDamaged(current, content.bytes))
        return rewriteDamaged(target, key, value);

    const QString changed = fullKey(key);
    Entries entries;
    bool found = false;
    for (const QString& stored : current.allKeys()) {
        const QVariant kept = current.value(stored);
        if (stored != changed) {
            entries.append({stored, kept});
            continue;
        }
        found = true;
        if (value && kept.metaType().id() == QMetaType::QString && kept.toString() == *value)
            return {};
        if (value)
            entries.append({stored, *value});
    }
    if (!found) {
        if (!value)
            return {};
        entries.append({changed, *value});
    }
    return replaceFile(target, entries);
}

SaveResult SettingsStore::rewriteDamaged(const QString& target, const QString& key,
                                         const QString* value)
{
    // Every key that can still be read, then the change; the damaged file is kept beside the
    // new one under a name of its own, and stays in place until the new one is written.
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

    if (const SaveResult kept = keepBackup(target, damagedFilePath()); !kept)
        return kept;
    Entries entries;
    for (auto it = readable.cbegin(); it != readable.cend(); ++it)
        entries.append({fullKey(it.key()), it.value()});
    return replaceFile(target, entries);
}

void SettingsStore::referenceInBackups(const QString& key) const
{
    const QFileInfo damaged(damagedFilePath());
    const QDir dir = damaged.dir();
    const QString first = damaged.fileName();
    const QStringList names =
        dir.entryList({first + QLatin1Char('*')}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        if (!isBackupName(name, first))
            continue;
        const QString path = dir.filePath(name);
        const FileContent content = readFile(path);
        QByteArray bytes = content.bytes;
        if (content.state != FileContent::State::Read || !referenceClearValues(&bytes, key))
            continue;
        QSaveFile file(path);
        if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    }
}

SaveResult SettingsStore::Save(const SettingsKey& key, const QString& value)
{
    return setSectionValue(key.stored(), &value);
}

SaveResult SettingsStore::Delete(const SettingsKey& key)
{
    const QString name = key.stored();
    if (isReference(storedText(name).value_or(QString()))) {
        const SecretStore::Status status = m_secrets.remove(name);
        // The reference stays while the entry does, so the next removal tries again.
        if (status != SecretStore::Status::Ok && status != SecretStore::Status::NotFound)
            return SaveResult::keyringRefused(status);
    }
    return setSectionValue(name, nullptr);
}

QString SettingsStore::GetProtected(const SettingsKey& key, SecretStore::Status* status) const
{
    SecretStore::Status outcome = SecretStore::Status::Ok;
    QString value = key.fallback();
    if (const auto stored = storedText(key.stored())) {
        value = *stored; // a value written in the clear by an earlier version reads as it stands
        if (isReference(*stored)) {
            value.clear();
            QString secret;
            outcome = m_secrets.read(key.stored(), &secret);
            if (outcome == SecretStore::Status::Ok)
                value = secret;
        }
    }
    if (status)
        *status = outcome;
    return value;
}

bool SettingsStore::HoldsClearValue(const SettingsKey& key) const
{
    const QString stored = storedText(key.stored()).value_or(QString());
    return !stored.isEmpty() && !isReference(stored);
}

SaveResult SettingsStore::SaveProtected(const SettingsKey& key, const QString& value)
{
    const QString name = key.stored();
    // What the keyring held before, so a failed file write can put it back.
    QString previous;
    const SecretStore::Status before = m_secrets.read(name, &previous);
    const SecretStore::Status status = m_secrets.write(name, value);
    if (status != SecretStore::Status::Ok)
        return SaveResult::keyringRefused(status);
    const QString reference = QLatin1String(kKeyringReference);
    if (const SaveResult saved = setSectionValue(name, &reference); !saved) {
        if (before == SecretStore::Status::Ok)
            m_secrets.write(name, previous);
        else if (before == SecretStore::Status::NotFound)
            m_secrets.remove(name);
        return saved;
    }
    // The keyring holds it now: no earlier copy of the file keeps it in the clear.
    referenceInBackups(name);
    return {};
}

SaveResult SettingsStore::ProtectClearValue(const SettingsKey& key)
{
    const QString stored = storedText(key.stored()).value_or(QString());
    if (stored.isEmpty())
        return {};
    if (isReference(stored)) {
        // Backups an earlier version made may still hold it.
        referenceInBackups(key.stored());
        return {};
    }
    return SaveProtected(key, stored);
}

bool SettingsStore::HoldsKeyringReference(const SettingsKey& key) const
{
    return isReference(storedText(key.stored()).value_or(QString()));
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

void SettingsStore::ProtectClearValueLater(const SettingsKey& key, QObject* context, Moved done)
{
    const QString clear = storedText(key.stored()).value_or(QString());
    if (clear.isEmpty() || isReference(clear)) {
        if (isReference(clear))
            referenceInBackups(key.stored()); // an earlier version's backups may still hold it
        QMetaObject::invokeMethod(
            context, [done = std::move(done)] { done(SaveResult()); }, Qt::QueuedConnection);
        return;
    }
    m_secrets.writeLater(
        key.stored(), clear, context,
        [this, name = key.stored(), clear, done = std::move(done)](SecretStore::Status status) {
            if (status != SecretStore::Status::Ok) {
                done(SaveResult::keyringRefused(status));
                return;
            }
            // Changed meanwhile (the Options dialog saved the account): that stands.
            SaveResult saved;
            if (storedText(name).value_or(QString()) == clear) {
                const QString reference = QLatin1String(kKeyringReference);
                saved = setSectionValue(name, &reference);
                if (saved)
                    referenceInBackups(name);
            }
            done(saved);
        });
}

void SettingsStore::SaveProtectedLater(const SettingsKey& key, const QString& value,
                                       QObject* context, Saved done)
{
    const QString name = key.stored();
    // What the keyring held before, so a failed file write can put it back, as SaveProtected.
    m_secrets.readLater(
        name, context,
        [this, name, value, context, done = std::move(done)](SecretStore::Status before,
                                                             const QString& previous) mutable {
            m_secrets.writeLater(
                name, value, context,
                [this, name, before, previous, context,
                 done = std::move(done)](SecretStore::Status status) {
                    if (status != SecretStore::Status::Ok) {
                        done(SaveResult::keyringRefused(status));
                        return;
                    }
                    const QString reference = QLatin1String(kKeyringReference);
                    if (const SaveResult saved = setSectionValue(name, &reference); !saved) {
                        if (before == SecretStore::Status::Ok)
                            m_secrets.writeLater(name, previous, context,
                                                 [](SecretStore::Status) {});
                        else if (before == SecretStore::Status::NotFound)
                            m_secrets.removeLater(name, context, [](SecretStore::Status) {});
                        done(saved);
                        return;
                    }
                    referenceInBackups(name);
                    done(SaveResult());
                });
        });
}

void SettingsStore::DeleteLater(const SettingsKey& key, QObject* context, Saved done)
{
    const QString name = key.stored();
    if (!isReference(storedText(name).value_or(QString()))) {
        const SaveResult removed = setSectionValue(name, nullptr);
        QMetaObject::invokeMethod(
            context, [done = std::move(done), removed] { done(removed); }, Qt::QueuedConnection);
        return;
    }
    m_secrets.removeLater(
        name, context, [this, name, done = std::move(done)](SecretStore::Status status) {
            // The reference stays while the entry does, as in Delete.
            if (status != SecretStore::Status::Ok && status != SecretStore::Status::NotFound) {
                done(SaveResult::keyringRefused(status));
                return;
            }
            done(setSectionValue(name, nullptr));
        });
}
