#include "core/inbox/InboxAddress.h"

#include "core/inbox/FizzleGenerator.h"
#include "core/text/UrlEncode.h"

QString inboxAddress(const QString& serverName, const QString& userName, float fizzle)
{
    return QStringLiteral("http://") + serverName +
           QStringLiteral("/webmail2/launchapp.asp?EMAIL=") + UrlEncode(userName) +
           QStringLiteral("&fizzle=") + FizzleGenerator::text(fizzle);
}
