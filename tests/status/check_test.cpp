#include "core/check/BusyWait.h"
#include "core/check/ErrorReport.h"
#include "core/check/MailChecker.h"
#include "core/check/ServerName.h"
#include "core/settings/GlobalVar.h"
#include "core/settings/SettingsStore.h"
#include "core/status/CurlHttpGetter.h"
#include "core/status/StatusDocument.h"
#include "support/DevServer.h"
#include "support/FakeSecretStore.h"
#include "support/RawAnswerServer.h"
#include "support/Recorders.h"
#include "support/TempConfig.h"

#include <QUrl>
#include <gtest/gtest.h>

#include <optional>

namespace
{

// The address and the password hold characters that must be escaped in a query, so a missing
// escape shows up in the request.
const QString kEmail = QStringLiteral("jo.doe@ex.test");
const QString kPassword = QStringLiteral("p w&é");
// Dots and the at sign are escaped too.
const QString kEncodedEmail = QStringLiteral("jo%2Edoe%40ex%2Etest");
// A space becomes "+", and "é" becomes the single byte E9 of Latin-1, not the two bytes of UTF-8.
const QString kEncodedPassword = QStringLiteral("p+w%26%E9");
const QString kStatusPath = QStringLiteral("/webmail2/library/getMailInfo.asp?");

// For the time-out case only: every other check has the program's own, generous limits.
CurlHttpGetter::Limits impatient()
{
    // One second is well below the 8 seconds that fault() asks the server for, so the limit is
    // what ends the transfer.
    CurlHttpGetter::Limits limits;
    limits.transferSeconds = 1;
    return limits;
}

// GoogleTest makes a new fixture for each test, so servers, settings and recordings start fresh.
// The order of the members matters: settings is built from secrets and config, and the checker
// from nearly all the others, so it comes last and is destroyed first.
class CheckTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Points the checker at the emulator, with sound, popup and logging on. Tests that need
        // them off change state themselves.
        state.sServerName = server.host();
        state.sUserName = kEmail;
        state.sPassword = kPassword;
        state.bPlaySound = true;
        state.bShowPopup = true;
        state.bLogErrors = QStringLiteral("True");
    }

    // std::nullopt leaves a parameter out of the request, while an empty string sends it empty.
    // The table of announcements tests the two separately.
    void mail(std::optional<QString> count, std::optional<QString> date)
    {
        QList<std::pair<QString, QString>> params{{QStringLiteral("email"), kEmail}};
        if (count)
            params.append({QStringLiteral("count"), *count});
        if (date)
            params.append({QStringLiteral("date"), *date});
        server.control(QStringLiteral("/control/mail"), params);
    }
    // Makes the server answer with exactly this document in place of the one it would build.
    void answer(const QString& xml)
    {
        server.control(QStringLiteral("/control/answer"), {{QStringLiteral("body"), xml}});
    }
    void fault(const QString& kind)
    {
        // The seconds go along with every kind of fault, though only the time-out case is built
        // around them.
        server.control(QStringLiteral("/control/fault"),
                       {{QStringLiteral("kind"), kind}, {QStringLiteral("seconds"), "8"}});
    }
    QString lastRequest()
    {
        const QStringList all = server.requests();
        // An empty string stands for no request so far, so a comparison fails cleanly where last()
        // on an empty list would not.
        return all.isEmpty() ? QString() : all.last();
    }

    DevServer server{{QStringLiteral("--account"), kEmail + QLatin1Char(':') + kPassword}};
    TempConfig config;
    FakeSecretStore secrets;
    SettingsStore settings{secrets, config.settingsPath()};
    GlobalVar state;
    RecordingHost host;
    RecordingEventLog log;
    CountingSound sound;
    CurlHttpGetter http;
    BusyWait wait;
    MailChecker checker{state, settings, host, log, sound, http, wait};
};

TEST_F(CheckTest, RequestsTheStatusPageInBothModes)
{
    // Validating differs from a normal check only by VALIDATE=1, which goes in front of the
    // address.
    checker.CheckMail(CheckMode::Normal);
    EXPECT_EQ(lastRequest(), kStatusPath + "EMAIL=" + kEncodedEmail + "&PWD=" + kEncodedPassword);

    checker.CheckMail(CheckMode::Validate);
    EXPECT_EQ(lastRequest(),
              kStatusPath + "VALIDATE=1&EMAIL=" + kEncodedEmail + "&PWD=" + kEncodedPassword);

    // Each empty value stands for the stored one on its own.
    checker.CheckMail(QStringLiteral("new-one@ex.test"), QString(), CheckMode::Validate);
    EXPECT_EQ(lastRequest(),
              kStatusPath + "VALIDATE=1&EMAIL=new%2Done%40ex%2Etest&PWD=" + kEncodedPassword);
    checker.CheckMail(QString(), QStringLiteral("~typed~"), CheckMode::Normal);
    EXPECT_EQ(lastRequest(), kStatusPath + "EMAIL=" + kEncodedEmail + "&PWD=%7Etyped%7E");

    // Asked over TLS first; the emulator's plain port speaks none, so then in plain.
    const QString query = kStatusPath + "EMAIL=" + kEncodedEmail + "&PWD=" + kEncodedPassword;
    // Builds the address without sending anything. The last argument chooses the scheme and stands
    // for TLS when left out.
    EXPECT_EQ(checker.requestUrl(QString(), QString(), CheckMode::Normal),
              "https://" + server.host() + query);
    EXPECT_EQ(checker.requestUrl(QString(), QString(), CheckMode::Normal, false),
              "http://" + server.host() + query);
    // Tells how the preceding check got its answer, after the attempt over TLS had failed.
    EXPECT_EQ(checker.lastConnection(), MailChecker::Connection::Plain);
}

TEST_F(CheckTest, GoesThroughTheProxyOfTheEnvironment)
{
    // The variable belongs to the whole process, so it is put back before the first expectation. A
    // null value means that it was not set, and then it is removed again rather than left empty.
    const QByteArray saved = qgetenv("http_proxy");
    qputenv("http_proxy", "http://" + server.host().toLatin1());
    // A name that is not the emulator's: the request can reach the emulator only by way of the
    // proxy.
    state.sServerName = QStringLiteral("mail.ostrel.test");
    const bool valid = checker.CheckMail(CheckMode::Validate);
    if (saved.isNull())
        qunsetenv("http_proxy");
    else
        qputenv("http_proxy", saved);

    EXPECT_TRUE(valid);
    // A proxy is sent the full address with scheme and host, where a server asked directly gets
    // the path alone.
    EXPECT_EQ(lastRequest(), "http://mail.ostrel.test" + kStatusPath +
                                 "VALIDATE=1&EMAIL=" + kEncodedEmail + "&PWD=" + kEncodedPassword);
}

TEST_F(CheckTest, ValidatesTheAccountWithTheServer)
{
    // The stored account is right; a wrong password or an unknown address, each combined with the
    // stored other half, is refused.
    EXPECT_TRUE(checker.CheckMail(CheckMode::Validate));
    EXPECT_FALSE(checker.CheckMail(QString(), QStringLiteral("wrong"), CheckMode::Validate));
    EXPECT_FALSE(
        checker.CheckMail(QStringLiteral("nobody@ex.test"), QString(), CheckMode::Validate));
    // Validation leaves the tray alone.
    EXPECT_TRUE(host.calls.isEmpty()) << host.calls.join(", ").toStdString();
}

TEST_F(CheckTest, ValidatingResultComesFromBValid)
{
    // "True" counts in any case, and so does any number but zero, with blanks around it allowed.
    // An empty, missing or unreadable value refuses the account, and the element's name must match
    // in case.
    const struct {
        const char* record;
        bool expected;
    } cases[] = {
        {"<bValid>True</bValid>", true},   {"<bValid>TRUE</bValid>", true},
        {"<bValid>false</bValid>", false}, {"<bValid>1</bValid>", true},
        {"<bValid>0</bValid>", false},     {"<bValid> -2.5 </bValid>", true},
        {"<bValid></bValid>", false},      {"<other>True</other>", false},
        {"<bValid>maybe</bValid>", false}, {"<bvalid>True</bvalid>", false},
    };
    for (const auto& c : cases) {
        answer(QStringLiteral("<m><a>%1</a></m>").arg(QLatin1String(c.record)));
        EXPECT_EQ(checker.CheckMail(CheckMode::Validate), c.expected) << c.record;
    }
    EXPECT_TRUE(host.calls.isEmpty());

    // No records at all: nothing to refuse with, and the tray says so.
    answer(QStringLiteral("<m/>"));
    // The exception to a missing value being a refusal: without a record there is no verdict at
    // all, and the result is true.
    EXPECT_TRUE(checker.CheckMail(CheckMode::Validate));
    EXPECT_EQ(host.take(), QStringList({"tip:No new messages.", "icon:NoNewMail"}));
}

// A null reason stands for a text that the test does not fix; such a case only requires that there
// is one.
struct FailureCase {
    const char* kind;
    qint32 code;
    const char* reason;
};

// Checks the order of the calls, icon before tip, and that validating reports a failure just as a
// normal check does.
TEST_F(CheckTest, EveryFailureSetsTheFailedIconFirst)
{
    const FailureCase cases[] = {
        {"500", StatusDocument::kHttpError, "HTTP status 500"},
        {"malformed", StatusDocument::kSyntaxError, nullptr},
        {"delay", StatusDocument::kTimedOut, "Connection timed out after 1 s"},
        {"drop", StatusDocument::kTransferFailed,
         "The server closed the connection without an answer"},
        {"oversize", StatusDocument::kTooLarge, "The answer is larger than 65536 bytes"},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.kind);
        fault(QLatin1String(c.kind));
        CurlHttpGetter impatientHttp(impatient());
        // Made for every case but used only for "delay", so that the other faults run under the
        // ordinary limits.
        MailChecker impatientChecker(state, settings, host, log, sound, impatientHttp, wait);
        MailChecker& check = QLatin1String(c.kind) == "delay" ? impatientChecker : checker;
        // True here says nothing about the account: a check that got no usable answer returns it
        // in validating mode as well.
        for (const CheckMode mode : {CheckMode::Normal, CheckMode::Validate})
            EXPECT_TRUE(check.CheckMail(mode));

        // One entry from each of the two modes.
        ASSERT_EQ(log.entries.size(), 2);
        const QString entry = log.entries.takeFirst();
        log.entries.clear();
        EXPECT_TRUE(entry.contains(QStringLiteral("\r\nerrorCode:%1\r\n").arg(c.code)))
            << entry.toStdString();
        // The second line of the entry without the 7 characters of "reason:". Taking the text from
        // the log lets the tip be compared even where the case gives no reason.
        const QString reason = entry.section(QStringLiteral("\r\n"), 1, 1).mid(7);
        if (c.reason) {
            EXPECT_EQ(reason, QLatin1String(c.reason));
        }
        EXPECT_FALSE(reason.isEmpty());
        const QStringList expected = {"icon:CheckFailed", "tip:XML Error: " + reason};
        // Both modes make the same two calls, so the pair is expected twice.
        EXPECT_EQ(host.take(), expected + expected);
    }
    // A failed check changes nothing it would otherwise adopt.
    EXPECT_EQ(state.sServerName, server.host());
    EXPECT_EQ(state.dLastMailDate, GlobalVar::zeroDate());
    // The settings file has not been written at all.
    EXPECT_TRUE(config.settingsBytes().isEmpty());
}

TEST_F(CheckTest, FollowsAFewRedirects)
{
    server.control(QStringLiteral("/control/fault"), {{"kind", "redirect"}, {"hops", "3"}});
    // The wrong password proves that the final answer was reached: a check that failed on the way
    // would return true.
    EXPECT_FALSE(checker.CheckMail(QString(), QStringLiteral("wrong"), CheckMode::Validate));
    // Three redirects and the page they lead to.
    EXPECT_EQ(server.requests().size(), 4);
    EXPECT_TRUE(host.calls.isEmpty());

    server.control(QStringLiteral("/control/fault"), {{"kind", "redirect"}, {"hops", "4"}});
    // One redirect more ends the check as a failure, hence true despite the wrong password.
    EXPECT_TRUE(checker.CheckMail(QString(), QStringLiteral("wrong"), CheckMode::Validate));
    EXPECT_EQ(host.take(), QStringList({"icon:CheckFailed",
                                        "tip:XML Error: The server redirected too many times"}));
    ASSERT_EQ(log.entries.size(), 1);
    EXPECT_TRUE(log.entries.first().contains(
        QStringLiteral("errorCode:%1").arg(StatusDocument::kTransferFailed)));
}

// Answers no HTTP server library would send, byte for byte: each failure is named for what it is.
TEST_F(CheckTest, BrokenAnswersAreNamedForWhatTheyAre)
{
    const QByteArray xml = "<?xml version=\"1.0\"?><mailinfo><a><iMailCount>1</iMailCount></a>"
                           "</mailinfo>";
    // The status line is required, so a bare document is refused although its XML is well formed.
    // The padded line is about 200 KiB, twice the 100 KiB that the reader allows for a line.
    const struct {
        const char* name;
        QByteArray answer;
        const char* reason;
    } cases[] = {
        {"garbage", "garbage garbage\r\n\r\nmore", "The server's answer is not valid HTTP"},
        {"HTTP/0.9", xml, "The server's answer is not valid HTTP"},
        {"unknown version", "HTTP/7 200 OK\r\nContent-Length: 0\r\n\r\n",
         "The server's answer is not valid HTTP"},
        {"long header line",
         "HTTP/1.1 200 OK\r\nX-Padding: " + QByteArray(200 * 1024, 'a') +
             "\r\nContent-Length: " + QByteArray::number(xml.size()) + "\r\n\r\n" + xml,
         "The server's answer has a header line too long to read"},
        {"redirect to ftp",
         "HTTP/1.1 302 Found\r\nLocation: ftp://127.0.0.1/x\r\n"
         "Content-Length: 0\r\n\r\n",
         "The server redirected to an unsupported address"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Lives for one case, and the server name in state follows it each time.
        RawAnswerServer raw(c.answer);
        state.sServerName = raw.host();
        EXPECT_TRUE(checker.CheckMail(CheckMode::Normal));
        EXPECT_EQ(host.take(),
                  QStringList({"icon:CheckFailed", QStringLiteral("tip:XML Error: ") + c.reason}));
        ASSERT_EQ(log.entries.size(), 1);
        // Taking the entry out leaves the log empty for the next case, which again expects exactly
        // one. The code is the same for all of them; only the reason tells them apart.
        EXPECT_TRUE(log.entries.takeFirst().contains(
            QStringLiteral("errorCode:%1").arg(StatusDocument::kTransferFailed)));
    }
}

// Three ways to have no server: a 404, a port where nobody listens and an empty name. They share
// one tip, and the log stays empty although SetUp turns logging on.
TEST_F(CheckTest, AnUnreachableServerIsNeverLogged)
{
    fault(QStringLiteral("404"));
    EXPECT_TRUE(checker.CheckMail(CheckMode::Normal));
    EXPECT_EQ(host.take(),
              QStringList({"icon:CheckFailed", "tip:XML Error: Unable to connect to server."}));

    state.sServerName = QStringLiteral("127.0.0.1:%1").arg(closedLoopbackPort());
    EXPECT_TRUE(checker.CheckMail(CheckMode::Validate));
    EXPECT_EQ(host.take(),
              QStringList({"icon:CheckFailed", "tip:XML Error: Unable to connect to server."}));

    state.sServerName.clear();
    EXPECT_TRUE(checker.CheckMail(CheckMode::Normal));
    EXPECT_EQ(host.take(),
              QStringList({"icon:CheckFailed", "tip:XML Error: Unable to connect to server."}));
    EXPECT_TRUE(log.entries.isEmpty());
}

TEST_F(CheckTest, LogsOnlyWhenLoggingReadsTrue)
{
    fault(QStringLiteral("500"));
    // The flag is text and is read like bValid: "True" in any case or a number other than zero
    // turns logging on, and anything else, even an empty or unreadable value, turns it off.
    const struct {
        const char* flag;
        bool logged;
    } cases[] = {{"True", true},   {"tRUE", true}, {"1", true}, {"-1", true},
                 {"False", false}, {"0", false},   {"", false}, {"abc", false}};
    for (const auto& c : cases) {
        state.bLogErrors = QLatin1String(c.flag);
        checker.CheckMail(CheckMode::Normal);
        EXPECT_EQ(log.entries.size(), c.logged ? 1 : 0) << c.flag;
        // The icon and the tip do not depend on the flag.
        EXPECT_EQ(host.take(), QStringList({"icon:CheckFailed", "tip:XML Error: HTTP status 500"}));
        log.entries.clear();
    }
}

TEST_F(CheckTest, TheReportHasTenLinesAndNoPassword)
{
    fault(QStringLiteral("500"));
    checker.CheckMail(CheckMode::Normal);
    ASSERT_EQ(log.entries.size(), 1);
    // The address in the report is the plain one, as the answer came without TLS, and the mask
    // stands where the password was.
    const QString url = "http://" + server.host() + kStatusPath + "EMAIL=" + kEncodedEmail +
                        "&PWD=" + ErrorReport::kPasswordMask;
    // The reason appears twice, as the second and the seventh line, and an empty line closes the
    // entry. For an HTTP status there is no place in a document, so the positions are 0 and
    // srcText is empty.
    EXPECT_EQ(log.entries.first(), "XML Error...\r\n"
                                   "reason:HTTP status 500\r\n"
                                   "errorCode:-2146697209\r\n"
                                   "filepos:0\r\n"
                                   "line:0\r\n"
                                   "linepos:0\r\n"
                                   "reason:HTTP status 500\r\n"
                                   "srcText:\r\n"
                                   "url:" +
                                       url +
                                       "\r\n"
                                       "\r\n");

    fault(QStringLiteral("malformed"));
    log.entries.clear();
    // A typed password is masked like the stored one. Its greater length must not show either,
    // which is why the expected address is the same as before.
    checker.CheckMail(QString(), QStringLiteral("a much longer password than the stored"),
                      CheckMode::Normal);
    ASSERT_EQ(log.entries.size(), 1);
    const QStringList lines = log.entries.first().split(QStringLiteral("\r\n"));
    // Splitting ten ended lines leaves an empty eleventh part.
    ASSERT_EQ(lines.size(), 11); // ten ended lines
    EXPECT_TRUE(lines.last().isEmpty());
    // Indexes count from 0, so these are the two lines with the reason.
    EXPECT_EQ(lines[1], lines[6]);
    EXPECT_EQ(lines[2], QStringLiteral("errorCode:-1072896768"));
    EXPECT_EQ(lines[4], QStringLiteral("line:5"));
    EXPECT_EQ(lines[7], QStringLiteral("srcText:  </acount>"));
    EXPECT_EQ(lines[8], "url:" + url);
    EXPECT_FALSE(log.entries.first().contains(QStringLiteral("longer")));
    EXPECT_FALSE(log.entries.first().contains(kEncodedPassword));
}

// An answer that echoes the request (a captive portal, a proxy's error page) carries the
// password into every part of the report: it is masked wherever it stands.
TEST_F(CheckTest, ThePasswordIsMaskedWhereverTheAnswerEchoesIt)
{
    // Has a character that markup escapes, a space and a letter outside ASCII, so that its written
    // forms differ from each other.
    const QString secret = QStringLiteral("Tr0ub4dor&3 é");
    const QString encoded = QStringLiteral("Tr0ub4dor%263+%E9");
    const QString long200 = QString(300, QLatin1Char('x'));
    // Not well-formed: an unclosed element on a line that quotes the password three ways.
    const QString echo = QStringLiteral("<portal>\n<p>login as ") + kEmail + " / " +
                         secret.toHtmlEscaped() + " from ?PWD=" + encoded + " or " +
                         encoded.toLower() + long200 + QStringLiteral("<br></portal>");
    // The unclosed "<br>" makes the document fail on the line that quotes the password, which
    // brings that line into srcText.
    answer(echo);
    checker.CheckMail(QString(), secret, CheckMode::Normal);
    ASSERT_EQ(log.entries.size(), 1);
    const QString report = log.entries.first();
    // Searched without regard to case, since the answer also quotes the encoded form in lower
    // case.
    for (const QString& form : {secret, secret.toHtmlEscaped(), encoded, encoded.toLower(),
                                QString::fromLatin1(QUrl::toPercentEncoding(secret))})
        EXPECT_FALSE(report.contains(form, Qt::CaseInsensitive)) << form.toStdString();
    EXPECT_TRUE(report.contains(ErrorReport::kPasswordMask));
    const QStringList lines = report.split(QStringLiteral("\r\n"));
    ASSERT_GE(lines.size(), 8);
    ASSERT_TRUE(lines[7].startsWith("srcText:"));
    // The 8 characters of "srcText:" are not part of the limit. The quoted line has more than 300
    // characters, and the mask must still be in what is kept of it.
    EXPECT_LE(lines[7].size() - 8, ErrorReport::kMaxSrcText);
    EXPECT_TRUE(lines[7].contains(ErrorReport::kPasswordMask)) << lines[7].toStdString();

    // The same for the reason and the document, whatever put the password there.
    LoadError error;
    error.reason = "refused " + secret;
    error.srcText = "at " + encoded;
    const QString url = checker.requestUrl(kEmail, secret, CheckMode::Normal);
    // The password is not passed by itself: it comes in with the address, as the value of PWD. The
    // call needs the real address here, not one masked beforehand.
    const QString built = ErrorReport::compose(error, url, "<x>" + secret + "</x>");
    EXPECT_FALSE(built.contains(secret)) << built.toStdString();
    EXPECT_FALSE(built.contains(encoded)) << built.toStdString();
}

// The password as an answer may echo it in any escaped form: markup character references
// (decimal, hexadecimal, named), percent, backslash and script escapes, mixed or escaped twice.
TEST_F(CheckTest, TheMaskCoversEveryEscapedForm)
{
    // Each echo must come out as exactly one mask with the words around it untouched. "%2527" is
    // an apostrophe escaped twice: "%25" gives "%", and "%27" then gives the apostrophe. The
    // second password covers both encodings of its letters, "%C3%A4" in UTF-8 and "%E4" in
    // Latin-1.
    const struct {
        QString secret;
        QStringList echoes;
    } cases[] = {
        {QStringLiteral("Pa'ss&W0rd"),
         {"Pa'ss&W0rd", "Pa&#x27;ss&amp;W0rd", "Pa&#39;ss&#38;W0rd", "Pa&#X27;ss&#x26W0rd",
          "Pa&apos;ss&AMP;W0rd", "&#80;&#x61;'ss&amp;W0rd", "Pa&amp;#x27;ss&amp;amp;W0rd",
          "Pa%27ss%26W0rd", "Pa%2527ss%2526W0rd", "Pa\\u0027ss\\u0026W0rd", "Pa\\x27ss\\x26W0rd",
          "Pa\\'ss&W0rd", "Pa%u0027ss%u0026W0rd", "pA&#x27;SS&amp;w0RD"}},
        {QStringLiteral("pässwört é"),
         {"p%C3%A4ssw%C3%B6rt%20%C3%A9", "p&#228;ssw&#xF6;rt &#xe9;",
          "p\\u00e4ssw\\u00f6rt+\\u00e9", "p%E4ssw%F6rt+%E9"}},
    };
    for (const auto& c : cases) {
        const QString url = checker.requestUrl(kEmail, c.secret, CheckMode::Normal);
        for (const QString& echo : c.echoes) {
            EXPECT_EQ(ErrorReport::maskSecret("at " + echo + " now", url),
                      QStringLiteral("at ") + ErrorReport::kPasswordMask + " now")
                << echo.toStdString();
        }
        // Masking must wait for the whole password. Replacing fragments would blot out ordinary
        // text and hint at which fragments belong to it.
        EXPECT_EQ(ErrorReport::maskSecret("at &#x27;ss&amp; now", url), "at &#x27;ss&amp; now")
            << "a part of the password is no password";
    }

    // The same through a check whose answer echoes it.
    answer(QStringLiteral("<portal>\n<p>login as Pa&#x27;ss&amp;W0rd<br></portal>"));
    // Goes through the whole check, where the password comes from the caller and the address is
    // built on the way.
    checker.CheckMail(QString(), QStringLiteral("Pa'ss&W0rd"), CheckMode::Normal);
    ASSERT_EQ(log.entries.size(), 1);
    EXPECT_FALSE(log.entries.first().contains("W0rd")) << log.entries.first().toStdString();
}

TEST_F(CheckTest, MaskCoversAnyPassword)
{
    // Replaces whatever follows PWD=, even nothing, with the same eight asterisks, so a missing
    // password looks like any other.
    EXPECT_EQ(ErrorReport::maskPassword(QStringLiteral("http://h/p?EMAIL=a&PWD=")),
              QStringLiteral("http://h/p?EMAIL=a&PWD=********"));
    EXPECT_EQ(ErrorReport::maskPassword(QStringLiteral("http://h/p?EMAIL=a&PWD=x%26y")),
              QStringLiteral("http://h/p?EMAIL=a&PWD=********"));
}

// The steps build on each other through dLastMailDate: mail is announced when its count is
// positive and its date is later than the last one announced. Their order must therefore be kept.
TEST_F(CheckTest, AnnouncesNewerMailOnce)
{
    const QString tip = QStringLiteral("tip:No new messages.");
    const QString noMail = QStringLiteral("icon:NoNewMail");
    // The three calls of an announcement in their order: the tip, the icon and then the popup.
    auto announce = [](const char* count) {
        return QStringList{QStringLiteral("tip:You have %1 new messages.").arg(count),
                           "icon:NewMail", "popup"};
    };
    // A count that is zero, unreadable or absent gives "No new messages" and leaves the date
    // alone, which is why the fourth step can still announce the date of the third. Halves go to
    // the even number: "2.5" gives 2 and "3.5" gives 4, while "0.4" gives 0. A negative count or a
    // missing or unreadable date changes nothing in the tray.
    const struct {
        std::optional<QString> count;
        std::optional<QString> date;
        QStringList calls;
        int plays;
    } steps[] = {
        {"2", "12/1/2026 8:00:00 AM", announce("2"), 1},
        {"2", "12/1/2026 8:00:00 AM", {}, 0},            // the same answer again
        {"0", "12/2/2026 8:00:00 AM", {tip, noMail}, 0}, // date kept back
        {"1", "12/2/2026 8:00:00 AM", announce("1"), 1},
        {"abc", "12/3/2026 8:00:00 AM", {tip, noMail}, 0},
        {"", "12/3/2026 8:00:00 AM", {tip, noMail}, 0},
        {std::nullopt, "12/3/2026 8:00:00 AM", {tip, noMail}, 0},
        {"3", "", {}, 0},
        {"3", std::nullopt, {}, 0},
        {"3", "not a date", {}, 0},
        {"0.4", "12/4/2026 8:00:00 AM", {tip, noMail}, 0},
        {"2.5", "12/4/2026 8:00:00 AM", announce("2"), 1},
        {"-1", "12/5/2026 8:00:00 AM", {}, 0},
        {"40000", "12/5/2026 8:00:00 AM", {tip, noMail}, 0}, // beyond 16 bits: absent
        {" 1E1 ", "2026-12-05T09:00:00", announce("10"), 1},
        {"3.5", "12/6/2026 8:00:00 AM", announce("4"), 1},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.count.value_or("(absent)").toStdString() + " / " +
                     step.date.value_or("(absent)").toStdString());
        mail(step.count, step.date);
        // Set back for each step, so that plays counts this step alone.
        sound.played = 0;
        EXPECT_TRUE(checker.CheckMail(CheckMode::Normal));
        EXPECT_EQ(host.take(), step.calls);
        EXPECT_EQ(sound.played, step.plays);
    }
    // Month before day: "12/6/2026" is 6 December.
    EXPECT_EQ(state.dLastMailDate, QDateTime(QDate(2026, 12, 6), QTime(8, 0)));
    EXPECT_EQ(state.sMailMessage, QStringLiteral("You have 4 new messages."));
}

TEST_F(CheckTest, PreferencesSilenceSoundAndPopup)
{
    // The two preferences take away the sound and the popup only; the tip and the icon still
    // change.
    state.bPlaySound = false;
    state.bShowPopup = false;
    mail(QStringLiteral("1"), QStringLiteral("2026-12-15T10:00:00"));
    checker.CheckMail(CheckMode::Normal);
    EXPECT_EQ(host.take(), QStringList({"tip:You have 1 new messages.", "icon:NewMail"}));
    EXPECT_EQ(sound.played, 0);
}

TEST_F(CheckTest, NoRecordsMeansNoNewMessages)
{
    // A root without records is a valid answer and not a failure, so the failed icon must not
    // appear.
    answer(QStringLiteral("<?xml version=\"1.0\"?>\n<mailinfo>\n</mailinfo>\n"));
    EXPECT_TRUE(checker.CheckMail(CheckMode::Normal));
    EXPECT_EQ(host.take(), QStringList({"tip:No new messages.", "icon:NoNewMail"}));
}

TEST_F(CheckTest, PushedSettingsAreSavedAndAdopted)
{
    // Declared before the push, as its address is what gets pushed, and alive until the second
    // check has reached it.
    DevServer next;
    server.control(
        QStringLiteral("/control/push"),
        {{"sServerName", next.host()}, {"iMinCheckTime", "fifteen"}, {"bLogErrors", "0"}});
    // Adopted in validating mode too, and before the verdict is read.
    EXPECT_FALSE(checker.CheckMail(QString(), QStringLiteral("wrong"), CheckMode::Validate));
    EXPECT_EQ(state.sServerName, next.host());
    // The text is adopted as it came, without a test for being a number.
    EXPECT_EQ(state.iMinCheckTime, QStringLiteral("fifteen"));
    EXPECT_EQ(state.bLogErrors, QStringLiteral("0"));
    EXPECT_EQ(settings.GetStored(SettingsKeys::ServerName).value_or(QString()), next.host());
    // The pushed interval has a key of its own. The key MinCheckTime must stay unset, as checked
    // below, so that a push does not overwrite it.
    EXPECT_EQ(settings.Get(SettingsKeys::PushedMinCheckTime), QStringLiteral("fifteen"));
    EXPECT_EQ(settings.Get(SettingsKeys::PushedLogErrors), QStringLiteral("0"));
    EXPECT_EQ(settings.GetStored(SettingsKeys::MinCheckTime).value_or(QStringLiteral("unset")),
              QStringLiteral("unset"));
    EXPECT_EQ(server.requests().size(), 1);

    // The next check goes to the pushed server.
    checker.CheckMail(CheckMode::Normal);
    // Still one request at the old server: the second check went straight to the new one.
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_EQ(next.requests().size(), 1);
}

// The server may move the account to another host, but only to a host: anything else would
// send the password somewhere a name does not show.
TEST_F(CheckTest, APushedServerNameIsTakenOnlyWhenItIsAHost)
{
    // Covers isServerName by itself. Labels hold ASCII letters, digits and inner hyphens and may
    // not be empty; an IPv6 address needs both brackets. A port, once its colon is there, must lie
    // between 1 and 65535, though a leading zero as in "080" is accepted.
    const struct {
        const char* pushed;
        bool taken;
    } cases[] = {
        {"mail2.ostrel.com", true},
        {"127.0.0.1:8080", true},
        {"[::1]:8080", true},
        {"localhost", true},
        {"evil.example/x?", false},
        {"a@b.example", false},
        {"http://x", false},
        {"mail.ostrel.com:99999", false},
        {"mail.ostrel.com:", false},
        {"mail ostrel.com", false},
        {" mail.ostrel.com", false},
        {"x.example#frag", false},
        {"[nothex]:80", false},
        {"x.example\\evil", false},
        {"-a.example", false},
        {"a-.example", false},
        {"a..example", false},
        {".example", false},
        {"example.", false},
        {"ex_ample.com", false},
        {"1.2.3.4", true},
        {"mail.ostrel.com:65535", true},
        {"mail.ostrel.com:0", false},
        {"mail.ostrel.com:080", true},
        {":80", false},
        {"[::1]", true},
        {"[::1", false},
        {"[::1]:", false},
        {"\xc3\xbcni.example", false},
        {"a-b.c-d.example", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pushed);
        EXPECT_EQ(isServerName(QString::fromUtf8(c.pushed)), c.taken);
    }
    // A label may have up to 63 characters, a name up to 255.
    const QString label63(63, QLatin1Char('a'));
    EXPECT_TRUE(isServerName(label63 + QStringLiteral(".example")));
    EXPECT_FALSE(isServerName(label63 + QStringLiteral("a.example")));
    // Four labels of 63 characters and three dots make 4 * 63 + 3 = 255.
    const QString name255 = QStringList(4, label63).join(QLatin1Char('.')).left(255);
    EXPECT_TRUE(isServerName(name255));
    EXPECT_FALSE(isServerName(name255 + QStringLiteral("a")));

    for (const char* pushed : {"evil.example/x?", "a@b.example", "http://x"}) {
        SCOPED_TRACE(pushed);
        server.control(QStringLiteral("/control/push"), {{"sServerName", pushed}});
        log.entries.clear();
        // The check itself goes on and returns true; only the pushed name is dropped, and the old
        // one stays both in state and in the stored settings.
        EXPECT_TRUE(checker.CheckMail(CheckMode::Normal));
        EXPECT_EQ(state.sServerName, server.host());
        EXPECT_EQ(settings.GetStored(SettingsKeys::ServerName).value_or(QStringLiteral("unset")),
                  QStringLiteral("unset"));
        ASSERT_EQ(log.entries.size(), 1);
        // The entry names the refused host, so whoever reads the log can see where the account was
        // to be moved.
        EXPECT_TRUE(log.entries.first().contains(QLatin1String(pushed)));
    }
    state.bLogErrors = QStringLiteral("False");
    log.entries.clear();
    checker.CheckMail(CheckMode::Normal);
    EXPECT_TRUE(log.entries.isEmpty());

    // From a plain answer, which anyone on the way can forge, a host of another domain is
    // not taken (and logged when logging is on); the same host on another port is.
    state.bLogErrors = QStringLiteral("True");
    // Both names used here pass isServerName in the table above. What decides is a second rule,
    // which compares the pushed host with the present one when the answer came in plain.
    server.control(QStringLiteral("/control/push"), {{"sServerName", "[::1]:8080"}});
    checker.CheckMail(CheckMode::Normal);
    EXPECT_EQ(state.sServerName, server.host());
    ASSERT_EQ(log.entries.size(), 1);
    EXPECT_TRUE(log.entries.first().contains(QLatin1String("[::1]:8080")));
    server.control(QStringLiteral("/control/push"), {{"sServerName", "127.0.0.1:8080"}});
    checker.CheckMail(CheckMode::Normal);
    // Only the port differs from the server in use, so the name is adopted and stored.
    EXPECT_EQ(state.sServerName, QStringLiteral("127.0.0.1:8080"));
    EXPECT_EQ(settings.GetStored(SettingsKeys::ServerName).value_or(QString()),
              QStringLiteral("127.0.0.1:8080"));
}

TEST_F(CheckTest, EmptyPushesChangeNothing)
{
    state.iMinCheckTime = QStringLiteral("5");
    // An empty value counts as not sent. Without that, such a push would erase the server name and
    // leave the next check with nowhere to go.
    server.control(QStringLiteral("/control/push"),
                   {{"sServerName", ""}, {"iMinCheckTime", ""}, {"bLogErrors", ""}});
    EXPECT_TRUE(checker.CheckMail(CheckMode::Validate));
    EXPECT_EQ(state.sServerName, server.host());
    EXPECT_EQ(state.iMinCheckTime, QStringLiteral("5"));
    EXPECT_EQ(state.bLogErrors, QStringLiteral("True"));
    EXPECT_TRUE(config.settingsBytes().isEmpty());
}

TEST_F(CheckTest, AnyShutDownOrderEndsTheCheck)
{
    // The order is not read as a flag: "False" and "0" shut the program down just as "True" does,
    // in both modes.
    for (const char* order : {"True", "False", "0"}) {
        for (const CheckMode mode : {CheckMode::Normal, CheckMode::Validate}) {
            server.control(QStringLiteral("/control/push"),
                           {{"bLogErrors", "1"}, {"bShutDown", QLatin1String(order)}});
            // Mail that would otherwise be announced. The check must stop before reaching it,
            // leaving no tip, no sound and no new date.
            mail(QStringLiteral("5"), QStringLiteral("2026-12-15T10:00:00"));
            EXPECT_TRUE(checker.CheckMail(mode));
            EXPECT_EQ(host.take(), QStringList{"shutdown"}) << order;
            // Settings pushed along with the order are still adopted, so they are handled before
            // it.
            EXPECT_EQ(state.bLogErrors, QStringLiteral("1"));
            EXPECT_EQ(sound.played, 0);
            EXPECT_EQ(state.dLastMailDate, GlobalVar::zeroDate());
        }
    }
    // An empty order is the one value that does not shut down, in line with other empty pushes.
    server.control(QStringLiteral("/control/push"), {{"bShutDown", ""}});
    checker.CheckMail(CheckMode::Normal);
    EXPECT_FALSE(host.take().contains(QStringLiteral("shutdown")));
}

} // namespace
