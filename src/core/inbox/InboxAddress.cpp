/*
 * Joins scheme, host and query into the inbox link.
 */
#include "core/inbox/InboxAddress.h"

#include "core/inbox/FizzleGenerator.h"
#include "core/text/UrlEncode.h"

QString inboxAddress(const QString& serverName, const QString& userName, float fizzle, bool secure)
{
    // The fizzle text follows the default locale: 0.5 becomes "0,5" where the comma separates
    // decimals.
    return (secure ? QStringLiteral("https://") : QStringLiteral("http://")) + serverName +
           QStringLiteral("/webmail2/launchapp.asp?EMAIL=") + UrlEncode(userName) +
           QStringLiteral("&fizzle=") + FizzleGenerator::text(fizzle);
}
