#pragma once

#include <QString>

struct GlobalVar;
class SettingsStore;
class CheckHost;
class EventLog;
class NewMailSound;
class HttpGetter;

// The one check operation: asks the service's status page about one account, and acts on the
// answer. Synchronous: the calling thread waits for the server or for the time-out.
class MailChecker
{
public:
    MailChecker(GlobalVar& state, SettingsStore& settings, CheckHost& host, EventLog& log,
                NewMailSound& sound, HttpGetter& http);

    // An empty address or password stands for the stored one. Returns true after every load,
    // except that a validating check returns the server's verdict on the account.
    bool CheckMail(const QString& email, const QString& password, bool validating);

private:
    GlobalVar& m_state;
    SettingsStore& m_settings;
    CheckHost& m_host;
    EventLog& m_log;
    NewMailSound& m_sound;
    HttpGetter& m_http;
};
