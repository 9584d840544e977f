/*
 * Binds the checker to services it holds by reference, so they must outlive it; a check returns
 * true for any arguments.
 */
#include "status/MailChecker.h"

// Stand-in until the status client lands.
MailChecker::MailChecker(GlobalVar& state, SettingsStore& settings, CheckHost& host, EventLog& log,
                         NewMailSound& sound, HttpGetter& http)
    : m_state(state), m_settings(settings), m_host(host), m_log(log), m_sound(sound), m_http(http)
{
}

bool MailChecker::CheckMail(const QString&, const QString&, bool)
{
    return true;
}
