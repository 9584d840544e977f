/*
 * Starts the shared state's last mail date at dateOrigin().
 */
#include "core/settings/GlobalVar.h"

#include "core/text/MailDate.h"

QDateTime GlobalVar::zeroDate()
{
    return dateOrigin();
}
