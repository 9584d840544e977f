// UrlEncode: only [A-Za-z0-9+%] out, and every "%" followed by two upper-case hex digits.
#include "core/text/UrlEncode.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString encoded = UrlEncode(text);
    // Lower-case a to f fail here, so "%2f" traps where "%2F" passes.
    auto isHex = [](QChar c) {
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
               (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
    };
    // The two digits after a "%" are visited again as plain characters, which they also satisfy.
    for (qsizetype i = 0; i < encoded.size(); ++i) {
        const QChar c = encoded.at(i);
        // QChar::isDigit() also accepts digits of other scripts, hence the bound of 128 beside it.
        if (c == QLatin1Char('%')) {
            // Both digits must lie inside the text: "%4" has size 2 and traps at i = 0, "%41" has
            // size 3 and goes on.
            if (i + 2 >= encoded.size())
                __builtin_trap();
            if (!isHex(encoded.at(i + 1)) || !isHex(encoded.at(i + 2)))
                __builtin_trap();
        } else if (!(c.isDigit() && c.unicode() < 128) &&
                   !(c >= QLatin1Char('a') && c <= QLatin1Char('z')) &&
                   !(c >= QLatin1Char('A') && c <= QLatin1Char('Z')) && c != QLatin1Char('+')) {
            __builtin_trap();
        }
    }
    return 0;
}
