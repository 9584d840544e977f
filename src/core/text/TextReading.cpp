#include "core/text/TextReading.h"

#include <cfenv>
#include <cmath>
#include <limits>

namespace TextReading
{

std::optional<double> number(const QString& text)
{
    // By hand, not by a regular expression: every check and every load step reads flags
    // through here, and a compiled pattern stays in memory for the life of the program.
    // The form: [+-] digits [. [digits]] | [+-] . digits, then an optional e[+-]digits.
    const QString trimmed = text.trimmed();
    qsizetype at = 0;
    const qsizetype end = trimmed.size();
    auto digitsFrom = [&trimmed, end](qsizetype from) {
        qsizetype to = from;
        while (to < end && trimmed.at(to) >= QLatin1Char('0') && trimmed.at(to) <= QLatin1Char('9'))
            ++to;
        return to - from;
    };
    auto signAt = [&trimmed, end](qsizetype i) {
        return i < end && (trimmed.at(i) == QLatin1Char('+') || trimmed.at(i) == QLatin1Char('-'));
    };
    if (signAt(at))
        ++at;
    const qsizetype whole = digitsFrom(at);
    at += whole;
    qsizetype fraction = 0;
    if (at < end && trimmed.at(at) == QLatin1Char('.')) {
        fraction = digitsFrom(at + 1);
        at += 1 + fraction;
    }
    if (whole == 0 && fraction == 0)
        return std::nullopt;
    if (at < end && (trimmed.at(at) == QLatin1Char('e') || trimmed.at(at) == QLatin1Char('E'))) {
        const qsizetype exponentFrom = signAt(at + 1) ? at + 2 : at + 1;
        const qsizetype exponent = digitsFrom(exponentFrom);
        if (exponent == 0)
            return std::nullopt;
        at = exponentFrom + exponent;
    }
    if (at != end)
        return std::nullopt;
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<bool> flag(const QString& text)
{
    const QString word = text.trimmed();
    if (word.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (word.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    if (const auto value = number(text))
        return *value != 0.0;
    return std::nullopt;
}

double roundHalfEven(double value)
{
    // nearbyint follows the current rounding mode, which a library could have changed.
    const int previous = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double rounded = std::nearbyint(value);
    std::fesetround(previous);
    return rounded;
}

std::optional<qint16> wholeNumber(const QString& text)
{
    const auto value = number(text);
    if (!value)
        return std::nullopt;
    const double rounded = roundHalfEven(*value);
    if (rounded < std::numeric_limits<qint16>::min() ||
        rounded > std::numeric_limits<qint16>::max())
        return std::nullopt;
    return static_cast<qint16>(rounded);
}

double numberPrefix(const QString& text)
{
    // By hand, not by a regular expression: the scheduler reads the interval every second.
    // Blanks anywhere are skipped; digits are any decimal digits, as \d reads them, and the
    // part that forms the number is converted as a whole (so a foreign digit gives 0).
    auto isBlank = [](QChar c) {
        return c.category() == QChar::Separator_Space || c.category() == QChar::Separator_Line ||
               c.category() == QChar::Separator_Paragraph ||
               (c.unicode() >= 9 && c.unicode() <= 13);
    };
    QString prefix;
    bool sign = false, point = false, digits = false;
    for (const QChar c : text) {
        if (isBlank(c))
            continue;
        if ((c == QLatin1Char('+') || c == QLatin1Char('-')) && prefix.isEmpty() && !sign) {
            sign = true;
        } else if (c == QLatin1Char('.') && !point) {
            point = true;
        } else if (c.isDigit()) {
            digits = true;
        } else {
            break;
        }
        prefix.append(c);
    }
    if (!digits) // a sign or a point alone is no number
        return 0.0;
    const double value = prefix.toDouble();
    return std::isfinite(value) ? value : 0.0;
}

QString flagText(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

} // namespace TextReading
