#pragma once

#include "core/check/SecureHosts.h"

#include <QDomElement>
#include <QString>

struct GlobalVar;
struct LoadError;
struct SettingsKey;
class SettingsStore;
class CheckHost;
class EventLog;
class NewMailSound;
class HttpGetter;

// The one check operation: asks the service's status page about one account, and acts on the
// answer. Returns when the check is done; while the server is awaited the calling thread keeps
// serving its events (see BusyWait), and the answer is acted on in that thread.
class MailChecker
{
public:
    // What stands in the error report for the password.
    static constexpr const char* kPasswordMask = "********";
    // The most of the answer's failing line that the error report quotes.
    static constexpr int kMaxSrcText = 200;

    MailChecker(GlobalVar& state, SettingsStore& settings, CheckHost& host, EventLog& log,
                NewMailSound& sound, HttpGetter& http);

    // How the last check's answer came: over a verified secure connection, in plain because the
    // server offers no TLS, or not at all.
    enum class Connection { None, Encrypted, Plain };

    // An empty address or password stands for the stored one. Returns true after every load,
    // except that a validating check returns the server's verdict on the account.
    // The server is asked over TLS first; in plain only when nothing there speaks TLS and it
    // never answered over TLS before.
    bool CheckMail(const QString& email, const QString& password, bool validating);
    Connection lastConnection() const { return m_lastConnection; }

    // The status page's URL for an account, as first sent (https://), or as sent in plain.
    QString requestUrl(const QString& email, const QString& password, bool validating,
                       bool secure = true) const;
    // The ten CRLF-ended lines logged for a failed check.
    // The tip with no new mail, in the person's language; also what the load step shows first.
    static QString noNewMessagesTip();
    static QString errorReport(const LoadError& error, const QString& url, const QString& xml);
    // The URL with everything after "&PWD=" masked.
    static QString maskPassword(const QString& url);
    // The text with the URL's password masked wherever it stands: as sent, decoded, escaped for
    // markup, or percent-encoded as UTF-8; letter case aside.
    static QString maskSecret(const QString& text, const QString& url);

    // A host name or an address with an optional port, and nothing else: what a pushed server
    // name must be before it is saved or used.
    static bool isServerName(const QString& text);

private:
    void logIfOn(const QString& entry);
    void savePushed(const SettingsKey& key, const QString& value);
    void reportFailure(const LoadError& error, const QString& url, const QString& xml);
    bool takeOutcome(const QDomElement& root, bool validating, bool encrypted);
    // Saves and adopts the settings the server pushed; false when it ordered a shutdown. A
    // server name from a plain answer is taken only within the current one's domain.
    bool adoptPushedSettings(const QDomElement& root, bool encrypted);
    void announceIfNew(const QDomElement& root);

    GlobalVar& m_state;
    SettingsStore& m_settings;
    CheckHost& m_host;
    EventLog& m_log;
    NewMailSound& m_sound;
    HttpGetter& m_http;
    SecureHosts m_secureHosts;
    Connection m_lastConnection = Connection::None;
};
