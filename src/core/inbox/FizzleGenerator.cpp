#include "core/inbox/FizzleGenerator.h"

float FizzleGenerator::next()
{
    // The engine yields 1 .. 2^31 - 2; its top 24 bits fill a float's mantissa exactly, so the
    // value can never round up to 1.
    const auto bits = static_cast<quint32>(m_engine() - std::minstd_rand::min()) >> 7;
    return static_cast<float>(bits) / 16777216.0f;
}

QString FizzleGenerator::text(float value, const QLocale& locale)
{
    if (value == 0.0f)
        return QStringLiteral("0");

    // "d.dddddde-XX": seven significant digits, independent of any locale.
    const QString scientific = QString::number(static_cast<double>(value), 'e', 6);
    const qsizetype e = scientific.indexOf(QLatin1Char('e'));
    QString digits = scientific.left(e);
    digits.remove(QLatin1Char('.'));
    const int exponent = scientific.mid(e + 1).toInt();
    while (digits.endsWith(QLatin1Char('0')))
        digits.chop(1);

    if (exponent >= 0) {
        // The generator never yields 1 or more; such a value is written plainly all the same.
        QString whole = digits.left(exponent + 1);
        whole = whole.leftJustified(exponent + 1, QLatin1Char('0'));
        const QString fraction = digits.mid(exponent + 1);
        return fraction.isEmpty() ? whole : whole + locale.decimalPoint() + fraction;
    }
    return QStringLiteral("0") + locale.decimalPoint() + QString(-exponent - 1, QLatin1Char('0')) +
           digits;
}
