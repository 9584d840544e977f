/*
 * Defines the categories the header declares, once for the whole program; the QtWarningMsg
 * threshold keeps debug and info messages off by default.
 */
#include "desktop/Logging.h"

Q_LOGGING_CATEGORY(lcKeyring, "ostrel.keyring", QtWarningMsg)
Q_LOGGING_CATEGORY(lcSound, "ostrel.sound", QtWarningMsg)
Q_LOGGING_CATEGORY(lcBrowser, "ostrel.browser", QtWarningMsg)
Q_LOGGING_CATEGORY(lcInstance, "ostrel.instance", QtWarningMsg)
Q_LOGGING_CATEGORY(lcNotifications, "ostrel.notifications", QtWarningMsg)
Q_LOGGING_CATEGORY(lcDoNotDisturb, "ostrel.donotdisturb", QtWarningMsg)
Q_LOGGING_CATEGORY(lcTray, "ostrel.tray", QtWarningMsg)
