#pragma once

#include <QString>

// One key of the settings file: its stored name, what a read yields when it is absent, and how
// the program reads its text.
struct SettingsKey {
    enum class Form {
        Text,        // used verbatim
        WholeNumber, // TextReading::wholeNumber
        Flag,        // TextReading::flag
        Secret,      // kept in the keyring; the file holds a reference
    };

    const char* name;
    const char* defaultText; // nullptr: the program never reads the key
    Form form;

    QString stored() const { return QString::fromLatin1(name); }
    QString fallback() const { return QString::fromLatin1(defaultText); }
};

// Every key the program keeps, all in the group "Mail Notification". Callers name keys by
// these symbols, never by their text.
namespace SettingsKeys
{

inline constexpr SettingsKey ServerName{"SrvURL", "mail.ostrel.com", SettingsKey::Form::Text};
inline constexpr SettingsKey UserName{"Username", "", SettingsKey::Form::Text};
inline constexpr SettingsKey Password{"Password", "", SettingsKey::Form::Secret};
inline constexpr SettingsKey RememberMe{"Remember me", "0", SettingsKey::Form::WholeNumber};
// The load step reads these two as flags, the Options dialog as whole numbers ("0"/"1").
inline constexpr SettingsKey PlaySound{"PlaySound", "0", SettingsKey::Form::Flag};
inline constexpr SettingsKey ShowPopup{"ShowPopup", "1", SettingsKey::Form::Flag};
inline constexpr SettingsKey UpdateDelay{"Update Delay", "10", SettingsKey::Form::Text};
inline constexpr SettingsKey UpdateOn{"Update On", "0", SettingsKey::Form::WholeNumber};
// "Show a desktop notification" ("0"/"1"). Absent, it follows the desktop: on while no tray
// host has appeared, off once the icon shows.
inline constexpr SettingsKey ShowNotification{"ShowNotification", "", SettingsKey::Form::Flag};

// The server's minimum interval and log flag are saved under other names than start-up reads,
// so a pushed value holds for the run only and every start begins from the user's own values.
inline constexpr SettingsKey MinCheckTime{"iMinCheckTime", "5", SettingsKey::Form::WholeNumber};
inline constexpr SettingsKey PushedMinCheckTime{"MinCheckTime", nullptr, SettingsKey::Form::Text};
inline constexpr SettingsKey LogErrors{"bLogErrors", "1", SettingsKey::Form::Flag};
inline constexpr SettingsKey PushedLogErrors{"LogErrors", nullptr, SettingsKey::Form::Text};

// The hosts that once answered over TLS with a valid certificate, blank-separated, lower case,
// without ports: they are never again sent the password in plain.
inline constexpr SettingsKey TlsHosts{"TLSHosts", "", SettingsKey::Form::Text};

} // namespace SettingsKeys
