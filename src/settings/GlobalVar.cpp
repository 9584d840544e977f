/*
 * Supplies the zero date: midnight at the start of 30 December 1899.
 */
#include "settings/GlobalVar.h"

QDateTime GlobalVar::zeroDate()
{
    return QDateTime(QDate(1899, 12, 30), QTime(0, 0));
}
