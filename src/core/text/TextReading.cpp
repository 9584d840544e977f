#include "core/text/TextReading.h"

#include <QRegularExpression>

#include <cfenv>
#include <cmath>
#include <limits>

namespace TextReading
{

std::optional<double> number(const QString& text)
{
    static const QRegularExpression form(
        QStringLiteral(R"(^\s*[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?\s*$)"));
    if (!form.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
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
    QString compact = text;
    compact.remove(QRegularExpression(QStringLiteral("\\s")));
    static const QRegularExpression prefix(QStringLiteral(R"(^[+-]?(\d+\.?\d*|\.\d+))"));
    const auto match = prefix.match(compact);
    if (!match.hasMatch())
        return 0.0;
    const double value = match.captured(0).toDouble();
    return std::isfinite(value) ? value : 0.0;
}

QString flagText(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

} // namespace TextReading
