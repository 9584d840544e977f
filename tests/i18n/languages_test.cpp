#include "core/check/BusyWait.h"
#include "core/check/MailChecker.h"
#include "core/settings/GlobalVar.h"
#include "core/settings/SettingsStore.h"
#include "core/status/CurlHttpGetter.h"
#include "core/text/Translations.h"
#include "i18n/Catalogue.h"
#include "support/DevServer.h"
#include "support/FakeSecretStore.h"
#include "support/Recorders.h"
#include "support/TempConfig.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QMap>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <gtest/gtest.h>

// Which language a person meets, desktop by desktop: the program's own texts, Qt's and
// QtKeychain's all in the first language of the person's list that the program has a catalogue
// for, and exactly the program's English under any English locale or one without a catalogue.
// What is stored or sent never changes with the language.

namespace
{

const QString kEnglishDescription =
    QStringLiteral("Shows in the notification area when new mail reaches your Ostrel account.");

// Qt's and QtKeychain's texts that the tests look for, with their translations as those
// projects ship them.
struct ForeignTexts {
    const char* usage;    // QCommandLineParser's usage line, up to the program's path
    const char* options;  // its heading of the options
    const char* cancel;   // a dialog's Cancel button
    const char* notFound; // QtKeychain's "Entry not found"
};
ForeignTexts foreignTexts(const QString& language)
{
    if (language == "de")
        return {"Aufruf: ", "Optionen:", "Abbrechen", "Eintrag nicht gefunden"};
    if (language == "fr")
        return {"Utilisation : ", "Options :", "Annuler", "Entrée introuvable"};
    return {"Usage: ", "Options:", "Cancel", "Entry not found"};
}

// The new-mail notice for 1 and for 3 messages. English keeps the service's one wording.
std::pair<QString, QString> notices(const QString& language)
{
    if (language == "de")
        return {"Sie haben 1 neue Nachricht.", "Sie haben 3 neue Nachrichten."};
    if (language == "fr")
        return {"Vous avez 1 nouveau message.", "Vous avez 3 nouveaux messages."};
    return {"You have 1 new messages.", "You have 3 new messages."};
}

bool english(const QString& language)
{
    return language != "de" && language != "fr";
}

// What the program says for a text of the code in a language: its catalogue's translation, or
// the text itself in English. Plural entries are taken for n = 1 and n = 3 (one form each in
// English, German and French).
QString expectedFor(const QString& language, const CatalogueEntry& entry, int n)
{
    static QMap<QString, Catalogue> catalogues;
    QString text = entry.source;
    if (!english(language)) {
        if (!catalogues.contains(language))
            catalogues.insert(language, Catalogue::shipped(language));
        const CatalogueEntry* translated =
            catalogues[language].find(entry.context, entry.source, entry.comment);
        if (!translated)
            return QStringLiteral("(missing from ostrel_%1.ts)").arg(language);
        text = translated->forms.value(entry.numerus && n != 1 ? 1 : 0);
    }
    return entry.numerus ? text.replace(QStringLiteral("%n"), QString::number(n)) : text;
}

QString translated(const CatalogueEntry& entry, int n)
{
    return QCoreApplication::translate(
        entry.context.toUtf8().constData(), entry.source.toUtf8().constData(),
        entry.comment.isEmpty() ? nullptr : entry.comment.toUtf8().constData(),
        entry.numerus ? n : -1);
}

// ---- The real program's --help, under the environment a desktop session gives it.

struct Environment {
    const char* variables; // NAME=value ..., over an environment without any of them
    const char* language;  // the one it must speak; "en" for the program's English
};

void PrintTo(const Environment& row, std::ostream* out)
{
    *out << row.variables;
}

class HelpUnder : public ::testing::TestWithParam<Environment>
{
};

} // namespace

TEST_P(HelpUnder, SpeaksTheFirstLanguageWithACatalogueQtIncluded)
{
    const QString language = QLatin1String(GetParam().language);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"})
        environment.remove(QLatin1String(name));
    for (const QString& variable : QString::fromLatin1(GetParam().variables).split(' '))
        environment.insert(variable.section('=', 0, 0), variable.section('=', 1));
    QProcess program;
    program.setProcessEnvironment(environment);
    const QString path = qEnvironmentVariable("OSTREL_NOTIFIER");
    program.start(path, {QStringLiteral("--help")});
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitCode(), 0);
    const QStringList lines = QString::fromUtf8(program.readAllStandardOutput()).split('\n');
    ASSERT_GE(lines.size(), 6) << lines.join('\n').toStdString();
    SCOPED_TRACE(lines.join('\n').toStdString());

    const ForeignTexts qt = foreignTexts(language);
    EXPECT_TRUE(lines[0].startsWith(QString::fromUtf8(qt.usage) + path)) << "Qt's usage line";
    if (english(language)) {
        EXPECT_EQ(lines[0], "Usage: " + path + " [options]");
    }
    EXPECT_TRUE(lines.contains(QString::fromUtf8(qt.options))) << "Qt's heading of the options";

    // The description and the option's help, as the catalogue words them.
    const Catalogue reference = Catalogue::shipped(QStringLiteral("de"));
    const CatalogueEntry* description = nullptr;
    for (const CatalogueEntry& entry : reference.entries)
        if (entry.context == "main" && entry.source.startsWith(kEnglishDescription))
            description = &entry;
    ASSERT_NE(description, nullptr) << "the description is in the catalogues";
    const QString expected =
        expectedFor(language, *description, -1).arg(SettingsStore::defaultFilePath());
    if (english(language)) {
        EXPECT_EQ(lines[1], kEnglishDescription);
    } else {
        EXPECT_FALSE(expected.startsWith(kEnglishDescription))
            << "the catalogue translates the description";
    }
    EXPECT_EQ(lines.mid(1, int(expected.count('\n')) + 1).join('\n'), expected);

    const CatalogueEntry* help = reference.find("main", "Displays this help and exits.");
    ASSERT_NE(help, nullptr);
    const QString helpLine = lines.filter(QStringLiteral("-h, --help")).value(0);
    EXPECT_TRUE(helpLine.endsWith(QStringLiteral("  ") + expectedFor(language, *help, -1)))
        << helpLine.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Desktops, HelpUnder,
    ::testing::Values(Environment{"LANG=en_US.UTF-8", "en"}, Environment{"LANG=en_GB.UTF-8", "en"},
                      Environment{"LANG=de_DE.UTF-8", "de"}, Environment{"LANG=fr_FR.UTF-8", "fr"},
                      // Another country's German: the one German catalogue.
                      Environment{"LANG=de_CH.UTF-8", "de"},
                      // No catalogue for Portuguese: the program's English, and Qt's too.
                      Environment{"LANG=pt_BR.UTF-8", "en"},
                      // English first in the list: English, though German follows.
                      Environment{"LANGUAGE=en:de LANG=de_DE.UTF-8", "en"},
                      // The first language with a catalogue is taken, further down the list.
                      Environment{"LANGUAGE=pt_BR:fr LANG=pt_BR.UTF-8", "fr"},
                      Environment{"LC_ALL=de_DE.UTF-8 LANG=en_US.UTF-8", "de"},
                      Environment{"LC_MESSAGES=fr_FR.UTF-8 LANG=en_US.UTF-8", "fr"},
                      Environment{"LANG=C", "en"}),
    [](const auto& row) {
        QString name = QString::fromLatin1(row.param.variables);
        name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")), QStringLiteral("_"));
        return name.toStdString();
    });

// ---- In the process: every layer's texts for a locale, and what stays the same.

namespace
{

const QString kEmail = QStringLiteral("jo.doe@ex.test");
const QString kPassword = QStringLiteral("p w&é");

// One check of one mail and one of three more, with settings the server pushes, through the
// real MailChecker against the emulator, and the password remembered: the tips it set, the
// requests the server received and the settings file it left.
struct CheckRun {
    QStringList tips;
    QStringList requests;
    QByteArray settingsFile;
};
CheckRun checkTwice(DevServer& server)
{
    const qsizetype before = server.requests().size();
    server.control("/control/push", {{"iMinCheckTime", "15"}, {"bLogErrors", "True"}});
    TempConfig config;
    FakeSecretStore secrets;
    SettingsStore settings(secrets, config.settingsPath());
    GlobalVar state;
    state.sServerName = server.host();
    state.sUserName = kEmail;
    state.sPassword = kPassword;
    RecordingHost host;
    RecordingEventLog log;
    CountingSound sound;
    CurlHttpGetter http;
    BusyWait wait;
    MailChecker checker(state, settings, host, log, sound, http, wait);

    EXPECT_EQ(settings.SaveProtected(SettingsKeys::Password, kPassword).status(),
              SecretStore::Status::Ok);
    EXPECT_TRUE(settings.Save(SettingsKeys::RememberMe, QStringLiteral("1")));
    server.control("/control/mail",
                   {{"email", kEmail}, {"count", "1"}, {"date", "1/2/2026 9:00:00 AM"}});
    checker.CheckMail(CheckMode::Normal);
    server.control("/control/mail",
                   {{"email", kEmail}, {"count", "3"}, {"date", "1/2/2026 9:05:00 PM"}});
    checker.CheckMail(CheckMode::Normal);
    return {host.tips, server.requests().mid(before), config.settingsBytes()};
}

struct LocaleRow {
    const char* name;
    const char* language; // what Translations::install chooses; "" when none
};

void PrintTo(const LocaleRow& row, std::ostream* out)
{
    *out << row.name;
}

class InstalledFor : public ::testing::TestWithParam<LocaleRow>
{
protected:
    static void SetUpTestSuite()
    {
        server = new DevServer({QStringLiteral("--account"), kEmail + ':' + kPassword});
        // What is stored and sent under the program's own English, to hold every row to.
        Translations::install(QLocale(QStringLiteral("en_US")));
        english = new CheckRun(checkTwice(*server));
    }
    static void TearDownTestSuite()
    {
        Translations::install(QLocale::c());
        delete english;
        delete server;
    }
    void SetUp() override
    {
        ASSERT_EQ(Translations::install(QLocale(QLatin1String(GetParam().name))),
                  QLatin1String(GetParam().language));
    }
    // The language the texts must be in: the chosen one, or English.
    QString language() const
    {
        const QString chosen = QLatin1String(GetParam().language);
        return chosen.isEmpty() ? QStringLiteral("en") : chosen;
    }

    static DevServer* server;
    static CheckRun* english;
};
DevServer* InstalledFor::server = nullptr;
CheckRun* InstalledFor::english = nullptr;

} // namespace

// Every text of the code, as the German catalogue lists them: English comes out exactly as
// written, German and French as their catalogues word them (which also shows the catalogues
// built into the program are the repository's).
TEST_P(InstalledFor, EveryTextOfTheCodeComesOutInTheLanguage)
{
    const Catalogue reference = Catalogue::shipped(QStringLiteral("de"));
    ASSERT_FALSE(reference.entries.isEmpty());
    for (const CatalogueEntry& entry : reference.entries) {
        for (int n : {1, 3}) {
            if (!entry.numerus && n != 1)
                continue;
            EXPECT_EQ(translated(entry, n), expectedFor(language(), entry, n))
                << entry.key().toStdString() << " for " << n;
        }
    }
}

TEST_P(InstalledFor, QtsAndTheKeyringLibrarysTextsFollowTheProgram)
{
    const ForeignTexts expected = foreignTexts(language());
    const QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text().remove('&'),
              QString::fromUtf8(expected.cancel));
    EXPECT_EQ(QCoreApplication::translate("QKeychain::ReadPasswordJobPrivate", "Entry not found"),
              QString::fromUtf8(expected.notFound));
}

TEST_P(InstalledFor, TheNoticeCountsInTheLanguageButTheRequestAndTheSettingsFileNeverChange)
{
    const auto [one, three] = notices(language());
    EXPECT_EQ(QCoreApplication::translate("MailChecker", "You have %n new messages.", nullptr, 1),
              one);
    EXPECT_EQ(QCoreApplication::translate("MailChecker", "You have %n new messages.", nullptr, 3),
              three);

    const CheckRun run = checkTwice(*server);
    EXPECT_EQ(run.tips, QStringList({one, three})) << "the tray's tip after each check";

    const QString query = QStringLiteral(
        "/webmail2/library/getMailInfo.asp?EMAIL=jo%2Edoe%40ex%2Etest&PWD=p+w%26%E9");
    EXPECT_EQ(run.requests, QStringList({query, query}));
    EXPECT_EQ(run.requests, english->requests);
    for (const char* line :
         {"[Mail%20Notification]", "MinCheckTime=15", "LogErrors=True",
          "Password=@@Keyring(Ostrel)" /* QSettings doubles a leading @ */, "Remember%20me=1"})
        EXPECT_TRUE(run.settingsFile.contains(line)) << line << " in\n"
                                                     << run.settingsFile.toStdString();
    EXPECT_EQ(run.settingsFile, english->settingsFile);
}

INSTANTIATE_TEST_SUITE_P(Locales, InstalledFor,
                         ::testing::Values(LocaleRow{"en_US", "en"}, LocaleRow{"en_GB", "en"},
                                           LocaleRow{"de_DE", "de"}, LocaleRow{"fr_FR", "fr"},
                                           LocaleRow{"fr_CA", "fr"}, LocaleRow{"pt_BR", ""},
                                           LocaleRow{"C", ""}),
                         [](const auto& row) { return std::string(row.param.name); });
