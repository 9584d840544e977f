#pragma once

#include "core/check/SecureHosts.h"

#include <QDomElement>
#include <QString>

struct GlobalVar;
struct LoadError;
struct SettingsKey;
class SettingsStore;
class BusyWait;
class CheckHost;
class EventLog;
class NewMailSound;
class HttpGetter;

// What a check asks: the account's mail (a timed check), or the server's verdict on the account
// (the start-up check and the Options dialog's).
enum class CheckMode { Normal, Validate };

// The one check operation: asks the service's status page about one account, and acts on the
// answer. Returns when the check is done; while the server is awaited the calling thread keeps
// serving its events (see BusyWait), and the answer is acted on in that thread.
class MailChecker final
{
    Q_DISABLE_COPY_MOVE(MailChecker)

public:
    MailChecker(GlobalVar& state, SettingsStore& settings, CheckHost& host, EventLog& log,
                NewMailSound& sound, HttpGetter& http, BusyWait& wait);

    // How the last check's answer came: over a verified secure connection, in plain because the
    // server offers no TLS, or not at all.
    enum class Connection { None, Encrypted, Plain };

    // An empty address or password stands for the stored one. Returns true after every load,
    // except that a validating check returns the server's verdict on the account.
    // The server is asked over TLS first; in plain only when nothing there speaks TLS, or its
    // verified TLS gave no status answer, and it never gave one over TLS before. A server name
    // with a user part is never asked.
    bool CheckMail(const QString& email, const QString& password, CheckMode mode);
    // The same for the stored account.
    bool CheckMail(CheckMode mode) { return CheckMail(QString(), QString(), mode); }
    Connection lastConnection() const { return m_lastConnection; }

    // The status page's URL for an account, as first sent (https://), or as sent in plain.
    QString requestUrl(const QString& email, const QString& password, CheckMode mode,
                       bool secure = true) const;
    // The tip with no new mail, in the person's language; also what the load step shows first.
    static QString noNewMessagesTip();
    // The tip's second line while a host is held to TLS for this run only: no file took it.
    static QString unstoredNote();
    const SecureHosts& secureHosts() const { return m_secureHosts; }

private:
    void logIfOn(const QString& entry);
    void savePushed(const SettingsKey& key, const QString& value);
    // Keeps the host as one that speaks TLS; a file that cannot be written is logged.
    void rememberSecure(const QString& serverName);
    // Sets the tray's tip, with a second line while a host is held to TLS for this run only.
    void setTip(const QString& text);
    void reportFailure(const LoadError& error, const QString& url, const QString& xml);
    bool takeOutcome(const QDomElement& root, CheckMode mode, bool encrypted);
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
    BusyWait& m_wait;
    SecureHosts m_secureHosts;
    Connection m_lastConnection = Connection::None;
};
