/*
 * Undoes one layer of markup, percent and backslash escapes while keeping, for each resulting
 * UTF-16 unit, the range of the original it came from. of() maps every unit to itself; each
 * unescaped() builds a new value from the ranges of the one before, so they refer to the first
 * original however many steps were taken. The three readers share one contract: the position lies
 * inside the text, and a result of 0 means no escape, whatever was written to the length.
 */
#include "core/text/Unescaped.h"

namespace
{

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// The number of `digits` hexadecimal digits at `at`, or -1.
int hexNumber(QStringView text, qsizetype at, int digits)
{
    // Too few characters left counts as no number, so an escape cut off by the end of the text
    // stays as it is.
    if (at + digits > text.size())
        return -1;
    int value = 0;
    for (int i = 0; i < digits; ++i) {
        const int digit = hexDigit(text[at + i]);
        if (digit < 0)
            return -1;
        value = value * 16 + digit;
    }
    return value;
}

// Each of these reads the escape that starts at `at`: the character it stands for, and its
// length in *length; 0 when none starts there.

// "&#39;", "&#x27;" (the ";" may be missing) and the named references markup uses.
char32_t characterReference(QStringView text, qsizetype at, qsizetype* length)
{
    if (text[at] != u'&' || at + 1 >= text.size())
        return 0;
    // A named reference needs its ";", unlike a numeric one: "&lt" stays as written, while "&#60"
    // reads as "<".
    if (text[at + 1] != u'#') {
        static const struct {
            const char* name;
            char32_t code;
        } named[] = {{"amp;", U'&'},  {"lt;", U'<'},    {"gt;", U'>'},
                     {"quot;", U'"'}, {"apos;", U'\''}, {"nbsp;", U'\u00a0'}};
        for (const auto& entity : named) {
            if (text.mid(at + 1).startsWith(QLatin1String(entity.name), Qt::CaseInsensitive)) {
                *length = 1 + qsizetype(qstrlen(entity.name));
                return entity.code;
            }
        }
        return 0;
    }
    qsizetype i = at + 2;
    const bool hex = i < text.size() && (text[i] == u'x' || text[i] == u'X');
    if (hex)
        ++i;
    char32_t code = 0;
    const qsizetype digitsFrom = i;
    for (; i < text.size(); ++i) {
        const int digit =
            hex ? hexDigit(text[i])
                : (text[i] >= u'0' && text[i] <= u'9' ? text[i].unicode() - u'0' : -1);
        if (digit < 0)
            break;
        code = code * (hex ? 16 : 10) + char32_t(digit);
        // Tested after each digit, so the next multiplication starts from at most 0x10FFFF and
        // cannot overflow, however long the digit run.
        if (code > 0x10FFFF)
            return 0;
    }
    // "&#;" has no digits, and a code of zero could not be told from the answer for no escape.
    if (i == digitsFrom || code == 0)
        return 0;
    if (i < text.size() && text[i] == u';')
        ++i;
    *length = i - at;
    return code;
}

// "%27", one UTF-8 character as several such bytes, or "%u0027"; a byte that begins no UTF-8
// character reads as Latin-1.
char32_t percentEscape(QStringView text, qsizetype at, qsizetype* length)
{
    if (text[at] != u'%')
        return 0;
    if (at + 1 < text.size() && (text[at + 1] == u'u' || text[at + 1] == u'U')) {
        const int code = hexNumber(text, at + 2, 4);
        *length = 6;
        return code > 0 ? char32_t(code) : 0;
    }
    const int lead = hexNumber(text, at + 1, 2);
    if (lead <= 0)
        return 0;
    *length = 3;
    // The lead byte gives the sequence length: 0xC3 in "%C3%A9" means two bytes. Bytes below 0xC2
    // begin no valid sequence and stand alone.
    const int size = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 1;
    if (size == 1 || lead > 0xF4)
        return char32_t(lead);
    QByteArray bytes(1, char(lead));
    for (int i = 1; i < size; ++i) {
        const qsizetype next = at + qsizetype(3) * i;
        const int byte =
            next < text.size() && text[next] == u'%' ? hexNumber(text, next + 1, 2) : -1;
        // Continuation bytes lie in 0x80..0xBF; without one, only the lead is consumed and *length
        // is still 3, so "%E9t" gives "ét".
        if (byte < 0x80 || byte > 0xBF)
            return char32_t(lead);
        bytes.append(char(byte));
    }
    // The decoder has the last word on sequences that look right by their bytes but are invalid,
    // such as overlong forms; these too fall back to the lead alone.
    const QList<uint> decoded = QString::fromUtf8(bytes).toUcs4();
    if (decoded.size() != 1 || decoded.first() == 0xFFFD)
        return char32_t(lead);
    *length = qsizetype(3) * size;
    return decoded.first();
}

// "\x27", "\u0027" (a surrogate pair as two of them) and a backslash before \ " ' or /.
char32_t backslashEscape(QStringView text, qsizetype at, qsizetype* length)
{
    if (text[at] != u'\\' || at + 1 >= text.size())
        return 0;
    const QChar next = text[at + 1];
    int code = -1;
    if (next == u'x') {
        code = hexNumber(text, at + 2, 2);
        *length = 4;
    } else if (next == u'u') {
        code = hexNumber(text, at + 2, 4);
        *length = 6;
    } else if (next == u'\\' || next == u'"' || next == u'\'' || next == u'/') {
        code = next.unicode();
        *length = 2;
    }
    return code > 0 ? char32_t(code) : 0;
}

} // namespace

Unescaped Unescaped::of(const QString& original)
{
    // Unit i covers [i, i + 1), which gives the first unescaped() ranges to build on.
    Unescaped identity{original, {}, {}};
    for (qsizetype i = 0; i < original.size(); ++i) {
        identity.start.append(i);
        identity.end.append(i + 1);
    }
    return identity;
}

Unescaped Unescaped::unescaped() const
{
    Unescaped once;
    for (qsizetype i = 0; i < text.size();) {
        qsizetype length = 1;
        char32_t code = 0;
        // Each reader demands a different first character, so at most one can match and their
        // order does not matter.
        for (const auto read : {characterReference, percentEscape, backslashEscape}) {
            qsizetype read_length = 1;
            code = read(text, i, &read_length);
            if (code != 0) {
                length = read_length;
                break;
            }
        }
        // Ranges are looked up, not computed from i: "%2527" first gives "%27" with "%" covering
        // [0, 3); the second step joins start[0] = 0 and end[2] = 5, so the quote covers all five
        // units.
        const qsizetype from = start[i];
        const qsizetype to = end[i + length - 1];
        if (code == 0) {
            once.append(text[i], from, to);
        } else if (QChar::requiresSurrogates(code)) {
            // Both halves carry the whole range: "&#128512;" gives two units, each covering [0,
            // 9).
            once.append(QChar(QChar::highSurrogate(code)), from, to);
            once.append(QChar(QChar::lowSurrogate(code)), from, to);
        } else {
            // A lone half of a pair stays one: "\uD83D\uDE00" reads as the pair.
            once.append(QChar(char16_t(code)), from, to);
        }
        // Goes past the whole escape, so its result is not read again in this step: "&amp;lt;"
        // becomes "&lt;", not "<".
        i += length;
    }
    return once;
}

// The only place that grows the three members together, which keeps them equally long, as
// unescaped() needs when it indexes them.
void Unescaped::append(QChar unit, qsizetype from, qsizetype to)
{
    text.append(unit);
    start.append(from);
    end.append(to);
}
