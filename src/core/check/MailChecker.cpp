#include "core/check/MailChecker.h"

#include "core/check/BusyWait.h"
#include "core/check/CheckHost.h"
#include "core/check/ErrorReport.h"
#include "core/check/EventLog.h"
#include "core/check/NewMailSound.h"
#include "core/check/ServerName.h"
#include "core/settings/GlobalVar.h"
#include "core/settings/SettingsStore.h"
#include "core/status/GetNodeValue.h"
#include "core/status/HttpGetter.h"
#include "core/status/StatusDocument.h"
#include "core/text/MailDate.h"
#include "core/text/TextReading.h"
#include "core/text/UrlEncode.h"

#include <QCoreApplication>
#include <QDir>
#include <QScopeGuard>

namespace
{

constexpr const char* kStatusPage = "/webmail2/library/getMailInfo.asp?";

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
                         NewMailSound& sound, HttpGetter& http, BusyWait& wait)
    : m_state(state), m_settings(settings), m_host(host), m_log(log), m_sound(sound), m_http(http),
      m_wait(wait), m_secureHosts(settings)
{
}

QString MailChecker::noNewMessagesTip()
{
    return QCoreApplication::translate("MailChecker", "No new messages.");
}

QString MailChecker::requestUrl(const QString& email, const QString& password, CheckMode mode,
                                bool secure) const
{
    const QString& address = email.isEmpty() ? m_state.sUserName : email;
    const QString& secret = password.isEmpty() ? m_state.sPassword : password;
    return (secure ? QStringLiteral("https://") : QStringLiteral("http://")) + m_state.sServerName +
           QLatin1String(kStatusPage) +
           (mode == CheckMode::Validate ? QStringLiteral("VALIDATE=1&EMAIL=")
                                        : QStringLiteral("EMAIL=")) +
           UrlEncode(address) + QLatin1String(ErrorReport::kPasswordKey) + UrlEncode(secret);
}

bool MailChecker::CheckMail(const QString& email, const QString& password, CheckMode mode)
{
    using Outcome = HttpGetter::Result::Outcome;
    const QString server = m_state.sServerName;
    QString url = requestUrl(email, password, mode, true);
    QByteArray request = url.toUtf8();
    // Both hold the password: cleared once the check is done with them.
    const auto clearUrl = qScopeGuard([&url, &request] {
        url.fill(QChar());
        request.fill('\0');
    });
    // The host libcurl will connect to: what a pin is kept under. A server name with a user
    // part ("x@host") would send the password to a host its name does not show: never asked.
    if (SecureHosts::hostKey(request).isEmpty() && !server.isEmpty()) {
        m_lastConnection = Connection::None;
        LoadError error;
        error.errorCode = StatusDocument::kTransferFailed;
        error.reason =
            QCoreApplication::translate("MailChecker", "The server name is not a host name");
        reportFailure(error, url, QString());
        return true;
    }
    // A host that once spoke TLS is never sent the password in plain, whatever happens now.
    const bool knownSecure = m_secureHosts.knows(server);
    // The wait for the server and the reading of its answer run off this thread; what the
    // answer means is acted on here, after the wait.
    HttpGetter::Result answer;
    StatusDocument document;
    bool statusOverTls = false;
    QString plainBecause;
    m_wait.run([&] {
        answer = m_http.get(request);
        if (answer.outcome == Outcome::Ok)
            document.loadXml(answer.body);
        statusOverTls = answer.encrypted && answer.outcome == Outcome::Ok &&
                        document.parseError().errorCode == 0;
        if (knownSecure)
            return;
        if (answer.encrypted && answer.answered && !statusOverTls) {
            // Verified TLS that does not serve the status page (a landing page, a 404, a
            // redirect to http): the page is where it always was, in plain.
            plainBecause =
                answer.outcome == Outcome::Ok ? document.parseError().reason : answer.reason;
        } else if (!answer.tlsAbsent) {
            return;
        }
        request.fill('\0');
        url.fill(QChar());
        url = requestUrl(email, password, mode, false);
        request = url.toUtf8();
        answer = m_http.get(request);
        document = StatusDocument();
        if (answer.outcome == Outcome::Ok)
            document.loadXml(answer.body);
    });
    const bool plainAsked = url.startsWith(QLatin1String("http://"));
    const bool answered =
        answer.outcome != Outcome::Unreachable && answer.outcome != Outcome::TimedOut;
    m_lastConnection = answer.encrypted         ? Connection::Encrypted
                       : plainAsked && answered ? Connection::Plain
                                                : Connection::None;
    if (!plainBecause.isEmpty())
        logIfOn(QStringLiteral("The server's secure connection gave no status answer (") +
                ErrorReport::maskSecret(plainBecause.left(ErrorReport::kMaxSrcText), url) +
                QStringLiteral("), so it was asked without encryption; it is not kept as one "
                               "that speaks TLS."));
    // Only a status answer over verified TLS proves the host serves the page there. Each one
    // writes the host where it is still missing (a file that failed before, a host kept by an
    // earlier version in the settings alone).
    if (statusOverTls)
        rememberSecure(server);
    if (answer.outcome != Outcome::Ok) {
        reportFailure(transferFailure(answer), url, QString());
        return true;
    }
    if (document.parseError().errorCode != 0) {
        reportFailure(document.parseError(), url, document.xml());
        return true;
    }
    return takeOutcome(document.documentElement(), mode, answer.encrypted);
}

QString MailChecker::unstoredNote()
{
    return QCoreApplication::translate("MailChecker", "Could not save that this server uses TLS");
}

void MailChecker::setTip(const QString& text)
{
    // While a host is held to TLS for this run only, the person hears of it with every tip.
    if (m_secureHosts.unstored().isEmpty())
        m_host.setTrayToolTip(text);
    else
        m_host.setTrayToolTip(text + QLatin1Char('\n') + unstoredNote());
}

void MailChecker::reportFailure(const LoadError& error, const QString& url, const QString& xml)
{
    // The first thing the window hears of a failed check: its load step runs before this.
    m_host.setTrayIcon(TrayPicture::CheckFailed);
    if (error.errorCode == StatusDocument::kObjectNotFound) {
        setTip(
            QCoreApplication::translate("MailChecker", "XML Error: Unable to connect to server."));
        return;
    }
    if (TextReading::flag(m_state.bLogErrors).value_or(false))
        m_log.write(ErrorReport::compose(error, url, xml));
    setTip(QCoreApplication::translate("MailChecker", "XML Error: %1").arg(error.reason));
}

bool MailChecker::takeOutcome(const QDomElement& root, CheckMode mode, bool encrypted)
{
    if (!root.hasChildNodes()) {
        setTip(noNewMessagesTip());
        m_host.setTrayIcon(TrayPicture::NoNewMail);
        return true;
    }
    if (!adoptPushedSettings(root, encrypted))
        return true;
    if (mode == CheckMode::Validate) {
        // A verdict that is no flag word or number refuses the account.
        return TextReading::flag(GetNodeValue(root, 0, QStringLiteral("bValid"))).value_or(false);
    }
    announceIfNew(root);
    return true;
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

void MailChecker::rememberSecure(const QString& serverName)
{
    const SecureHosts::Remembered kept = m_secureHosts.remember(serverName);
    if (!kept.settings)
        logIfOn(m_settings.saveFailure(kept.settings));
    if (!kept.state) {
        QString reason = kept.state.failure()->reason();
        if (reason.endsWith(QLatin1Char('.')))
            reason.chop(1);
        logIfOn(QStringLiteral("The list of servers that speak TLS could not be saved to %1: %2.")
                    .arg(QDir::toNativeSeparators(m_secureHosts.stateFile()), reason));
    }
    if (!kept.stored())
        logIfOn(QStringLiteral("%1 is held to TLS until the program ends: nothing could store it.")
                    .arg(SecureHosts::hostOf(serverName)));
}

bool MailChecker::adoptPushedSettings(const QDomElement& root, bool encrypted)
{
    const QString server = GetNodeValue(root, 0, QStringLiteral("sServerName"));
    // A plain answer can be forged by anyone on the way, and the name would take the password
    // elsewhere for good: from one, only a host of the current one's domain is taken.
    const bool trusted = encrypted || SecureHosts::sameDomain(m_state.sServerName, server);
    if (isServerName(server) && trusted) {
        // A host named over TLS is held to it from the start: no downgrade by a new name.
        if (encrypted)
            rememberSecure(server);
        savePushed(SettingsKeys::ServerName, server);
        m_state.sServerName = server;
    } else if (isServerName(server)) {
        logIfOn(QStringLiteral("A server name sent without a secure connection names another "
                               "domain, which was ignored: ") +
                ErrorReport::maskSecret(server.left(ErrorReport::kMaxSrcText),
                                        requestUrl(QString(), QString(), CheckMode::Normal)));
    } else if (!server.isEmpty()) {
        logIfOn(QStringLiteral("The server named a server that is no host name, which was "
                               "ignored: ") +
                ErrorReport::maskSecret(server.left(ErrorReport::kMaxSrcText),
                                        requestUrl(QString(), QString(), CheckMode::Normal)));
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
        setTip(m_state.sMailMessage);
        m_host.setTrayIcon(TrayPicture::NewMail);
        if (m_state.bPlaySound)
            m_sound.play();
        if (m_state.bShowPopup)
            m_host.showNewMailPopup();
    } else if (count == 0) {
        setTip(noNewMessagesTip());
        m_host.setTrayIcon(TrayPicture::NoNewMail);
    }
}
