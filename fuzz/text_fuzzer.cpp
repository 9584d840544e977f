// The text and number readers, with the invariants the program relies on.
#include "core/text/TextReading.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

#define REQUIRE(condition)                                                                         \
    do {                                                                                           \
        if (!(condition))                                                                          \
            __builtin_trap();                                                                      \
    } while (false)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<double> number = TextReading::number(text);
    if (number)
        REQUIRE(std::isfinite(*number));
    // A whole number is a number, rounded half to even.
    if (const std::optional<qint16> whole = TextReading::wholeNumber(text)) {
        REQUIRE(number.has_value());
        REQUIRE(double(*whole) == TextReading::roundHalfEven(*number));
    }
    // A flag agrees with its number: zero is false, anything else true.
    if (const std::optional<bool> flag = TextReading::flag(text); flag && number)
        REQUIRE(*flag == (*number != 0));
    if (number)
        REQUIRE(TextReading::flag(text).has_value());
    REQUIRE(std::isfinite(TextReading::numberPrefix(text)));
    return 0;
}
