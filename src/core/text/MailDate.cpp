#include "core/text/MailDate.h"

#include <QStringList>

namespace
{

// Qt reads "yy" as 19yy; the window that such servers and their clients use is 1930..2029.
QDate fixCentury(QDate date, const QString& format)
{
    if (format.contains(QLatin1String("yy")) && !format.contains(QLatin1String("yyyy")) &&
        date.year() < 1930)
        return date.addYears(100);
    return date;
}

std::optional<QDateTime> tryDateTime(const QString& text, const QString& format,
                                     const QLocale& locale)
{
    QDateTime value = locale.toDateTime(text, format);
    if (!value.isValid())
        return std::nullopt;
    value.setDate(fixCentury(value.date(), format));
    return value;
}

std::optional<QDateTime> tryDate(const QString& text, const QString& format, const QLocale& locale)
{
    const QDate value = locale.toDate(text, format);
    if (!value.isValid())
        return std::nullopt;
    return QDateTime(fixCentury(value, format), QTime(0, 0));
}

std::optional<QDateTime> tryTime(const QString& text, const QString& format, const QLocale& locale)
{
    const QTime value = locale.toTime(text, format);
    if (!value.isValid())
        return std::nullopt;
    return QDateTime(dateOrigin().date(), value);
}

std::optional<QDateTime> readIso(const QString& text)
{
    QString iso = text;
    if (iso.size() > 10 && iso.at(10) == QLatin1Char(' '))
        iso[10] = QLatin1Char('T');
    QDateTime value = QDateTime::fromString(iso, Qt::ISODateWithMs);
    if (value.isValid())
        return value.timeSpec() == Qt::LocalTime ? value : value.toLocalTime();
    const QDate date = QDate::fromString(iso, Qt::ISODate);
    if (date.isValid())
        return QDateTime(date, QTime(0, 0));
    return std::nullopt;
}

std::optional<QDateTime> readUs(const QString& text)
{
    static const QLocale us(QLocale::English, QLocale::UnitedStates);
    for (const char* format : {"M/d/yyyy h:mm:ss AP", "M/d/yyyy h:mm AP", "M/d/yyyy H:mm:ss",
                               "M/d/yyyy H:mm", "M/d/yy h:mm:ss AP", "M/d/yy h:mm AP"}) {
        if (auto value = tryDateTime(text, QLatin1String(format), us))
            return value;
    }
    for (const char* format : {"M/d/yyyy", "M/d/yy"}) {
        if (auto value = tryDate(text, QLatin1String(format), us))
            return value;
    }
    for (const char* format : {"h:mm:ss AP", "h:mm AP", "H:mm:ss", "H:mm"}) {
        if (auto value = tryTime(text, QLatin1String(format), us))
            return value;
    }
    return std::nullopt;
}

std::optional<QDateTime> readLocale(const QString& text, const QLocale& locale)
{
    const QLocale::FormatType types[] = {QLocale::LongFormat, QLocale::ShortFormat,
                                         QLocale::NarrowFormat};
    for (auto type : types) {
        if (auto value = tryDateTime(text, locale.dateTimeFormat(type), locale))
            return value;
    }
    for (auto type : types) {
        if (auto value = tryDate(text, locale.dateFormat(type), locale))
            return value;
    }
    for (auto type : types) {
        if (auto value = tryTime(text, locale.timeFormat(type), locale))
            return value;
    }
    return std::nullopt;
}

} // namespace

std::optional<QDateTime> readMailDate(const QString& rawText, const QLocale& locale)
{
    const QString text = rawText.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    if (auto value = readIso(text))
        return value;
    if (auto value = readUs(text))
        return value;
    return readLocale(text, locale);
}

QDateTime dateOrigin()
{
    return QDateTime(QDate(1899, 12, 30), QTime(0, 0));
}
