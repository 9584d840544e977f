/*
 * Converts query values to and from form encoding over one-byte Windows-1252 codes. Encoding maps
 * each code point to a code in 0..255, then writes it as itself, "+" or "%XX"; decoding goes the
 * other way through the same kHighCodes table. A character that was replaced by "?" does not come
 * back.
 */
#include "core/text/UrlEncode.h"

#include <QList>
#include <QStringView>

#include <array>

namespace
{

// Windows-1252 at 0x80..0x9F; 0 marks a code the page leaves unassigned. Windows maps those five
// codes to the C1 control characters of the same number, and so do we.
constexpr std::array<char16_t, 32> kHighCodes = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

constexpr int kUnknownCode = '?';

// The result stays within 0..255, which the lookup in kUrlSafeChars relies on. The euro sign,
// U+20AC, is found at index 0 and gives 0x80.
int windows1252Code(char32_t codePoint)
{
    if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF))
        return int(codePoint);
    for (size_t i = 0; i < kHighCodes.size(); ++i) {
        if (kHighCodes[i] == codePoint)
            return int(0x80 + i);
    }
    return kUnknownCode;
}

// Filled by a constexpr constructor, so the table is ready at compile time and encoding needs one
// lookup per character.
struct UrlSafeChars {
    std::array<bool, 256> safe{};
    constexpr UrlSafeChars()
    {
        for (int code = 0; code < 256; ++code)
            safe[code] = (code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z') ||
                         (code >= 'a' && code <= 'z');
    }
};

constexpr UrlSafeChars kUrlSafeChars;

bool isHexDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'F') || (u >= 'a' && u <= 'f');
}

} // namespace

QString UrlEncode(const QString& text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    QString result;
    // Three characters per UTF-16 unit is the most that can be needed; a surrogate pair yields a
    // single "%3F".
    result.reserve(text.size() * 3);
    // A character beyond the 16-bit range is one character to the person who typed it.
    for (char32_t codePoint : QStringView(text).toUcs4()) {
        const int code = windows1252Code(codePoint);
        // Tested before the table, where a blank is not safe and would come out as "%20".
        if (code == ' ') {
            result += QLatin1Char('+');
        } else if (kUrlSafeChars.safe[code]) {
            result += QLatin1Char(char(code));
        } else {
            result += QLatin1Char('%');
            result += QLatin1Char(kHex[code >> 4]);
            result += QLatin1Char(kHex[code & 0xF]);
        }
    }
    return result;
}

QString UrlDecode(const QString& encoded)
{
    QString result;
    result.reserve(encoded.size());
    for (qsizetype i = 0; i < encoded.size(); ++i) {
        const QChar c = encoded.at(i);
        if (c == QLatin1Char('+')) {
            result += QLatin1Char(' ');
            continue;
        }
        // Both digits are checked first because toInt alone would also accept a sign or blank, as
        // in "%+5". An incomplete escape such as "%4" at the end is copied unchanged.
        const bool escaped = c == QLatin1Char('%') && i + 2 < encoded.size() &&
                             isHexDigit(encoded.at(i + 1)) && isHexDigit(encoded.at(i + 2));
        if (!escaped) {
            result += c;
            continue;
        }
        const int code = encoded.mid(i + 1, 2).toInt(nullptr, 16);
        // Skips the two digits; the loop's own step passes the "%". A decoded "%2B" therefore
        // stays "+" and does not turn into a blank.
        i += 2;
        if (code >= 0x80 && code < 0xA0)
            result += QChar(kHighCodes[size_t(code - 0x80)]);
        else
            result += QChar(code);
    }
    return result;
}
