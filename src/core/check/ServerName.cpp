#include "core/check/ServerName.h"

#include <QUrl>

bool isServerName(const QString& text)
{
    // A host name or an address, with an optional port; the password goes there, so nothing
    // else (a scheme, a user part, a path, a query, blanks) is taken. Read by hand: every
    // answer may carry a server name, and a compiled pattern would stay for the whole run.
    if (text.isEmpty() || text.size() > 255)
        return false;
    auto isAsciiLetterOrDigit = [](QChar c) {
        return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
               (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
               (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
    };
    qsizetype hostEnd = 0;
    if (text.startsWith(QLatin1Char('['))) {
        // [IPv6]: hex digits, colons and dots; QUrl below tells whether they make an address.
        hostEnd = text.indexOf(QLatin1Char(']'));
        if (hostEnd < 2)
            return false;
        for (qsizetype i = 1; i < hostEnd; ++i) {
            const QChar c = text.at(i);
            const bool hexDigit = isAsciiLetterOrDigit(c) && c.toLower() <= QLatin1Char('f');
            if (!hexDigit && c != QLatin1Char(':') && c != QLatin1Char('.'))
                return false;
        }
        ++hostEnd;
    } else {
        // Dot-separated labels of letters, digits and inner hyphens, each 1 to 63 long.
        qsizetype labelStart = 0;
        for (hostEnd = 0; hostEnd <= text.size(); ++hostEnd) {
            const bool atEnd = hostEnd == text.size() || text.at(hostEnd) == QLatin1Char(':');
            if (atEnd || text.at(hostEnd) == QLatin1Char('.')) {
                const qsizetype length = hostEnd - labelStart;
                if (length < 1 || length > 63 || text.at(hostEnd - 1) == QLatin1Char('-') ||
                    text.at(labelStart) == QLatin1Char('-'))
                    return false;
                if (atEnd)
                    break;
                labelStart = hostEnd + 1;
            } else if (!isAsciiLetterOrDigit(text.at(hostEnd)) &&
                       text.at(hostEnd) != QLatin1Char('-')) {
                return false;
            }
        }
    }
    if (hostEnd < text.size()) {
        // ":port", 1 to 65535, in one to five digits.
        const QStringView port = QStringView(text).mid(hostEnd + 1);
        if (text.at(hostEnd) != QLatin1Char(':') || port.isEmpty() || port.size() > 5)
            return false;
        for (const QChar c : port)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
        const int number = port.toInt();
        if (number < 1 || number > 65535)
            return false;
    }
    // The bracketed form must be an IPv6 address that a URL accepts.
    const QUrl url(QStringLiteral("http://") + text + QLatin1Char('/'), QUrl::StrictMode);
    return url.isValid() && !url.host().isEmpty();
}
