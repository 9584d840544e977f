#include "core/settings/GlobalVar.h"
#include "core/text/MailDate.h"

#include <QTimeZone>
#include <gtest/gtest.h>

namespace
{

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
        {"3:04:05 PM", c, at(1899, 12, 30, 15, 4, 5)},
        {"15:04", c, at(1899, 12, 30, 15, 4)},
        // The US reading comes first where both fit.
        {"03/04/2026", british, at(2026, 3, 4)},
        {"15/12/2026 15:04", british, at(2026, 12, 15, 15, 4)},
        {"15.12.26 15:04", german, at(2026, 12, 15, 15, 4)},
        {"15.12.26", german, at(2026, 12, 15)},
        {"Dienstag, 15. Dezember 2026", german, at(2026, 12, 15)},
    };
    for (const Case& k : cases) {
        const auto value = readMailDate(QLatin1String(k.text), k.locale);
        ASSERT_TRUE(value.has_value()) << k.text;
        EXPECT_EQ(*value, k.expected) << k.text << " read as " << value->toString().toStdString();
    }
}

TEST(MailDate, OffsetsCompareAsInstants)
{
    const auto utc = readMailDate(QStringLiteral("2026-12-15T15:04:05Z"), QLocale::c());
    const auto plusOne = readMailDate(QStringLiteral("2026-12-15T16:04:05+01:00"), QLocale::c());
    ASSERT_TRUE(utc && plusOne);
    EXPECT_EQ(*utc, *plusOne);
    EXPECT_EQ(*utc, QDateTime(QDate(2026, 12, 15), QTime(15, 4, 5), QTimeZone::utc()));
}

TEST(MailDate, UnreadableTextIsAbsent)
{
    for (const char* text : {"", "   ", "abc", "13/45/2026", "2026-13-01", "yesterday", "#20"})
        EXPECT_FALSE(readMailDate(QLatin1String(text), QLocale::c()).has_value()) << text;
}

} // namespace
