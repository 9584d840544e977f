/*
 * Installs the build once into a temporary folder and checks the result with file comparisons and
 * the desktop's own command-line tools. The fixture runs the install before its first test and
 * keeps the folder and the outcome in static members that its tests share; each of them first
 * asserts that the install succeeded, then only reads the tree. External programs go through one
 * helper that returns the exit code and the merged output, because several validators report hints
 * while still exiting with 0. The catalogue test stands apart: it works on the source tree and
 * needs no install. OSTREL_BUILD_DIR is read from the environment at run time, while
 * OSTREL_SOURCE_DIR and OSTREL_VERSION are compiled in.
 */
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>

// `cmake --install` of this build into a staging folder, looked at as a desktop and a
// distribution would: the tree, the validators, the icons, the man page, the program itself.

namespace
{

// Without a leading slash, since it is joined to the staging folder and compared with paths
// relative to it: the program is expected at `usr/local/bin/ostrel-notifier` below staging.
const QString kPrefix = QStringLiteral("usr/local");
const QString kId = QStringLiteral("com.ostrel.Notifier");
// Used both for the list of expected files and for the pixel checks, so a size added here must
// also be installed.
const QList<int> kIconSizes{16, 22, 24, 32, 48, 64, 128, 256};
// The languages the menu entries and the metainfo carry besides English.
const QStringList kLanguages{QStringLiteral("de"), QStringLiteral("fr")};
const QString kPoDir = QStringLiteral(OSTREL_SOURCE_DIR "/data/po");

struct Outcome {
    // Negative when there is no real exit code to report, so it cannot be mistaken for the 0 that
    // the tests expect.
    int exitCode = -1;
    QString output; // standard output and error together
};

// Starts the program, waits for it and returns its outcome without asserting anything, so that
// each caller decides what counts as a failure and can print the output with it.
Outcome run(const QString& program, const QStringList& arguments,
            const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    // Warnings on standard error land in the same text, so a test that expects empty output covers
    // them too.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    process.waitForFinished(60000);
    Outcome result;
    result.output = QString::fromLocal8Bit(process.readAll());
    // A crash has no usable exit code. QProcess::Crashed is 1, so it is reported as -1 - 1 = -2,
    // outside the range of real exit codes.
    result.exitCode =
        process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -process.error() - 1;
    return result;
}

// A file that cannot be opened reads as empty, the same as an empty file; callers need a check
// that fails on empty contents.
QByteArray contents(const QString& file)
{
    QFile input(file);
    return input.open(QIODevice::ReadOnly) ? input.readAll() : QByteArray();
}

// The keys of a desktop file's one group, the localized ones ("Name[de]") among them. Read by
// hand: QSettings would take the commas of a translation for a list.
QMap<QString, QString> desktopEntry(const QString& file)
{
    QMap<QString, QString> fields;
    const QStringList lines = QString::fromUtf8(contents(file)).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        // Cut at the first equals sign, so a value may contain more of them. `Name[de]=X` gives
        // the key `Name[de]` and the value `X`. The group header has no equals sign and is
        // dropped, and a key given twice keeps its last value.
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (!line.startsWith(QLatin1Char('#')) && equals > 0)
            fields.insert(line.left(equals), line.mid(equals + 1));
    }
    return fields;
}

class InstallLayout : public ::testing::Test
{
protected:
    // Runs once for the whole suite, as an install per test would be slow. The exit code is not
    // checked here but kept for the tests, which can then show the output when it is wrong.
    static void SetUpTestSuite()
    {
        staging = new QTemporaryDir;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // CMake puts DESTDIR in front of absolute install paths, so files for /usr/local and for
        // /etc both land below the staging folder instead of in the running system.
        environment.insert(QStringLiteral("DESTDIR"), staging->path());
        installRun = new Outcome(run(
            QStringLiteral("cmake"),
            {QStringLiteral("--install"), qEnvironmentVariable("OSTREL_BUILD_DIR")}, environment));
    }
    static void TearDownTestSuite()
    {
        delete installRun;
        // Deleting the QTemporaryDir also removes the installed tree from the disk.
        delete staging;
    }

    // The argument must be relative: QTemporaryDir::filePath does not accept an absolute path.
    static QString path(const QString& relative) { return staging->filePath(relative); }
    static QString data(const QString& relative)
    {
        return path(kPrefix + QStringLiteral("/share/") + relative);
    }

    // Static because gtest makes a new fixture object for each test while the install is shared. A
    // test that changed the staged files would change what the later ones see.
    static inline QTemporaryDir* staging = nullptr;
    static inline Outcome* installRun = nullptr;
};

TEST_F(InstallLayout, PutsEachFileWhereTheDesktopLooksAndNothingElse)
{
    ASSERT_EQ(installRun->exitCode, 0) << installRun->output.toStdString();

    // Seven fixed files, to which the loop below adds one PNG for each of the eight icon sizes: 15
    // in all.
    QStringList expected{
        kPrefix + "/bin/ostrel-notifier",
        kPrefix + "/share/applications/" + kId + ".desktop",
        kPrefix + "/share/metainfo/" + kId + ".metainfo.xml",
        kPrefix + "/share/icons/hicolor/scalable/apps/" + kId + ".svg",
        kPrefix + "/share/man/man1/ostrel-notifier.1.gz",
        kPrefix + "/share/doc/ostrel-notifier/LICENSE",
        // Sessions read autostart entries from /etc/xdg only, whatever the prefix.
        "etc/xdg/autostart/" + kId + ".desktop",
    };
    // `%2` stands twice in the pattern and one arg() call fills both: 16 gives
    // `usr/local/share/icons/hicolor/16x16/apps/com.ostrel.Notifier.png`.
    for (int size : kIconSizes)
        expected << QStringLiteral("%1/share/icons/hicolor/%2x%2/apps/%3.png")
                        .arg(kPrefix)
                        .arg(size)
                        .arg(kId);

    QStringList installed;
    // Lists files and not folders, so an empty folder left by the install does not count as a
    // difference.
    QDirIterator files(staging->path(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext())
        installed << QDir(staging->path()).relativeFilePath(files.next());
    // The iterator promises no order, so both lists are sorted. Comparing them whole then finds a
    // missing file as well as an unexpected one.
    expected.sort();
    installed.sort();
    EXPECT_EQ(installed, expected);
}

TEST_F(InstallLayout, TheProgramIsStrippedAndRunsFromThere)
{
    ASSERT_EQ(installRun->exitCode, 0);
    const QString program = path(kPrefix + "/bin/ostrel-notifier");
    const Outcome sections =
        run(QStringLiteral("readelf"), {QStringLiteral("-S"), QStringLiteral("-W"), program});
    ASSERT_EQ(sections.exitCode, 0) << sections.output.toStdString();
    // Stripping removes the static symbol table and the debug sections. The dynamic symbols stay,
    // in `.dynsym`, which this search does not match.
    EXPECT_FALSE(sections.output.contains(QLatin1String(".symtab")));
    EXPECT_FALSE(sections.output.contains(QLatin1String(".debug_")));

    const Outcome version = run(program, {QStringLiteral("--version")});
    EXPECT_EQ(version.exitCode, 0);
    // Compares the merged output whole, so a library warning printed beside the version fails the
    // test too.
    EXPECT_EQ(version.output, QStringLiteral("ostrel-notifier " OSTREL_VERSION "\n"));
}

TEST_F(InstallLayout, DesktopEntriesAndMetainfoPassTheirValidators)
{
    ASSERT_EQ(installRun->exitCode, 0);
    const QStringList entries{data("applications/" + kId + ".desktop"),
                              path("etc/xdg/autostart/" + kId + ".desktop")};
    for (const QString& entry : entries) {
        const Outcome validate = run(QStringLiteral("desktop-file-validate"), {entry});
        EXPECT_EQ(validate.exitCode, 0) << validate.output.toStdString();
        // The exit code alone is not enough: the validator can print a hint and still exit with 0.
        EXPECT_EQ(validate.output, QString()) << "no warning or hint for " << entry.toStdString();
    }

    // `--no-net` keeps the validator from looking up the links in the metainfo, so the result does
    // not depend on a connection.
    const Outcome metainfo =
        run(QStringLiteral("appstreamcli"), {QStringLiteral("validate"), QStringLiteral("--no-net"),
                                             data("metainfo/" + kId + ".metainfo.xml")});
    EXPECT_EQ(metainfo.exitCode, 0) << metainfo.output.toStdString();
    // The whole tree: the metainfo's launchable finds its desktop entry, which finds its icon.
    const Outcome tree =
        run(QStringLiteral("appstreamcli"),
            {QStringLiteral("validate-tree"), QStringLiteral("--no-net"), path(kPrefix)});
    EXPECT_EQ(tree.exitCode, 0) << tree.output.toStdString();
}

TEST_F(InstallLayout, MenuAndAutostartEntriesSpeakGermanAndFrench)
{
    ASSERT_EQ(installRun->exitCode, 0);
    // The keys expected to be translated, per entry. The autostart entry is checked for its name
    // and comment only.
    const struct {
        QString entry;
        QStringList keys;
    } cases[] = {
        {data("applications/" + kId + ".desktop"),
         {QStringLiteral("Name"), QStringLiteral("GenericName"), QStringLiteral("Comment"),
          QStringLiteral("Keywords")}},
        {path("etc/xdg/autostart/" + kId + ".desktop"),
         {QStringLiteral("Name"), QStringLiteral("Comment")}},
    };
    for (const auto& [entry, keys] : cases) {
        const QMap<QString, QString> fields = desktopEntry(entry);
        for (const QString& key : keys) {
            const QString english = fields.value(key);
            // Stops here if the English text is missing, as the comparisons below would say
            // nothing against an empty string.
            ASSERT_FALSE(english.isEmpty()) << entry.toStdString() << " " << key.toStdString();
            for (const QString& language : kLanguages) {
                const QString localized = key + "[" + language + "]";
                SCOPED_TRACE(entry.toStdString() + ": " + localized.toStdString());
                const QString text = fields.value(localized);
                EXPECT_FALSE(text.isEmpty());
                // Catches a key that is present but merely repeats the English text, which the
                // check for emptiness lets through.
                EXPECT_NE(text, english) << "left in English";
                // The service's name is not translated.
                EXPECT_EQ(text.contains(QLatin1String("Ostrel")),
                          english.contains(QLatin1String("Ostrel")))
                    << text.toStdString();
            }
        }
    }
}

TEST_F(InstallLayout, TheMetainfoSpeaksGermanAndFrench)
{
    ASSERT_EQ(installRun->exitCode, 0);
    // Each English text has its German and French sibling, a paragraph or list item included:
    // one the catalogue has no translation for (its English changed, say) stays English only.
    QFile file(data("metainfo/" + kId + ".metainfo.xml"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    // Names are then taken as spelled in the file, prefix included, which is how `xml:lang` is
    // looked up below.
    xml.setNamespaceProcessing(false);
    QMap<QString, int> counts; // "p" for English, "p[de]" for German...
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QString language = xml.attributes().value(QLatin1String("xml:lang")).toString();
        // A count starts at 0 when its key is first seen. `<p>` adds to `p`, and `<p
        // xml:lang="de">` adds to `p[de]`.
        ++counts[xml.name().toString() + (language.isEmpty() ? QString() : "[" + language + "]")];
    }
    // The loop also ends at a parse error, so this must come before the counts are used: they
    // would cover only the part read so far.
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    for (const char* element : {"name", "summary", "developer_name", "p", "li"}) {
        const QString english = QString::fromLatin1(element);
        // Without this, an element missing in all languages would pass below as 0 equal to 0.
        EXPECT_GT(counts.value(english), 0) << element;
        for (const QString& language : kLanguages)
            EXPECT_EQ(counts.value(english + "[" + language + "]"), counts.value(english))
                << element << " in " << language.toStdString();
    }
}

TEST_F(InstallLayout, TheEnglishTextsAreTheTemplatesOwn)
{
    ASSERT_EQ(installRun->exitCode, 0);
    // The translations are only added: without them, each installed file is its template, byte
    // for byte, comments and every other key included.
    const QString source = QStringLiteral(OSTREL_SOURCE_DIR "/data/");
    // Matches `Name[de]=` at the start of a line, but neither `Name=` nor the header `[Desktop
    // Entry]`, so these two stay in the text that is compared.
    const QRegularExpression localizedKey(QStringLiteral("^[A-Za-z0-9-]+\\[[A-Za-z_@]+\\]="));
    // The filter below drops whole lines, so a translated element has to stand on one line of its
    // own. Were its text to run on, the remaining lines would be left over and differ from the
    // template.
    const QRegularExpression localizedElement(QStringLiteral(" xml:lang=\""));
    const struct {
        QString installed;
        QString templateFile;
        // A reference to one of the two expressions above, which therefore have to outlive the
        // table.
        const QRegularExpression& translated;
    } cases[] = {
        {data("applications/" + kId + ".desktop"), source + kId + ".desktop.in", localizedKey},
        {path("etc/xdg/autostart/" + kId + ".desktop"), source + kId + "-autostart.desktop.in",
         localizedKey},
        {data("metainfo/" + kId + ".metainfo.xml"), source + kId + ".metainfo.xml.in",
         localizedElement},
    };
    for (const auto& [installed, templateFile, translated] : cases) {
        SCOPED_TRACE(installed.toStdString());
        // Splitting and joining at the same character loses nothing: a final newline becomes an
        // empty last item and returns on joining.
        const QList<QByteArray> lines = contents(installed).split('\n');
        QList<QByteArray> english;
        std::copy_if(lines.begin(), lines.end(), std::back_inserter(english),
                     [&](const QByteArray& line) {
                         return !translated.match(QString::fromUtf8(line)).hasMatch();
                     });
        // Also fails for a missing installed file: its empty contents split into one empty line,
        // which is kept, and 1 is not less than 1.
        ASSERT_LT(english.size(), lines.size()) << "no translation was added";
        EXPECT_EQ(english.join('\n'), contents(templateFile));
    }
}

// The shipped catalogues: every text of the templates translated, nothing fuzzy, nothing stale,
// and the template in the repository the one `ostrel_data_pot` writes today.
TEST(DesktopFileCatalogues, AreCompleteAndCurrent)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Keeps the gettext tools' messages in English, which the pattern for the statistics below
    // relies on.
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    const auto tool = [&](const char* program, const QStringList& arguments) {
        return run(QString::fromLatin1(program), arguments, environment);
    };
    QTemporaryDir work;
    const QString fresh = work.filePath(QStringLiteral("fresh.pot"));
    // Extracts the texts afresh into a temporary file, leaving the repository's template alone.
    // `--directory` makes the names in POTFILES resolve from the source folder.
    const Outcome extract =
        tool("xgettext", {QStringLiteral("--directory=" OSTREL_SOURCE_DIR),
                          "--files-from=" + kPoDir + "/POTFILES",
                          QStringLiteral("--from-code=UTF-8"), "--output=" + fresh});
    ASSERT_EQ(extract.exitCode, 0) << extract.output.toStdString();
    // Checks the repository's template against the fresh one. A template has no translations,
    // which msgcmp would report as errors without `--use-untranslated`.
    const Outcome pot = tool(
        "msgcmp", {QStringLiteral("--use-untranslated"), kPoDir + "/ostrel-notifier.pot", fresh});
    EXPECT_EQ(pot.exitCode, 0) << pot.output.toStdString();
    // A text that is no longer in the sources brings only a warning from msgcmp, so the output has
    // to be empty as well.
    EXPECT_EQ(pot.output.toStdString(), "")
        << "refresh it: cmake --build <dir> --target ostrel_data_pot";

    QStringList listed = QString::fromUtf8(contents(kPoDir + "/LINGUAS")).split(QLatin1Char('\n'));
    // The newline at the end of LINGUAS leaves an empty item after the split, which is no
    // language.
    listed.removeAll(QString());
    // The order counts too: LINGUAS has to list `de` before `fr`.
    EXPECT_EQ(listed, kLanguages);
    for (const QString& language : listed) {
        SCOPED_TRACE(language.toStdString());
        const QString catalogue = kPoDir + "/" + language + ".po";
        // The compiled catalogue is thrown away; what matters is the check and the statistics
        // line, which reaches the output through the merged channels.
        const Outcome check =
            tool("msgfmt", {QStringLiteral("--check"), QStringLiteral("--statistics"),
                            QStringLiteral("-o"), QStringLiteral("/dev/null"), catalogue});
        EXPECT_EQ(check.exitCode, 0) << check.output.toStdString();
        // The full stop right after "messages" is the point: `12 translated messages.` matches,
        // while `11 translated messages, 1 untranslated message.` does not.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+ translated messages\\.\n$"))
                        .match(check.output)
                        .hasMatch())
            << check.output.toStdString();
        // msgattrib prints the entries it selects, so empty output means that there are none, and
        // a failure shows which ones remain.
        for (const char* selection : {"--untranslated", "--only-fuzzy"}) {
            const Outcome left = tool("msgattrib", {QString::fromLatin1(selection), catalogue});
            EXPECT_EQ(left.exitCode, 0);
            EXPECT_EQ(left.output.toStdString(), "") << selection;
        }
        // Each text of today's templates has its translation (not a fuzzy one), none is stale.
        const Outcome current = tool("msgcmp", {catalogue, fresh});
        EXPECT_EQ(current.exitCode, 0) << current.output.toStdString();
        EXPECT_EQ(current.output.toStdString(), "") << "merge it: --target ostrel_data_update_po";
    }
}

TEST_F(InstallLayout, TheAutostartEntryStartsTheProgramOnceThePanelIsUp)
{
    ASSERT_EQ(installRun->exitCode, 0);
    // QSettings will do here, unlike for the translated texts: the values checked are plain words
    // and numbers without commas.
    QSettings entry(path("etc/xdg/autostart/" + kId + ".desktop"), QSettings::IniFormat);
    entry.beginGroup(QStringLiteral("Desktop Entry"));
    EXPECT_EQ(entry.value("Exec").toString(), QStringLiteral("ostrel-notifier"));
    EXPECT_EQ(entry.value("Icon").toString(), kId);
    // Each desktop's own way to hold the start until there is a tray to dock in.
    EXPECT_GT(entry.value("X-GNOME-Autostart-Delay").toInt(), 0);
    // toInt() gives 0 for a missing key and for text that is no number, so asking for more than 0
    // covers both.
    EXPECT_GT(entry.value("X-MATE-Autostart-Delay").toInt(), 0);
    EXPECT_EQ(entry.value("X-KDE-autostart-after").toString(), QStringLiteral("panel"));
    EXPECT_EQ(entry.value("X-LXQt-Need-Tray").toString(), QStringLiteral("true"));
    EXPECT_FALSE(entry.contains("Hidden")) << "on until the person turns it off";
}

TEST_F(InstallLayout, TheAutostartEntryStartsNothingOnceTheProgramIsRemoved)
{
    // The entry in /etc stays after `apt remove` (until a purge): it names the program to
    // look for, and a session that does not find it starts nothing.
    ASSERT_EQ(installRun->exitCode, 0);
    const QString entry = path("etc/xdg/autostart/" + kId + ".desktop");
    QSettings fields(entry, QSettings::IniFormat);
    EXPECT_EQ(fields.value("Desktop Entry/TryExec").toString(), QStringLiteral("ostrel-notifier"));

    // Launched as GLib-based sessions read it, with a stand-in on the path, then with none.
    QTemporaryDir bin;
    const QString started = bin.filePath(QStringLiteral("started"));
    QFile stub(bin.filePath(QStringLiteral("ostrel-notifier")));
    ASSERT_TRUE(stub.open(QIODevice::WriteOnly));
    stub.write("#!/bin/sh\n/usr/bin/touch '" + started.toUtf8() + "'\n");
    // Closed before the launch, so that the script is written out in full; Linux also refuses to
    // execute a file that is still open for writing.
    stub.close();
    stub.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PATH"), bin.path());
    const QString gio = QStringLiteral("/usr/bin/gio");
    const Outcome installed = run(gio, {QStringLiteral("launch"), entry}, environment);
    EXPECT_EQ(installed.exitCode, 0) << installed.output.toStdString();
    // gio can return before the program it launched has done its work, so the marker is waited
    // for.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(started); }, 10000));

    // The marker of the first launch has to go, or the last check would find it and fail.
    QFile::remove(started);
    stub.remove();
    const Outcome removed = run(gio, {QStringLiteral("launch"), entry}, environment);
    EXPECT_NE(removed.exitCode, 0) << "the entry is refused when its program is gone";
    // No wait: gio has ended, and with the stand-in gone nothing is left that could write it.
    EXPECT_FALSE(QFile::exists(started));
}

TEST_F(InstallLayout, EachIconHasItsSizeAndShowsTheEnvelope)
{
    ASSERT_EQ(installRun->exitCode, 0);
    for (int size : kIconSizes) {
        SCOPED_TRACE(size);
        const QImage icon(
            data(QStringLiteral("icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(kId)));
        // A missing or unreadable PNG loads as a null image; stopping here keeps the pixel reads
        // below within a real image.
        ASSERT_FALSE(icon.isNull());
        EXPECT_EQ(icon.size(), QSize(size, size));
        EXPECT_TRUE(icon.hasAlphaChannel());
        // The envelope spans the width, with clear space above it for the tray's star.
        EXPECT_EQ(qAlpha(icon.pixel(size / 2, size / 2)), 255);
        // Samples the middle column near the top edge: (8, 1) at 16 px and (128, 16) at 256 px. An
        // alpha of 0 is fully transparent.
        EXPECT_EQ(qAlpha(icon.pixel(size / 2, size / 16)), 0);
    }
}

TEST_F(InstallLayout, TheScalableIconDrawsTheSameEnvelope)
{
    ASSERT_EQ(installRun->exitCode, 0);
    QTemporaryDir work;
    // 16 px is left out: there the painter draws without antialiasing, for crisp lines.
    for (int size : {48, 256}) {
        SCOPED_TRACE(size);
        const QString rendered = work.filePath(QStringLiteral("%1.png").arg(size));
        const Outcome render =
            run(QStringLiteral("rsvg-convert"),
                {QStringLiteral("-w"), QString::number(size), QStringLiteral("-h"),
                 QString::number(size), QStringLiteral("-o"), rendered,
                 data("icons/hicolor/scalable/apps/" + kId + ".svg")});
        ASSERT_EQ(render.exitCode, 0) << render.output.toStdString();
        // Both images are brought to the same format, with eight bits per channel and colours not
        // multiplied by alpha, before their channels are compared.
        const QImage svg = QImage(rendered).convertToFormat(QImage::Format_ARGB32);
        const QImage png =
            QImage(data(QStringLiteral("icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(kId)))
                .convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(svg.size(), png.size());
        int differing = 0;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                const QRgb a = svg.pixel(x, y);
                const QRgb b = png.pixel(x, y);
                // The largest difference in any one channel, so a shift in a single colour is not
                // averaged away by the other three.
                const int most =
                    std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                              std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
                // Differences of up to 26 of 255, about a tenth, are put down to the two renderers
                // smoothing edges differently.
                differing += most > 26 ? 1 : 0;
            }
        }
        // One pixel in a hundred may differ: 23 of 2304 at 48 px, 655 of 65536 at 256 px.
        EXPECT_LE(differing, size * size / 100) << "the SVG and the painted icon drifted apart";
    }
}

TEST_F(InstallLayout, TheManPageFormatsWithoutWarnings)
{
    ASSERT_EQ(installRun->exitCode, 0);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A fixed width makes the lines break at the same places on any terminal, which matters for
    // the synopsis searched for below.
    environment.insert(QStringLiteral("MANWIDTH"), QStringLiteral("80"));
    const Outcome page = run(QStringLiteral("man"),
                             {QStringLiteral("--warnings"), QStringLiteral("-l"),
                              data(QStringLiteral("man/man1/ostrel-notifier.1.gz"))},
                             environment);
    EXPECT_EQ(page.exitCode, 0);
    EXPECT_TRUE(page.output.contains(QLatin1String("ostrel-notifier --help | --version")))
        << page.output.toStdString();
    // Formatter warnings are looked for in the text, where the merged channels put them, besides
    // the check of the exit code.
    EXPECT_FALSE(page.output.contains(QLatin1String("warning"))) << page.output.toStdString();
}

} // namespace
