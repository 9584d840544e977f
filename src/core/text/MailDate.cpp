/*
 * Turns the text of a mail date into a local QDateTime by trying one format after another until
 * one fits. Each attempt yields an empty optional on a mismatch, which sends control on to the
 * next format and then to the next group of formats. The first match wins, so the order of the
 * lists decides how an ambiguous text is read. The locale's formats are built afresh from the
 * QLocale for each call that gets past the ISO forms.
 */
#include "core/text/MailDate.h"

#include <QRegularExpression>
#include <QStringList>

namespace
{

// Qt reads "yy" as 19yy; the window that such servers and their clients use is 1930..2029.
QDate fixCentury(QDate date, const QString& format)
{
    // The second test is needed because "yyyy" also contains "yy"; a year written in full stays as
    // it is, even before 1930. With "yy", 26 is read as 1926 and becomes 2026, while 30 stays
    // 1930.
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
    // A time needs some date to make a QDateTime, and the shared origin marks it: "15:04" gives 30
    // December 1899, 15:04.
    return QDateTime(dateOrigin().date(), value);
}

std::optional<QDateTime> readIso(const QString& text)
{
    QString iso = text;
    // Index 10 is the place just after "yyyy-MM-dd". A text such as "12/15/2026 3:04 PM" has a
    // blank there too, so the change is made in a copy and the later readers still get the
    // original.
    if (iso.size() > 10 && iso.at(10) == QLatin1Char(' '))
        iso[10] = QLatin1Char('T');
    QDateTime value = QDateTime::fromString(iso, Qt::ISODateWithMs);
    // A value with "Z" or an offset is converted: 15:04:05Z becomes 16:04:05 where local time is
    // one hour ahead of UTC.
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

// The forms a person of the locale writes: the locale's own, and its short forms with a
// four-digit year and with seconds, as system settings often show them.
QStringList withFourDigitYear(const QString& format)
{
    QStringList forms{format};
    // A format that already has "yyyy" must not get here, since replacing each "yy" would double
    // it to eight letters. "dd/MM/yy" gives "dd/MM/yyyy" first, then itself.
    if (format.contains(QLatin1String("yy")) && !format.contains(QLatin1String("yyyy"))) {
        QString longYear = format;
        longYear.replace(QLatin1String("yy"), QLatin1String("yyyy"));
        forms.prepend(longYear);
    }
    return forms;
}

QStringList withAndWithoutSeconds(const QString& format)
{
    QString bare = format;
    // A zone name ("t") cannot be read back from what servers send.
    bare.remove(QRegularExpression(QStringLiteral("\\s*t+$")));
    QStringList forms;
    // Both branches list the form with seconds first: "HH:mm:ss t" and "HH:mm" each end as
    // "HH:mm:ss", "HH:mm".
    if (bare.contains(QLatin1String("ss"))) {
        forms << bare;
        QString noSeconds = bare;
        noSeconds.remove(QRegularExpression(QStringLiteral("[:.]ss")));
        forms << noSeconds;
    } else {
        QString seconds = bare;
        seconds.replace(QLatin1String("mm"), QLatin1String("mm:ss"));
        forms << seconds << bare;
    }
    return forms;
}

struct LocaleForms {
    QStringList dateTimes, dates, times;
};

LocaleForms localeForms(const QLocale& locale)
{
    LocaleForms forms;
    const QLocale::FormatType types[] = {QLocale::ShortFormat, QLocale::LongFormat,
                                         QLocale::NarrowFormat};
    for (auto type : types) {
        forms.dates << withFourDigitYear(locale.dateFormat(type));
        forms.times << withAndWithoutSeconds(locale.timeFormat(type));
    }
    // Removing duplicates keeps the first of each, so the order of trial survives.
    forms.dates.removeDuplicates();
    forms.times.removeDuplicates();
    for (const QString& date : std::as_const(forms.dates)) {
        for (const QString& time : std::as_const(forms.times))
            forms.dateTimes << date + QLatin1Char(' ') + time;
    }
    for (auto type : types)
        forms.dateTimes << locale.dateTimeFormat(type);
    forms.dateTimes.removeDuplicates();
    return forms;
}

std::optional<QDateTime> readLocale(const QString& text, const QLocale& locale)
{
    const LocaleForms forms = localeForms(locale);
    for (const QString& format : forms.dateTimes) {
        if (auto value = tryDateTime(text, format, locale))
            return value;
    }
    for (const QString& format : forms.dates) {
        if (auto value = tryDate(text, format, locale))
            return value;
    }
    for (const QString& format : forms.times) {
        if (auto value = tryTime(text, format, locale))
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
    // The person's own locale before the US forms: "12/01/2026" is 12 January in Britain.
    if (auto value = readLocale(text, locale))
        return value;
    // Reached only when the locale's forms fail: under British forms "12/15/2026" has no month 15,
    // so it is read here as 15 December.
    return readUs(text);
}

QDateTime dateOrigin()
{
    return QDateTime(QDate(1899, 12, 30), QTime(0, 0));
}
