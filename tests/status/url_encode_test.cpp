/*
 * Pins down how UrlEncode turns a QString into form-style text: a table of chosen inputs covers
 * the special cases, then a sweep over single characters shows that nothing else slips through
 * unescaped. Both tests treat characters as Windows-1252 bytes, with a question mark's code for
 * what that page lacks.
 */
#include "core/text/UrlEncode.h"

#include <gtest/gtest.h>

namespace
{

struct Case {
    QString input;
    const char* expected;
};

TEST(UrlEncode, EncodesOverWindows1252)
{
    const Case cases[] = {
        {QString(), ""},
        {QStringLiteral("a b"), "a+b"},
        {QStringLiteral("a  b"), "a++b"},
        {QStringLiteral("AZaz09"), "AZaz09"},
        {QStringLiteral("aZ"), "aZ"},
        {QStringLiteral("-"), "%2D"},
        {QStringLiteral("_"), "%5F"},
        {QStringLiteral("."), "%2E"},
        {QStringLiteral("~"), "%7E"},
        {QStringLiteral("*"), "%2A"},
        {QStringLiteral("@"), "%40"},
        {QStringLiteral("%"), "%25"},
        {QStringLiteral("+"), "%2B"},
        {QStringLiteral("&"), "%26"},
        {QStringLiteral("="), "%3D"},
        {QStringLiteral("\t"), "%09"},
        {QString(QChar(0x7F)), "%7F"},
        {QString(QChar(0)), "%00"},
        {QStringLiteral("é"), "%E9"},
        {QStringLiteral("ÿ"), "%FF"},
        {QStringLiteral("€"), "%80"},
        {QStringLiteral("Ÿ"), "%9F"},
        {QStringLiteral("\u00A0"), "%A0"},
        {QStringLiteral("\u4E2D"), "%3F"}, // outside the code page
        {QStringLiteral("\u0141"), "%3F"}, // no look-alike replacement
        {QString(QChar(0x80)), "%3F"},     // a C1 control the page has no code for
        {QStringLiteral("\U0001F600"), "%3F"},
        {QStringLiteral("jo.doe-x_1@ex.com"), "jo%2Edoe%2Dx%5F1%40ex%2Ecom"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UrlEncode(c.input).toStdString(), c.expected) << c.input.toStdString();
}

TEST(UrlEncode, KeepsExactlyLettersAndDigits)
{
    int kept = 0;
    for (int code = 0; code < 128; ++code) {
        const QString encoded = UrlEncode(QString(QChar(code)));
        // A space also gives one character, "+", so size alone would count it as kept.
        if (encoded.size() == 1 && code != ' ')
            ++kept;
    }
    // 26 capitals, 26 small letters and 10 digits.
    EXPECT_EQ(kept, 62);
    // From 0xA0 up, Windows-1252 codes equal Unicode ones, so the expected text comes straight
    // from the number: 0xE9 gives "%e9", then "%E9".
    for (int code = 0xA0; code < 0x100; ++code)
        EXPECT_EQ(UrlEncode(QString(QChar(code))),
                  QStringLiteral("%%1").arg(code, 2, 16, QLatin1Char('0')).toUpper());
}

} // namespace
