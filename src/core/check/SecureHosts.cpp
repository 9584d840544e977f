#include "core/check/SecureHosts.h"

#include "core/settings/SettingsKeys.h"
#include "core/settings/SettingsStore.h"

#include <QStringList>

#include <arpa/inet.h>

namespace
{

QStringList listed(const SettingsStore& settings)
{
    return settings.Get(SettingsKeys::TlsHosts).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// The registered domain of a host name: its last two labels, or three where the second level
// is a short one under a country code ("example.co.uk", "example.com.au").
QString registeredDomain(const QString& host)
{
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
    const QByteArray text = host.toLatin1();
    unsigned char bytes[16];
    return inet_pton(AF_INET, text.constData(), bytes) == 1 ||
           inet_pton(AF_INET6, text.constData(), bytes) == 1;
}

} // namespace

SecureHosts::SecureHosts(SettingsStore& settings) : m_settings(settings) {}

QString SecureHosts::hostOf(const QString& serverName)
{
    QString host = serverName.trimmed().toLower();
    if (host.startsWith(QLatin1Char('['))) {
        const qsizetype close = host.indexOf(QLatin1Char(']'));
        return close < 0 ? host : host.left(close + 1);
    }
    if (const qsizetype colon = host.indexOf(QLatin1Char(':')); colon >= 0)
        host.truncate(colon);
    while (host.endsWith(QLatin1Char('.')))
        host.chop(1);
    return host;
}

bool SecureHosts::sameDomain(const QString& current, const QString& pushed)
{
    const QString from = hostOf(current);
    const QString to = hostOf(pushed);
    if (from.isEmpty() || to.isEmpty())
        return false;
    if (from == to)
        return true;
    const QString bareFrom =
        from.startsWith(QLatin1Char('[')) ? from.mid(1, from.size() - 2) : from;
    const QString bareTo = to.startsWith(QLatin1Char('[')) ? to.mid(1, to.size() - 2) : to;
    // Addresses share no domain: only the same one will do.
    if (isAddress(bareFrom) || isAddress(bareTo))
        return false;
    const QString domain = registeredDomain(from);
    return domain.contains(QLatin1Char('.')) && registeredDomain(to) == domain;
}

bool SecureHosts::knows(const QString& serverName) const
{
    return listed(m_settings).contains(hostOf(serverName));
}

SaveResult SecureHosts::remember(const QString& serverName)
{
    QStringList hosts = listed(m_settings);
    const QString host = hostOf(serverName);
    if (host.isEmpty() || hosts.contains(host))
        return {};
    hosts.append(host);
    return m_settings.Save(SettingsKeys::TlsHosts, hosts.join(QLatin1Char(' ')));
}
