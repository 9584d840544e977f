/*
 * Reads the repository's .ts files as XML and holds their entries to rules, without starting the
 * program itself. A row of kLanguages drives each parameterised test: the fixture loads that row's
 * catalogue anew before the body runs, and stops the test if the file is unusable. Most checks
 * compare a translation with its own source text; one compares the catalogue's keys with those
 * lupdate extracts from the code in a child process. A last plain test compares the table with the
 * directory, so that a catalogue without a row is noticed. The tests share just constant data and
 * may run in any order.
 */
#include "i18n/Catalogue.h"

#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// The catalogues kept in translations/: complete, true to the source's placeholders and
// accelerators, and holding every text the code has, so that nothing a person sees stays
// untranslated or shows a raw "%1".

namespace
{

// What each shipped catalogue must be. English is the source: its catalogue holds only the
// plural entries, every form the one English wording.
struct Language {
    const char* code;
    // The number of numerusform elements a plural entry must have, neither more nor fewer.
    int pluralForms;
    // Also adds -pluralonly to the lupdate run, so that the fresh catalogue is cut down the same
    // way as the shipped one.
    bool pluralOnly;
};
const Language kLanguages[] = {{"en", 2, true}, {"de", 2, false}, {"fr", 2, false}};

// GoogleTest finds this by the argument's namespace, so it must stay beside Language; without it a
// failing row would print as raw bytes.
void PrintTo(const Language& row, std::ostream* out)
{
    *out << row.code;
}

// Gives for example "ostrel_de.ts: MailChecker | You have %n new messages.", enough to find the
// entry in Qt Linguist.
QString where(const Catalogue& catalogue, const CatalogueEntry& entry)
{
    return QFileInfo(catalogue.path).fileName() + QStringLiteral(": ") + entry.key();
}

// Each placeholder (%1 to %99, %L1, %n) with how often it stands in the text.
QMap<QString, int> placeholders(const QString& text)
{
    // The optional second digit makes "%12" one placeholder, not "%1" and a 2. The whole match is
    // the key, L included, so "%L1" and "%1" count as different: "%1 of %2, %1" gives %1 twice and
    // %2 once.
    static const QRegularExpression placeholder(QStringLiteral("%L?(n|[1-9][0-9]?)"));
    QMap<QString, int> found;
    for (const QRegularExpressionMatch& match : placeholder.globalMatch(text))
        ++found[match.captured(0)];
    return found;
}

// Ampersands that mark a shortcut letter; "&&" is a plain one.
int accelerators(QString text)
{
    // The parameter is a copy because remove() edits in place. "Save && &Quit" loses the pair and
    // leaves one mark.
    return int(text.remove(QStringLiteral("&&")).count(QLatin1Char('&')));
}

std::string describe(const QMap<QString, int>& counts)
{
    QStringList parts;
    for (auto it = counts.begin(); it != counts.end(); ++it)
        parts << QStringLiteral("%1 x%2").arg(it.key()).arg(it.value());
    return parts.join(QStringLiteral(", ")).toStdString();
}

// Entries with the same context, source and comment fall together here, so a duplicate in a
// catalogue does not show up in the comparison of sets.
QSet<QString> keys(const Catalogue& catalogue)
{
    QSet<QString> all;
    for (const CatalogueEntry& entry : catalogue.entries)
        all.insert(entry.key());
    return all;
}

// A QSet has no fixed order; sorting keeps the failure text the same from run to run.
QString listed(QSet<QString> keys)
{
    QStringList sorted(keys.begin(), keys.end());
    sorted.sort();
    return QStringLiteral("\n    ") + sorted.join(QStringLiteral("\n    "));
}

class ShippedCatalogue : public ::testing::TestWithParam<Language>
{
protected:
    // A fatal failure here keeps the test body from running, so the bodies can rely on a readable
    // catalogue with at least one entry, and their loops cannot pass by having nothing to visit.
    void SetUp() override
    {
        catalogue = Catalogue::shipped(QLatin1String(GetParam().code));
        ASSERT_TRUE(catalogue.error.isEmpty()) << catalogue.error.toStdString();
        ASSERT_EQ(catalogue.language, QLatin1String(GetParam().code));
        ASSERT_FALSE(catalogue.entries.isEmpty());
    }
    Catalogue catalogue;
};

} // namespace

TEST_P(ShippedCatalogue, EveryEntryIsFinishedAndTranslated)
{
    for (const CatalogueEntry& entry : std::as_const(catalogue.entries)) {
        SCOPED_TRACE(where(catalogue, entry).toStdString());
        EXPECT_EQ(entry.type, QString()) << "an unfinished, vanished or obsolete entry ships";
        // A plural entry without any numerusform has an empty list, which the loop below would
        // pass over. A single text always has one form, if only an empty one, and is caught by the
        // loop.
        EXPECT_FALSE(entry.forms.isEmpty());
        for (const QString& form : entry.forms)
            EXPECT_FALSE(form.trimmed().isEmpty()) << "an empty translation";
    }
}

TEST_P(ShippedCatalogue, TranslationsKeepTheSourcesPlaceholdersAndShortcutMarks)
{
    for (const CatalogueEntry& entry : std::as_const(catalogue.entries)) {
        SCOPED_TRACE(where(catalogue, entry).toStdString());
        // Counts are compared, not positions: for "%1 of %2" a translation may say "%2 von %1",
        // but "%1 von %1" fails. In a plural entry each form is held to this, so a singular form
        // must keep %n too.
        const QMap<QString, int> expected = placeholders(entry.source);
        EXPECT_EQ(expected.contains(QStringLiteral("%n")), entry.numerus)
            << "%n stands exactly in the plural entries";
        const int marks = accelerators(entry.source);
        EXPECT_LE(marks, 1) << "one shortcut letter at most";
        for (const QString& form : entry.forms) {
            SCOPED_TRACE(form.toStdString());
            const QMap<QString, int> found = placeholders(form);
            EXPECT_EQ(found, expected) << describe(found) << " in place of " << describe(expected);
            EXPECT_EQ(accelerators(form), marks) << "the shortcut mark (&) is kept, once";
        }
    }
}

TEST_P(ShippedCatalogue, PluralEntriesHaveTheLanguagesFormsAndEnglishKeepsItsOneWording)
{
    const Language language = GetParam();
    int plural = 0;
    for (const CatalogueEntry& entry : std::as_const(catalogue.entries)) {
        SCOPED_TRACE(where(catalogue, entry).toStdString());
        if (language.pluralOnly) {
            EXPECT_TRUE(entry.numerus) << "English needs no catalogue but for plural forms";
        }
        if (!entry.numerus)
            continue;
        ++plural;
        EXPECT_EQ(entry.forms.size(), language.pluralForms);
        if (QLatin1String(language.code) != "en")
            continue;
        for (const QString& form : entry.forms)
            EXPECT_EQ(form, entry.source) << "every count says the one English wording";
    }
    // Without this, a catalogue with no plural entries would pass, since the loop skips the
    // others.
    EXPECT_GE(plural, 1) << "the new-mail notice counts";
}

// tr("Context", "text") inside a class makes "Context" the text and the real text only a
// note for translators: the person would read the class's name.
TEST_P(ShippedCatalogue, NoTextIsTheNameOfAContext)
{
    // Contexts come from all the catalogues, because the English one has just the plural entries
    // and may lack some. The loop reads a member of a temporary Catalogue, which keeps the whole
    // object alive until the loop ends.
    QSet<QString> contexts;
    for (const Language& language : kLanguages)
        for (const CatalogueEntry& entry : Catalogue::shipped(language.code).entries)
            contexts.insert(entry.context);
    for (const CatalogueEntry& entry : std::as_const(catalogue.entries))
        EXPECT_FALSE(contexts.contains(entry.source))
            << where(catalogue, entry).toStdString()
            << ": the text is a context's name; its real text went to the comment";
}

// Qt's lupdate, run over the build's own project (every source of the program), into a new
// catalogue: it must hold exactly the entries the shipped one holds.
TEST_P(ShippedCatalogue, HoldsEveryTextOfTheCodeAndNoOther)
{
    const QString lupdate = qEnvironmentVariable("OSTREL_LUPDATE");
    const QString project = qEnvironmentVariable("OSTREL_LUPDATE_PROJECT");
    ASSERT_FALSE(lupdate.isEmpty() || project.isEmpty())
        << "runs under CTest, which names lupdate and the project";
    ASSERT_TRUE(QFileInfo::exists(project)) << project.toStdString();

    // The directory and the fresh catalogue go when the test ends. Starting from a file that does
    // not exist yet means that its entries can come from the code alone.
    const QTemporaryDir dir;
    const QString fresh = dir.filePath(QStringLiteral("ostrel_%1.ts").arg(catalogue.language));
    QStringList arguments{"-silent", "-locations", "none", "-no-obsolete"};
    if (GetParam().pluralOnly)
        arguments << "-pluralonly";
    arguments << "-project" << project << "-ts" << fresh;
    QProcess run;
    run.start(lupdate, arguments);
    // False if lupdate cannot be started or takes over 60 seconds; the exit code means something
    // only after this.
    ASSERT_TRUE(run.waitForFinished(60000));
    ASSERT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
    const Catalogue code = Catalogue::read(fresh);
    ASSERT_TRUE(code.error.isEmpty()) << code.error.toStdString();
    // An empty result would otherwise be reported as every shipped text having left the code.
    ASSERT_FALSE(code.entries.isEmpty());

    const QSet<QString> inCode = keys(code);
    const QSet<QString> shipped = keys(catalogue);
    const QString advice = QStringLiteral(
        "\nRun `cmake --build <build dir> --target update_translations`, then translate the new "
        "entries in translations/ (Qt Linguist).");
    // subtract() changes the set it is called on, so each difference works on a copy. With A and B
    // in the code and B and C shipped, this check lists A and the next one lists C.
    EXPECT_TRUE(QSet<QString>(inCode).subtract(shipped).isEmpty())
        << QFileInfo(catalogue.path).fileName().toStdString() << " lacks texts of the code:"
        << listed(QSet<QString>(inCode).subtract(shipped)).toStdString() << advice.toStdString();
    EXPECT_TRUE(QSet<QString>(shipped).subtract(inCode).isEmpty())
        << QFileInfo(catalogue.path).fileName().toStdString()
        << " holds texts the code no longer has:"
        << listed(QSet<QString>(shipped).subtract(inCode)).toStdString() << advice.toStdString();
}

// The code becomes the end of the test's name, so it must be unique among the rows and hold just
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Languages, ShippedCatalogue, ::testing::ValuesIn(kLanguages),
                         [](const auto& row) { return std::string(row.param.code); });

TEST(Catalogues, EveryShippedCatalogueIsChecked)
{
    // Both lists are sorted because the table's order (en, de, fr) is not the directory's.
    // Equality works both ways: a row whose file is gone fails as well.
    QStringList checked;
    for (const Language& language : kLanguages)
        checked << QStringLiteral("ostrel_%1.ts").arg(QLatin1String(language.code));
    QStringList found = Catalogue::directory().entryList({QStringLiteral("*.ts")}, QDir::Files);
    checked.sort();
    found.sort();
    EXPECT_EQ(found, checked) << "a new catalogue needs its row above";
}
