/*
 * Remembers which hosts have proved to speak TLS, in a list for this run and in two durable
 * places, a settings value and a state file. Server names and stored entries are first reduced to
 * one spelling of the host, as libcurl parses it, and compared only in that form. Remembering a
 * host puts it in the run's list, then in whichever store lacks it; a lookup accepts a hit in any
 * of the three. The same reduced form decides whether a pushed server name stays within the
 * current one's domain.
 */
#include "core/check/SecureHosts.h"

#include "core/settings/SettingsKeys.h"
#include "core/settings/SettingsStore.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <curl/curl.h>

#include <cerrno>
#include <cstdlib>

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

constexpr const char* kStateFileName = "TLSHosts";

// The registered domain of a host name: its last two labels, or three where the second level
// is a short one under a country code ("example.co.uk", "example.com.au").
QString registeredDomain(const QString& host)
{
    // "mail.example.com" gives "example.com"; "mail.example.co.uk" gives "example.co.uk", as "uk"
    // has two letters and "co" no more than three. A short name right under a country code keeps
    // three labels too: "mail.abc.de" stays whole.
    const QStringList labels = host.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    if (labels.size() <= 2)
        return labels.join(QLatin1Char('.'));
    const QString& topLevel = labels.at(labels.size() - 1);
    const QString& second = labels.at(labels.size() - 2);
    const bool shortSecondLevel = topLevel.size() == 2 && second.size() <= 3;
    return labels.mid(labels.size() - (shortSecondLevel ? 3 : 2)).join(QLatin1Char('.'));
}

bool isAddress(const QString& host)
{
    // A character outside Latin-1 becomes "?", which inet_pton refuses. Sixteen bytes hold the
    // larger of the two address kinds.
    const QByteArray text = host.toLatin1();
    unsigned char bytes[16];
    return inet_pton(AF_INET, text.constData(), bytes) == 1 ||
           inet_pton(AF_INET6, text.constData(), bytes) == 1;
}

// The keys of a list as stored: each entry read as a server name, so an entry an earlier
// version or a person wrote in another spelling still counts.
QStringList keysOf(const QStringList& entries)
{
    QStringList keys;
    for (const QString& entry : entries) {
        const QString key = SecureHosts::hostOf(entry);
        // Entries that give no host are dropped and repeats keep their first place, so the next
        // save of the list writes it back tidied.
        if (!key.isEmpty() && !keys.contains(key))
            keys.append(key);
    }
    return keys;
}

QString stateHome()
{
    // As the XDG base directory rules say: a relative path is to be ignored.
    QString home = qEnvironmentVariable("XDG_STATE_HOME");
    if (!home.isEmpty() && QDir::isAbsolutePath(home))
        return home;
    return QDir::homePath() + QStringLiteral("/.local/state");
}

} // namespace

SecureHosts::SecureHosts(SettingsStore& settings)
    : SecureHosts(settings, stateFileFor(settings.filePath()))
{
}

SecureHosts::SecureHosts(SettingsStore& settings, QString stateFile)
    : m_settings(settings), m_stateFile(std::move(stateFile))
{
}

QString SecureHosts::stateFileFor(const QString& settingsFile)
{
    const QString folder = stateHome() + QLatin1Char('/') +
                           QLatin1String(SettingsStore::kApplication) + QLatin1Char('/');
    const QString usual = QDir::homePath() + QStringLiteral("/.config/") +
                          QLatin1String(SettingsStore::kApplication) + QLatin1Char('/') +
                          QLatin1String(SettingsStore::kApplication) + QStringLiteral(".conf");
    const QString absolute = QFileInfo(settingsFile).absoluteFilePath();
    if (absolute == QFileInfo(usual).absoluteFilePath())
        return folder + QLatin1String(kStateFileName);
    // Another settings file gets a list of its own, told apart by the first 16 hex digits of its
    // path's hash. Paths are compared as text with links unresolved, so a link to the usual file
    // counts as another one.
    const QByteArray hash =
        QCryptographicHash::hash(QFile::encodeName(absolute), QCryptographicHash::Sha256).toHex();
    return folder + QLatin1String(kStateFileName) + QLatin1Char('-') +
           QString::fromLatin1(hash.left(16));
}

QString SecureHosts::hostKey(const QByteArray& url)
{
    CURLU* parsed = curl_url();
    if (!parsed)
        return {};
    QString key;
    // These start as null because the chain below may stop before filling them, and curl_free
    // accepts null.
    char* host = nullptr;
    char* user = nullptr;
    char* password = nullptr;
    // No user part, no password part: either would be taken from the server name.
    if (curl_url_set(parsed, CURLUPART_URL, url.constData(),
                     CURLU_PATH_AS_IS | CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK &&
        curl_url_get(parsed, CURLUPART_USER, &user, 0) == CURLUE_NO_USER &&
        curl_url_get(parsed, CURLUPART_PASSWORD, &password, 0) == CURLUE_NO_PASSWORD &&
        curl_url_get(parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK)
        key = QString::fromUtf8(host).toLower();
    curl_free(host);
    curl_free(user);
    curl_free(password);
    curl_url_cleanup(parsed);

    if (key.startsWith(QLatin1Char('['))) {
        // One address, one key: the shortest form, without the zone (a local interface).
        QString address = key.mid(1, key.indexOf(QLatin1Char(']')) - 1);
        if (const qsizetype zone = address.indexOf(QLatin1Char('%')); zone >= 0)
            address.truncate(zone);
        unsigned char bytes[16];
        char text[INET6_ADDRSTRLEN] = {};
        if (inet_pton(AF_INET6, address.toLatin1().constData(), bytes) != 1 ||
            !inet_ntop(AF_INET6, bytes, text, sizeof text))
            return {};
        return QLatin1Char('[') + QString::fromLatin1(text) + QLatin1Char(']');
    }
    // "example.com." and "example.com" name the same host, so the final dot must not make a second
    // key.
    while (key.endsWith(QLatin1Char('.')))
        key.chop(1);
    return key;
}

QString SecureHosts::hostOf(const QString& serverName)
{
    const QString name = serverName.trimmed();
    if (name.isEmpty())
        return {};
    // The name is parsed as part of a URL, so a port falls away: "Mail.Example.com:8443" gives
    // "mail.example.com". What is remembered therefore holds for the host on every port.
    return hostKey(QByteArrayLiteral("https://") + name.toUtf8() + '/');
}

bool SecureHosts::sameDomain(const QString& current, const QString& pushed)
{
    const QString from = hostOf(current);
    const QString to = hostOf(pushed);
    if (from.isEmpty() || to.isEmpty())
        return false;
    // Equal hosts pass before the domain test, which addresses and single-label names such as
    // "localhost" could not pass.
    if (from == to)
        return true;
    // inet_pton takes an IPv6 address only without the brackets that the key carries.
    const QString bareFrom =
        from.startsWith(QLatin1Char('[')) ? from.mid(1, from.size() - 2) : from;
    const QString bareTo = to.startsWith(QLatin1Char('[')) ? to.mid(1, to.size() - 2) : to;
    // Addresses share no domain: only the same one will do.
    if (isAddress(bareFrom) || isAddress(bareTo))
        return false;
    const QString domain = registeredDomain(from);
    return domain.contains(QLatin1Char('.')) && registeredDomain(to) == domain;
}

QStringList SecureHosts::fromSettings() const
{
    return keysOf(
        m_settings.Get(SettingsKeys::TlsHosts).split(QLatin1Char(' '), Qt::SkipEmptyParts));
}

QStringList SecureHosts::fromStateFile() const
{
    QFile file(m_stateFile);
    // A file that cannot be opened, as before the first save, reads as an empty list.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // One host a line; a few hosts at most, so a bound keeps a stray large file from costing.
    return keysOf(QString::fromUtf8(file.read(qint64(64) * 1024))
                      .split(QLatin1Char('\n'), Qt::SkipEmptyParts));
}

bool SecureHosts::knows(const QString& serverName) const
{
    const QString host = hostOf(serverName);
    if (host.isEmpty())
        return false;
    return m_thisRun.contains(host) || stored(serverName);
}

bool SecureHosts::stored(const QString& serverName) const
{
    const QString host = hostOf(serverName);
    return !host.isEmpty() && (fromStateFile().contains(host) || fromSettings().contains(host));
}

SecureHosts::Remembered SecureHosts::remember(const QString& serverName)
{
    Remembered result;
    const QString host = hostOf(serverName);
    if (host.isEmpty())
        return result;
    // This comes before both saves, so knows() holds the host to TLS for the rest of the run even
    // if neither store takes it.
    if (!m_thisRun.contains(host))
        m_thisRun.append(host);

    QStringList inSettings = fromSettings();
    if (!inSettings.contains(host)) {
        inSettings.append(host);
        result.settings =
            m_settings.Save(SettingsKeys::TlsHosts, inSettings.join(QLatin1Char(' ')));
    }
    // Each store is completed from its own list, so one that failed earlier is tried again the
    // next time the host is remembered. A store that already has the host leaves its result at the
    // default, which is also what a successful write returns.
    QStringList inState = fromStateFile();
    if (!inState.contains(host)) {
        inState.append(host);
        result.state = writeStateFile(inState);
    }
    return result;
}

QStringList SecureHosts::unstored() const
{
    // One store is enough to count as durable; a host is listed here only when both lack it.
    const QStringList durable = fromStateFile() + fromSettings();
    QStringList hosts;
    for (const QString& host : m_thisRun)
        if (!durable.contains(host))
            hosts.append(host);
    return hosts;
}

SaveResult SecureHosts::writeStateFile(const QStringList& hosts) const
{
    // Written whole beside itself, flushed, then renamed into place: a reader sees the old
    // list or the new one, never a part.
    const QString folder = QFileInfo(m_stateFile).absolutePath();
    if (!QDir().mkpath(folder))
        return SaveResult::systemError(errno);
    // The temporary file lies in the target's folder because rename cannot cross file systems.
    // mkostemp replaces the X's in place, so pattern then holds the real name for the rename or
    // the removal.
    QByteArray pattern = QFile::encodeName(m_stateFile) + ".XXXXXX";
    const int fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
        return SaveResult::systemError(errno);
    const QByteArray bytes = hosts.join(QLatin1Char('\n')).toUtf8() + '\n';
    qsizetype written = 0;
    int error = 0;
    while (written < bytes.size()) {
        // One call may take only part of the bytes, so the loop goes on from what was written; a
        // call interrupted by a signal is repeated.
        const ssize_t put =
            ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (put < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            break;
        }
        written += put;
    }
    // mkostemp creates the file for its owner alone; this lets others read it.
    if (error == 0 && ::fchmod(fd, 0644) != 0)
        error = errno;
    // The data must reach the disk before the rename, or a crash could leave the new name on an
    // incomplete file.
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    // The descriptor is closed whatever happened before, and the first error is the one kept.
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 &&
        ::rename(pattern.constData(), QFile::encodeName(m_stateFile).constData()) != 0)
        error = errno;
    // On failure the old list is still in place and only the temporary file goes. The error was
    // saved earlier because unlink may change errno.
    if (error != 0) {
        ::unlink(pattern.constData());
        return SaveResult::systemError(error);
    }
    return {};
}
