#include "core/check/MailChecker.h"

#include "core/check/BusyWait.h"
#include "core/check/CheckHost.h"
#include "core/check/EventLog.h"
#include "core/check/NewMailSound.h"
#include "core/settings/GlobalVar.h"
#include "core/settings/SettingsStore.h"
#include "core/status/GetNodeValue.h"
#include "core/status/HttpGetter.h"
#include "core/status/StatusDocument.h"
#include "core/text/MailDate.h"
#include "core/text/TextReading.h"
#include "core/text/Unescaped.h"
#include "core/text/UrlEncode.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <QUrl>

#include <algorithm>

namespace
{

constexpr const char* kStatusPage = "/webmail2/library/getMailInfo.asp?";
constexpr const char* kPasswordKey = "&PWD=";
// How many times over the error report's texts are unescaped to find the password (an answer
// may escape an escaped text again: "&amp;#x27;").
constexpr int kUnescapeSteps = 3;

// A fetch that brought no answer, as the load error a document would report.
LoadError transferFailure(const HttpGetter::Result& result)
{
    using Outcome = HttpGetter::Result::Outcome;
    LoadError error;
    switch (result.outcome) {
    case Outcome::Ok:
        break;
    case Outcome::Unreachable:
    case Outcome::NotFound:
        error.errorCode = StatusDocument::kObjectNotFound;
        break;
    case Outcome::TimedOut:
        error.errorCode = StatusDocument::kTimedOut;
        break;
    case Outcome::HttpError:
        error.errorCode = StatusDocument::kHttpError;
        break;
    case Outcome::TooLarge:
        error.errorCode = StatusDocument::kTooLarge;
        break;
    case Outcome::Failed:
        error.errorCode = StatusDocument::kTransferFailed;
        break;
    }
    error.reason = result.reason;
    return error;
}
} // namespace

MailChecker::MailChecker(GlobalVar& state, SettingsStore& settings, CheckHost& host, EventLog& log,
                         NewMailSound& sound, HttpGetter& http)
    : m_state(state), m_settings(settings), m_host(host), m_log(log), m_sound(sound), m_http(http),
      m_secureHosts(settings)
{
}

QString MailChecker::noNewMessagesTip()
{
    return QCoreApplication::translate("MailChecker", "No new messages.");
}

QString MailChecker::requestUrl(const QString& email, const QString& password, bool validating,
                                bool secure) const
{
    const QString& address = email.isEmpty() ? m_state.sUserName : email;
    const QString& secret = password.isEmpty() ? m_state.sPassword : password;
    return (secure ? QStringLiteral("https://") : QStringLiteral("http://")) + m_state.sServerName +
           QLatin1String(kStatusPage) +
           (validating ? QStringLiteral("VALIDATE=1&EMAIL=") : QStringLiteral("EMAIL=")) +
           UrlEncode(address) + QLatin1String(kPasswordKey) + UrlEncode(secret);
}

bool MailChecker::CheckMail(const QString& email, const QString& password, bool validating)
{
    using Outcome = HttpGetter::Result::Outcome;
    const QString server = m_state.sServerName;
    // A host that once spoke TLS is never sent the password in plain, whatever happens now.
    const bool knownSecure = m_secureHosts.knows(server);
    QString url = requestUrl(email, password, validating, true);
    QByteArray request = url.toUtf8();
    // Both hold the password: cleared once the check is done with them.
    const auto clearUrl = qScopeGuard([&url, &request] {
        url.fill(QChar());
        request.fill('\0');
    });
    // The wait for the server and the reading of its answer run off this thread; what the
    // answer means is acted on here, after the wait.
    HttpGetter::Result answer;
    StatusDocument document;
    BusyWait::run([&] {
        answer = m_http.get(request);
        if (answer.tlsAbsent && !knownSecure) {
            request.fill('\0');
            url.fill(QChar());
            url = requestUrl(email, password, validating, false);
            request = url.toUtf8();
            answer = m_http.get(request);
        }
        if (answer.outcome == Outcome::Ok)
            document.loadXml(answer.body);
    });
    const bool plainAsked = url.startsWith(QLatin1String("http://"));
    const bool answered =
        answer.outcome != Outcome::Unreachable && answer.outcome != Outcome::TimedOut;
    m_lastConnection = answer.encrypted         ? Connection::Encrypted
                       : plainAsked && answered ? Connection::Plain
                                                : Connection::None;
    if (answer.encrypted && !knownSecure) {
        if (const SaveResult saved = m_secureHosts.remember(server); !saved)
            logIfOn(m_settings.saveFailure(saved));
    }
    if (answer.outcome != Outcome::Ok) {
        reportFailure(transferFailure(answer), url, QString());
        return true;
    }
    if (document.parseError().errorCode != 0) {
        reportFailure(document.parseError(), url, document.xml());
        return true;
    }
    return takeOutcome(document.documentElement(), validating, answer.encrypted);
}

QString MailChecker::maskPassword(const QString& url)
{
    // The encoded values hold no "&", so the last key is the password's.
    const qsizetype at = url.lastIndexOf(QLatin1String(kPasswordKey));
    if (at < 0)
        return url;
    return url.left(at + qsizetype(qstrlen(kPasswordKey))) + QLatin1String(kPasswordMask);
}

QString MailChecker::maskSecret(const QString& text, const QString& url)
{
    const qsizetype at = url.lastIndexOf(QLatin1String(kPasswordKey));
    if (at < 0)
        return text;
    const QString encoded = url.mid(at + qsizetype(qstrlen(kPasswordKey)));
    const QString plain = UrlDecode(encoded);
    if (plain.isEmpty())
        return text;
    // An answer may echo the request as sent, or the password escaped any way markup, URLs or
    // script text escape it (character references, percent or backslash escapes, mixed or
    // escaped twice): the text is unescaped step by step, each character remembering the part
    // of the original it came from, and every part that reads as the password is masked.
    QString plus = plain;
    plus.replace(QLatin1Char(' '), QLatin1Char('+'));
    const QStringList forms{plain, plus};
    Unescaped level = Unescaped::of(text);
    QList<std::pair<qsizetype, qsizetype>> spans;
    const auto find = [&spans, &level](const QString& form) {
        for (qsizetype from = level.text.indexOf(form, 0, Qt::CaseInsensitive); from >= 0;
             from = level.text.indexOf(form, from + 1, Qt::CaseInsensitive))
            spans.append({level.start[from], level.end[from + form.size() - 1]});
    };
    find(encoded);
    for (int step = 0; step <= kUnescapeSteps; ++step) {
        for (const QString& form : forms)
            find(form);
        Unescaped next = level.unescaped();
        if (next.text == level.text)
            break;
        level = std::move(next);
    }
    std::sort(spans.begin(), spans.end());
    QString masked;
    qsizetype done = 0;
    for (const auto& [start, end] : std::as_const(spans)) {
        if (start < done) { // overlaps the last mask: it covers this one too
            done = std::max(done, end);
            continue;
        }
        masked += QStringView(text).mid(done, start - done);
        masked += QLatin1String(kPasswordMask);
        done = end;
    }
    masked += QStringView(text).mid(done);
    return masked;
}

QString MailChecker::errorReport(const LoadError& error, const QString& url, const QString& xml)
{
    const QString crlf = QStringLiteral("\r\n");
    // An answer that echoes the request (captive portals, proxies, error pages) may hold the
    // password in any field.
    const auto mask = [&url](const QString& text) {
        return maskSecret(text, url);
    };
    const QString reason = mask(error.reason);
    const QString srcText = mask(error.srcText).left(kMaxSrcText);
    return QStringLiteral("XML Error...") + crlf + QStringLiteral("reason:") + reason + crlf +
           QStringLiteral("errorCode:") + QString::number(error.errorCode) + crlf +
           QStringLiteral("filepos:") + QString::number(error.filepos) + crlf +
           QStringLiteral("line:") + QString::number(error.line) + crlf +
           QStringLiteral("linepos:") + QString::number(error.linepos) + crlf +
           QStringLiteral("reason:") + reason + crlf + QStringLiteral("srcText:") + srcText + crlf +
           QStringLiteral("url:") + maskPassword(url) + crlf + mask(xml) + crlf;
}

void MailChecker::reportFailure(const LoadError& error, const QString& url, const QString& xml)
{
    // The first thing the window hears of a failed check: its load step runs before this.
    m_host.setTrayIcon(TrayPicture::CheckFailed);
    if (error.errorCode == StatusDocument::kObjectNotFound) {
        m_host.setTrayToolTip(
            QCoreApplication::translate("MailChecker", "XML Error: Unable to connect to server."));
        return;
    }
    if (TextReading::flag(m_state.bLogErrors).value_or(false))
        m_log.write(errorReport(error, url, xml));
    m_host.setTrayToolTip(
        QCoreApplication::translate("MailChecker", "XML Error: %1").arg(error.reason));
}

bool MailChecker::takeOutcome(const QDomElement& root, bool validating, bool encrypted)
{
    if (!root.hasChildNodes()) {
        m_host.setTrayToolTip(noNewMessagesTip());
        m_host.setTrayIcon(TrayPicture::NoNewMail);
        return true;
    }
    if (!adoptPushedSettings(root, encrypted))
        return true;
    if (validating) {
        // A verdict that is no flag word or number refuses the account.
        return TextReading::flag(GetNodeValue(root, 0, QStringLiteral("bValid"))).value_or(false);
    }
    announceIfNew(root);
    return true;
}

bool MailChecker::isServerName(const QString& text)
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

void MailChecker::logIfOn(const QString& entry)
{
    if (TextReading::flag(m_state.bLogErrors).value_or(false))
        m_log.write(entry);
}

void MailChecker::savePushed(const SettingsKey& key, const QString& value)
{
    if (const SaveResult saved = m_settings.Save(key, value); !saved)
        logIfOn(m_settings.saveFailure(saved));
}

bool MailChecker::adoptPushedSettings(const QDomElement& root, bool encrypted)
{
    const QString server = GetNodeValue(root, 0, QStringLiteral("sServerName"));
    // A plain answer can be forged by anyone on the way, and the name would take the password
    // elsewhere for good: from one, only a host of the current one's domain is taken.
    const bool trusted = encrypted || SecureHosts::sameDomain(m_state.sServerName, server);
    if (isServerName(server) && trusted) {
        // A host named over TLS is held to it from the start: no downgrade by a new name.
        if (encrypted) {
            if (const SaveResult saved = m_secureHosts.remember(server); !saved)
                logIfOn(m_settings.saveFailure(saved));
        }
        savePushed(SettingsKeys::ServerName, server);
        m_state.sServerName = server;
    } else if (isServerName(server)) {
        logIfOn(QStringLiteral("A server name sent without a secure connection names another "
                               "domain, which was ignored: ") +
                maskSecret(server.left(kMaxSrcText), requestUrl(QString(), QString(), false)));
    } else if (!server.isEmpty()) {
        logIfOn(QStringLiteral("The server named a server that is no host name, which was "
                               "ignored: ") +
                maskSecret(server.left(kMaxSrcText), requestUrl(QString(), QString(), false)));
    }
    const QString minCheckTime = GetNodeValue(root, 0, QStringLiteral("iMinCheckTime"));
    if (!minCheckTime.isEmpty()) {
        savePushed(SettingsKeys::PushedMinCheckTime, minCheckTime);
        m_state.iMinCheckTime = minCheckTime;
    }
    const QString logErrors = GetNodeValue(root, 0, QStringLiteral("bLogErrors"));
    if (!logErrors.isEmpty()) {
        savePushed(SettingsKeys::PushedLogErrors, logErrors);
        m_state.bLogErrors = logErrors;
    }
    if (!GetNodeValue(root, 0, QStringLiteral("bShutDown")).isEmpty()) {
        m_host.shutDownNow();
        return false;
    }
    return true;
}

void MailChecker::announceIfNew(const QDomElement& root)
{
    // A count that is no number, or does not fit 16 bits, is absent and so counts as 0.
    const qint16 count =
        TextReading::wholeNumber(GetNodeValue(root, 0, QStringLiteral("iMailCount"))).value_or(0);
    const QDateTime date = readMailDate(GetNodeValue(root, 0, QStringLiteral("sMailDate")))
                               .value_or(GlobalVar::zeroDate());

    if (m_state.dLastMailDate < date && count > 0) {
        m_state.dLastMailDate = date;
        // English keeps the service's one wording for every count ("1 new messages"); other
        // languages say it with their own plural forms.
        m_state.sMailMessage =
            QCoreApplication::translate("MailChecker", "You have %n new messages.", nullptr, count);
        m_host.setTrayToolTip(m_state.sMailMessage);
        m_host.setTrayIcon(TrayPicture::NewMail);
        if (m_state.bPlaySound)
            m_sound.play();
        if (m_state.bShowPopup)
            m_host.showNewMailPopup();
    } else if (count == 0) {
        m_host.setTrayToolTip(noNewMessagesTip());
        m_host.setTrayIcon(TrayPicture::NoNewMail);
    }
}
