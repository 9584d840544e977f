/*
 * Packs a tool tip into the tray record's 64-character field and reads it back up to the first
 * NUL.
 */
#include "desktop/tray/NotifyIconData.h"

QString NotifyIconData::tipField(const QString& text)
{
    QString field = text.left(kTipFieldLength - 1);
    field.append(QChar(u'\0'));
    return field.leftJustified(kTipFieldLength, QLatin1Char(' '));
}

QString NotifyIconData::tipText(const QString& field)
{
    const qsizetype end = field.indexOf(QChar(u'\0'));
    return end < 0 ? field : field.left(end);
}
