#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// The readings of stored and typed text that the whole program shares.
namespace TextReading
{

// A decimal number with optional blanks around it, sign, decimal point and exponent.
std::optional<double> number(const QString& text);

// "True"/"False" in any letter case, or a number where 0 is false.
std::optional<bool> flag(const QString& text);

// A number rounded half to even that fits in -32768..32767.
std::optional<qint16> wholeNumber(const QString& text);

// Rounds to the nearest whole number, an exact half to the even neighbour.
double roundHalfEven(double value);

// The value of the longest leading part that forms a decimal number (sign, digits, one point),
// blanks ignored; 0 when the text does not begin with a number.
double numberPrefix(const QString& text);

// How a flag is written back as text.
QString flagText(bool value);

} // namespace TextReading
