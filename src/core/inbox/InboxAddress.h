#pragma once

#include <QString>

// The address of an account's web inbox. The host goes in verbatim, the address encoded; the
// password never goes into it. The fizzle number keeps browsers from showing a cached page.
// https:// for a host known to speak TLS, else http://.
QString inboxAddress(const QString& serverName, const QString& userName, float fizzle,
                     bool secure = false);
