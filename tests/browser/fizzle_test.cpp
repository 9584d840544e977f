/*
 * Checks the text and the sequence of the numbers FizzleGenerator draws. The text goes through a
 * table of floats and locales; the sequence is compared between two generators in one process,
 * then between this process and a child of it. The last test plays both parts: it starts its own
 * program again, and an environment variable tells the child to print its values instead of
 * comparing them.
 */
#include "core/inbox/FizzleGenerator.h"

#include <QCoreApplication>
#include <QProcess>
#include <gtest/gtest.h>

TEST(Fizzle, WrittenWithSevenSignificantDigitsAndTheLocalesSeparator)
{
    struct Case {
        float value;
        const char* locale;
        QString text;
    };
    // Digits count from the first nonzero one and small values keep plain notation: 2.2470951e-05f
    // becomes 0,00002247095 in de_DE, with no exponent.
    const QList<Case> cases = {
        {0.25f, "en_US", "0.25"},
        {0.25f, "de_DE", "0,25"},
        {0.5f, "fr_FR", "0,5"},
        {0.0f, "en_US", "0"},
        {0.1f, "en_US", "0.1"},
        {0.123456789f, "en_US", "0.1234568"},
        {0.99999994f, "en_US", "0.9999999"}, // the largest value below 1
        {0.00012345f, "en_US", "0.00012345"},
        {2.2470951e-05f, "de_DE", "0,00002247095"},
        {5.9604645e-08f, "en_US", "0.00000005960464"}, // the smallest value above 0
    };
    for (const Case& c : cases)
        EXPECT_EQ(FizzleGenerator::text(c.value, QLocale(c.locale)), c.text) << c.value;
}

TEST(Fizzle, EveryRunDrawsTheSameSequenceBelowOne)
{
    FizzleGenerator first;
    FizzleGenerator second;
    for (int i = 0; i < 10000; ++i) {
        const float value = first.next();
        ASSERT_EQ(value, second.next()) << i;
        ASSERT_GE(value, 0.0f);
        ASSERT_LT(value, 1.0f);
    }
}

// Nothing of the run feeds the generator: another process starts with the same values.
TEST(Fizzle, AnotherProcessStartsWithTheSameValues)
{
    auto firstValues = [] {
        FizzleGenerator generator;
        QByteArray lines;
        for (int i = 0; i < 3; ++i)
            lines +=
                "fizzle " + FizzleGenerator::text(generator.next(), QLocale::c()).toUtf8() + "\n";
        return lines;
    };
    // The child ends here; without this branch it would start a child of its own, and so on.
    if (qEnvironmentVariableIsSet("FIZZLE_PRINT")) {
        printf("%s", firstValues().constData());
        return;
    }
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("FIZZLE_PRINT", "1");
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=Fizzle.AnotherProcessStartsWithTheSameValues"});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QByteArray output = child.readAllStandardOutput();
    // Searched for, not compared whole, as gtest prints its own lines around the values.
    EXPECT_TRUE(output.contains(firstValues())) << output.constData();
}
