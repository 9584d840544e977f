#pragma once

#include <QLoggingCategory>

// The desktop adapters' diagnostics, one category each. Only warnings show unless a person
// turns a category on, as a developer may ask them to for a report:
//   QT_LOGGING_RULES='ostrel.*=true' ostrel-notifier
// Nothing logged names a password or the inbox address (which carries the account).
Q_DECLARE_LOGGING_CATEGORY(lcKeyring)       // ostrel.keyring: the backend, each job's status
Q_DECLARE_LOGGING_CATEGORY(lcSound)         // ostrel.sound: the event played, libcanberra's error
Q_DECLARE_LOGGING_CATEGORY(lcBrowser)       // ostrel.browser: the browser chosen, a failed start
Q_DECLARE_LOGGING_CATEGORY(lcInstance)      // ostrel.instance: the claim's outcome
Q_DECLARE_LOGGING_CATEGORY(lcNotifications) // ostrel.notifications: the server's answers
Q_DECLARE_LOGGING_CATEGORY(lcDoNotDisturb)  // ostrel.donotdisturb: what each desktop's setting says
Q_DECLARE_LOGGING_CATEGORY(lcTray)          // ostrel.tray: the tray protocol chosen
