/*
 * Runs readMailDate over tables of text and locale and compares each result with a QDateTime built
 * by at(). The rows fix which forms are read, and which reading wins where a text fits both the
 * locale's order and the US order. Two further tests cover texts that carry a UTC offset, and
 * texts that must give an empty optional instead of a date.
 */
#include "core/settings/GlobalVar.h"
#include "core/text/MailDate.h"

#include <QTimeZone>
#include <gtest/gtest.h>

namespace
{

// Builds the expected value in local time, QDateTime's default, so a text without an offset must
// be read as local time. Parts left out are zero: at(2026, 12, 15) is midnight, which is what a
// date without a time must give.
QDateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms));
}

TEST(MailDate, ReadsTheServersForms)
{
    const QLocale german(QLocale::German, QLocale::Germany);
    const QLocale british(QLocale::English, QLocale::UnitedKingdom);
    struct Case {
        const char* text;
        QLocale locale;
        QDateTime expected;
    };
    const QLocale c = QLocale::c();
    // 12:00:00 AM is hour 0, not 12, and a bare time lands on 30 December 1899. "03/04/2026" fits
    // both orders, so the British locale decides for 3 April.
    const Case cases[] = {
        {"2026-12-15T15:04:05", c, at(2026, 12, 15, 15, 4, 5)},
        {"2026-12-15 15:04:05", c, at(2026, 12, 15, 15, 4, 5)},
        {"2026-12-15T15:04:05.250", c, at(2026, 12, 15, 15, 4, 5, 250)},
        {"2026-12-15", c, at(2026, 12, 15)},
        {"12/15/2026 3:04:05 PM", c, at(2026, 12, 15, 15, 4, 5)},
        {"  12/15/2026 3:04:05 PM ", c, at(2026, 12, 15, 15, 4, 5)},
        {"12/15/2026 12:00:00 AM", c, at(2026, 12, 15)},
        {"1/2/2027 9:05 AM", c, at(2027, 1, 2, 9, 5)},
        {"12/15/2026 15:04:05", c, at(2026, 12, 15, 15, 4, 5)},
        {"12/15/2026", c, at(2026, 12, 15)},
        {"12/15/26", c, at(2026, 12, 15)},
        // Two-digit years: 00 to 29 are this century, 30 to 99 the last.
        {"1/1/29", c, at(2029, 1, 1)},
        {"1/1/30", c, at(1930, 1, 1)},
        {"3:04:05 PM", c, at(1899, 12, 30, 15, 4, 5)},
        {"15:04", c, at(1899, 12, 30, 15, 4)},
        // The person's locale comes before the US reading where both fit.
        {"03/04/2026", british, at(2026, 4, 3)},
        {"15/12/2026 15:04", british, at(2026, 12, 15, 15, 4)},
        {"15.12.26 15:04", german, at(2026, 12, 15, 15, 4)},
        {"15.12.26", german, at(2026, 12, 15)},
        {"Dienstag, 15. Dezember 2026", german, at(2026, 12, 15)},
    };
    for (const Case& k : cases) {
        const auto value = readMailDate(QLatin1String(k.text), k.locale);
        // ASSERT ends the test here because the next line dereferences the optional; a mere wrong
        // value lets the remaining rows run.
        ASSERT_TRUE(value.has_value()) << k.text;
        EXPECT_EQ(*value, k.expected) << k.text << " read as " << value->toString().toStdString();
    }
}

// Each locale reads its own short forms, with and without seconds, before the US fallback.
TEST(MailDate, TheUsersLocaleComesBeforeTheUsForms)
{
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QLocale british(QLocale::English, QLocale::UnitedKingdom);
    const QLocale french(QLocale::French, QLocale::France);
    const QLocale german(QLocale::German, QLocale::Germany);
    struct Case {
        QLocale locale;
        const char* text;
        QDateTime expected;
    };
    // "12/01/2026" tells the orders apart: 1 December for us, 12 January for british and french.
    // "12/15/2026 3:04:05 PM" cannot be day first, as there is no month 15, so british falls
    // through to the US form. ISO text keeps year, month, day in every locale tried here.
    const Case cases[] = {
        {us, "12/01/2026", at(2026, 12, 1)},
        {us, "12/01/2026 3:04 PM", at(2026, 12, 1, 15, 4)},
        {us, "12/01/2026 3:04:05 PM", at(2026, 12, 1, 15, 4, 5)},
        {us, "12/15/26 3:04 PM", at(2026, 12, 15, 15, 4)},
        {us, "2026-01-12 15:04:05", at(2026, 1, 12, 15, 4, 5)},
        {british, "12/01/2026", at(2026, 1, 12)},
        {british, "12/01/2026 15:04", at(2026, 1, 12, 15, 4)},
        {british, "12/01/2026 15:04:05", at(2026, 1, 12, 15, 4, 5)},
        {british, "15/12/2026 15:04:05", at(2026, 12, 15, 15, 4, 5)},
        {british, "2026-01-12T15:04:05", at(2026, 1, 12, 15, 4, 5)},
        {british, "12/15/2026 3:04:05 PM", at(2026, 12, 15, 15, 4, 5)}, // the US fallback
        {french, "12/01/2026", at(2026, 1, 12)},
        {french, "15/12/2026 15:04", at(2026, 12, 15, 15, 4)},
        {french, "15/12/2026 15:04:05", at(2026, 12, 15, 15, 4, 5)},
        {french, "15:04:05", at(1899, 12, 30, 15, 4, 5)},
        {german, "12.01.2026", at(2026, 1, 12)},
        {german, "15.12.2026 15:04", at(2026, 12, 15, 15, 4)},
        {german, "15.12.2026 15:04:05", at(2026, 12, 15, 15, 4, 5)},
        {german, "15.12.26 15:04:05", at(2026, 12, 15, 15, 4, 5)},
        {german, "2026-12-15 15:04:05", at(2026, 12, 15, 15, 4, 5)},
    };
    for (const Case& k : cases) {
        const auto value = readMailDate(QLatin1String(k.text), k.locale);
        ASSERT_TRUE(value.has_value()) << k.locale.name().toStdString() << " " << k.text;
        EXPECT_EQ(*value, k.expected) << k.locale.name().toStdString() << " " << k.text
                                      << " read as " << value->toString().toStdString();
    }
}

TEST(MailDate, OffsetsCompareAsInstants)
{
    // 16:04:05 at +01:00 is 15:04:05 in UTC. QDateTime's == compares instants, so the two must be
    // equal although their clock times differ.
    const auto utc = readMailDate(QStringLiteral("2026-12-15T15:04:05Z"), QLocale::c());
    const auto plusOne = readMailDate(QStringLiteral("2026-12-15T16:04:05+01:00"), QLocale::c());
    ASSERT_TRUE(utc && plusOne);
    EXPECT_EQ(*utc, *plusOne);
    // Two equal results could still be wrong by the same amount, so one is also held against a
    // fixed UTC value.
    EXPECT_EQ(*utc, QDateTime(QDate(2026, 12, 15), QTime(15, 4, 5), QTimeZone::utc()));
}

TEST(MailDate, UnreadableTextIsAbsent)
{
    // "13/45/2026" fails in either order, since neither 13 nor 45 is a month. Blank text is absent
    // too, not a default date.
    for (const char* text : {"", "   ", "abc", "13/45/2026", "2026-13-01", "yesterday", "#20"})
        EXPECT_FALSE(readMailDate(QLatin1String(text), QLocale::c()).has_value()) << text;
}

} // namespace
