/*
 * Tests CurlHttpGetter from both sides: what result it makes of a server's answer, and which bytes
 * it sends. The GetterTest cases take faults, redirects and proxying from DevServer, and use
 * RawAnswerServer where the answer must be exact; the RequestBytes cases compare whole request
 * heads kept by that listener. Both fixtures first clear the proxy variables, and a test that
 * needs one sets it with ScopedEnv before the client runs. A failure is judged by its outcome and
 * its fixed reason text.
 */
#include "core/status/CurlHttpGetter.h"
#include "support/DevServer.h"
#include "support/RawAnswerServer.h"
#include "support/ScopedEnv.h"

#include <gtest/gtest.h>

#include <memory>

// The notifier's HTTP client against real servers on 127.0.0.1: the emulator, and a listener
// that answers with exact bytes and keeps the requests it got.

namespace
{

using Outcome = HttpGetter::Result::Outcome;

const QByteArray kStatusPath = "/webmail2/library/getMailInfo.asp?";
// Unreserved characters percent-encoded, as the query encoding writes them: they must arrive so.
const QByteArray kQuery = "EMAIL=jo%2Edoe%2Dx%5F1%40ex&PWD=p+w%26%E9%7E";

// No proxy from the machine running the tests.
struct NoProxyFromOutside {
    // Environment names are case-sensitive on Unix, so both spellings are cleared. No https_proxy
    // is needed, as the addresses requested here are all plain http.
    ScopedEnv vars[6] = {{"http_proxy", {}}, {"HTTP_PROXY", {}}, {"all_proxy", {}},
                         {"ALL_PROXY", {}},  {"no_proxy", {}},   {"NO_PROXY", {}}};
};

// Content-Length is the body's size in bytes: "200 OK" with "hello" gives a length of 5. The
// status line for "200 OK" takes 17 bytes with its line end, a number the long header case below
// relies on.
QByteArray withLength(const QByteArray& status, const QByteArray& body)
{
    return "HTTP/1.1 " + status + "\r\nContent-Length: " + QByteArray::number(body.size()) +
           "\r\n\r\n" + body;
}

const QByteArray kXml = "<?xml version=\"1.0\"?><mailinfo><a><iMailCount>1</iMailCount></a>"
                        "</mailinfo>";

class GetterTest : public ::testing::Test
{
protected:
    // Makes a new client for each call and sets only the transfer limit; the other limits keep
    // their defaults.
    std::unique_ptr<HttpGetter> getter(int transferSeconds = 30)
    {
        CurlHttpGetter::Limits limits;
        limits.transferSeconds = transferSeconds;
        return std::make_unique<CurlHttpGetter>(limits);
    }
    QByteArray statusUrl(const QString& host) const
    {
        return "http://" + host.toLatin1() + kStatusPath + kQuery;
    }

    DevServer server;
    // Members are built in order, so this clears the entry the emulator made. Declared before the
    // server, it would leave that entry in force during the proxy tests.
    NoProxyFromOutside noProxy; // after the emulator, which names itself in no_proxy
};

TEST_F(GetterTest, SendTheUrlsBytesAsGiven)
{
    const auto answer = getter()->get(statusUrl(server.host()));
    EXPECT_EQ(answer.outcome, Outcome::Ok) << answer.reason.toStdString();
    EXPECT_EQ(answer.status, 200);
    EXPECT_TRUE(answer.body.contains("<mailinfo>"));
    // value(0) yields an empty string if no request arrived, so the comparison fails without
    // reading past the list.
    EXPECT_EQ(server.requests().value(0).toLatin1(), kStatusPath + kQuery);
}

TEST_F(GetterTest, NameEachWayTheEmulatorFails)
{
    // An unsupported scheme in a redirect is refused as Failed, while a redirect to a host that
    // cannot be reached reads just like a first address that cannot be reached.
    const struct {
        const char* kind;
        Outcome outcome;
        const char* reason;
    } cases[] = {
        {"404", Outcome::NotFound, "HTTP status 404"},
        {"500", Outcome::HttpError, "HTTP status 500"},
        {"delay", Outcome::TimedOut, "Connection timed out after 1 s"},
        {"endless", Outcome::TimedOut, "Connection timed out after 1 s"},
        {"drop", Outcome::Failed, "The server closed the connection without an answer"},
        {"reset", Outcome::Failed, "The connection to the server broke off"},
        {"oversize", Outcome::TooLarge, "The answer is larger than 65536 bytes"},
        {"garbage", Outcome::Failed, "The server's answer is not valid HTTP"},
        {"http09", Outcome::Failed, "The server's answer is not valid HTTP"},
        {"hugeheader", Outcome::Failed, "The server's answer has a header line too long to read"},
        {"redirect-ftp", Outcome::Failed, "The server redirected to an unsupported address"},
        {"redirect-file", Outcome::Failed, "The server redirected to an unsupported address"},
        {"redirect-host", Outcome::Unreachable, "Unable to connect to server"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        // The same parameters go with every kind. The delay of 3 seconds must stay above the 1
        // second given to getter() below, which is also the "1 s" in the timeout reasons.
        server.control(QStringLiteral("/control/fault"),
                       {{QStringLiteral("kind"), QLatin1String(c.kind)},
                        {QStringLiteral("seconds"), QStringLiteral("3")},
                        {QStringLiteral("ms"), QStringLiteral("20")}});
        const auto answer = getter(1)->get(statusUrl(server.host()));
        EXPECT_EQ(answer.outcome, c.outcome);
        EXPECT_EQ(answer.reason, QLatin1String(c.reason));
        // A failure hands over no body, even where the server had sent part of one, so a caller
        // cannot mistake a fragment for an answer.
        EXPECT_TRUE(answer.body.isEmpty());
    }
}

// Answers no HTTP server library would send, byte for byte.
TEST_F(GetterTest, ReadAnswersByteForByte)
{
    // A body of exactly the cap is still accepted and one byte more is TooLarge, whether the
    // length is announced or the body runs to the close. The table keeps a pointer into this
    // array, so it must outlive the loop.
    const QByteArray atCap(HttpGetter::kMaxAnswerBytes, 'x');
    // Several rows turn on small details. The chunks "hel" (3) and "lo" (2) join to "hello" and
    // the extension ";a=b" is skipped. The cut short row announces 50 bytes but sends 5, and those
    // 5 are not passed on. The long header row puts 200 * 1024 bytes of padding after its own
    // status line, then uses mid(17) to drop the second one that withLength() wrote. Bare XML
    // without a status line is refused, not taken as a body.
    const struct {
        const char* name;
        QByteArray answer;
        Outcome outcome;
        const char* reason; // or the body, when Ok
    } cases[] = {
        {"length", withLength("200 OK", kXml), Outcome::Ok, kXml.constData()},
        {"bare LF lines", "HTTP/1.1 200 OK\nContent-Length: 5\n\nhello", Outcome::Ok, "hello"},
        {"to the close", "HTTP/1.0 200 OK\r\n\r\nhello", Outcome::Ok, "hello"},
        {"chunks with extensions",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3;a=b\r\nhel\r\n2\r\nlo\r\n"
         "0\r\n\r\n",
         Outcome::Ok, "hello"},
        {"interim answer first", "HTTP/1.1 100 Continue\r\n\r\n" + withLength("200 OK", "hello"),
         Outcome::Ok, "hello"},
        {"no content", "HTTP/1.1 204 No Content\r\n\r\n", Outcome::Ok, ""},
        {"error page", withLength("503 Busy", "later"), Outcome::HttpError, "HTTP status 503"},
        {"length at the cap", withLength("200 OK", atCap), Outcome::Ok, atCap.constData()},
        {"length over the cap", withLength("200 OK", atCap + 'x'), Outcome::TooLarge,
         "The answer is larger than 65536 bytes"},
        {"to the close over the cap", "HTTP/1.1 200 OK\r\n\r\n" + atCap + 'x', Outcome::TooLarge,
         "The answer is larger than 65536 bytes"},
        {"cut short", "HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\nhello", Outcome::Failed,
         "The connection to the server broke off"},
        {"chunks cut short", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n",
         Outcome::Failed, "The connection to the server broke off"},
        {"no answer", "", Outcome::Failed, "The server closed the connection without an answer"},
        {"garbage", "garbage garbage\r\n\r\nmore", Outcome::Failed,
         "The server's answer is not valid HTTP"},
        {"no status line", kXml, Outcome::Failed, "The server's answer is not valid HTTP"},
        {"unknown version", "HTTP/7 200 OK\r\nContent-Length: 0\r\n\r\n", Outcome::Failed,
         "The server's answer is not valid HTTP"},
        {"long header line",
         "HTTP/1.1 200 OK\r\nX-Padding: " + QByteArray(qsizetype(200) * 1024, 'a') + "\r\n" +
             withLength("200 OK", kXml).mid(17),
         Outcome::Failed, "The server's answer has a header line too long to read"},
        {"redirect to ftp",
         "HTTP/1.1 302 Found\r\nLocation: ftp://127.0.0.1/x\r\nContent-Length: 0\r\n\r\n",
         Outcome::Failed, "The server redirected to an unsupported address"},
        {"endless redirect",
         "HTTP/1.1 302 Found\r\nLocation: /again?x\r\nContent-Length: 0\r\n\r\n", Outcome::Failed,
         "The server redirected too many times"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The listener gives the same bytes to each request, which is what makes the redirect to
        // /again?x endless.
        RawAnswerServer raw(c.answer);
        const auto answer = getter(5)->get(statusUrl(raw.host()));
        EXPECT_EQ(answer.outcome, c.outcome);
        if (c.outcome == Outcome::Ok) {
            // The expected body is read up to its terminating zero, so a new Ok row must not
            // contain a zero byte.
            EXPECT_EQ(answer.body, QByteArray(c.reason)) << answer.reason.toStdString();
        } else {
            EXPECT_EQ(answer.reason, QLatin1String(c.reason));
            EXPECT_TRUE(answer.body.isEmpty());
        }
    }
}

TEST_F(GetterTest, FollowAtMostThreeRedirects)
{
    server.control(QStringLiteral("/control/fault"), {{"kind", "redirect"}, {"hops", "3"}});
    auto answer = getter()->get(statusUrl(server.host()));
    EXPECT_EQ(answer.outcome, Outcome::Ok) << answer.reason.toStdString();
    // Three hops make four requests: the first one and one for each redirect. The last carries the
    // original query bytes unchanged, followed by the emulator's own hop=3.
    EXPECT_EQ(server.requests().size(), 4);
    EXPECT_EQ(server.requests().value(3).toLatin1(), kStatusPath + kQuery + "&hop=3");

    server.control(QStringLiteral("/control/fault"), {{"kind", "redirect"}, {"hops", "4"}});
    answer = getter()->get(statusUrl(server.host()));
    EXPECT_EQ(answer.outcome, Outcome::Failed);
    EXPECT_EQ(answer.reason, "The server redirected too many times");

    // A relative Location, against the address it came from.
    RawAnswerServer raw("HTTP/1.1 301 Moved\r\nLocation: again?x=1\r\n\r\n");
    // The Location replaces the last path segment and the query: /webmail2/library/a.asp?q leads
    // to /webmail2/library/again?x=1. From there it resolves to itself, so the redirect limit ends
    // the loop.
    answer = getter()->get("http://" + raw.host().toLatin1() + "/webmail2/library/a.asp?q");
    EXPECT_EQ(answer.reason, "The server redirected too many times");
    const QList<QByteArray> requests = raw.requests();
    // Stops the test before requests[3] could read past the end of a shorter list.
    ASSERT_EQ(requests.size(), 4);
    EXPECT_TRUE(requests[3].startsWith("GET /webmail2/library/again?x=1 HTTP/1.1\r\n"))
        << requests[3].toStdString();
}

TEST_F(GetterTest, FindAClosedPortOrAnUnknownHostUnreachable)
{
    // The name ends in .invalid, a domain reserved so that it never resolves. With a proxy set,
    // the proxy would answer for both hosts, so this test needs the cleared variables.
    for (const QByteArray& host : {"127.0.0.1:" + QByteArray::number(closedLoopbackPort()),
                                   QByteArray("no-such-host.invalid")}) {
        const auto answer = getter()->get("http://" + host + kStatusPath + kQuery);
        EXPECT_EQ(answer.outcome, Outcome::Unreachable) << host.constData();
        EXPECT_EQ(answer.reason, "Unable to connect to server");
    }
}

TEST_F(GetterTest, GoThroughTheEmulatorAsProxy)
{
    // Names under .test are reserved for testing, so an Ok answer can only have come through the
    // proxy. The log then shows the whole address, because a request to a proxy carries the
    // absolute URL in its first line.
    ScopedEnv proxy("http_proxy", "http://" + server.host().toLatin1());
    const QByteArray named = "http://mail.ostrel.test" + kStatusPath + kQuery;
    const auto answer = getter()->get(named);
    EXPECT_EQ(answer.outcome, Outcome::Ok) << answer.reason.toStdString();
    EXPECT_TRUE(answer.body.contains("<mailinfo>"));
    EXPECT_EQ(server.requests().value(0).toLatin1(), named);
}

// Whether a request goes through the proxy of the environment, as curl decides it: the proxy
// is a listener that keeps what it gets; going direct reaches the emulator or, for a name that
// does not exist, nothing.
TEST_F(GetterTest, SkipTheProxyForWhatNoProxyNames)
{
    RawAnswerServer proxy(withLength("200 OK", "proxied"));
    const QByteArray port = QByteArray::number(server.port());
    const struct {
        const char* variable;
        const char* list;
        QByteArray host;
        bool proxied;
    } cases[] = {
        {"no_proxy", "", "127.0.0.1:" + port, true},
        {"no_proxy", "*", "127.0.0.1:" + port, false},
        {"no_proxy", "127.0.0.1", "127.0.0.1:" + port, false},
        {"no_proxy", "example.com, 127.0.0.1", "127.0.0.1:" + port, false},
        {"no_proxy", "example.com 127.0.0.1", "127.0.0.1:" + port, false},
        {"NO_PROXY", "127.0.0.1", "127.0.0.1:" + port, false},
        {"no_proxy", "127.0.0.0/8", "127.0.0.1:" + port, false},
        {"no_proxy", "10.0.0.0/8", "127.0.0.1:" + port, true},
        {"no_proxy", "127.0.0.10", "127.0.0.1:" + port, true},
        {"no_proxy", "localhost", "127.0.0.1:" + port, true},
        {"no_proxy", "localhost", "localhost:" + port, false},
        {"no_proxy", "LocalHost", "localhost:" + port, false},
        {"no_proxy", ".localhost", "localhost:" + port, false},
        {"no_proxy", "calhost", "localhost:" + port, true},
        {"no_proxy", "ostrel.test", "mail.ostrel.test", false},
        {"no_proxy", ".ostrel.test", "mail.ostrel.test", false},
        {"no_proxy", "mail.ostrel.test", "mail.ostrel.test", false},
        {"no_proxy", "MAIL.ostrel.test.", "mail.ostrel.test", false},
        {"no_proxy", "trel.test", "mail.ostrel.test", true},
        {"no_proxy", "mail.ostrel.test.evil", "mail.ostrel.test", true},
        {"no_proxy", "other.test,", "mail.ostrel.test", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.variable) + "=" + c.list + " for " + c.host.toStdString());
        ScopedEnv httpProxy("http_proxy", "http://" + proxy.host().toLatin1());
        ScopedEnv noProxyList(c.variable, c.list);
        // One listener serves all the cases and its list keeps growing, so only the change since
        // this count tells whether this request reached it.
        const qsizetype before = proxy.requests().size();
        const auto answer = getter(5)->get("http://" + c.host + kStatusPath + kQuery);
        EXPECT_EQ(proxy.requests().size() > before, c.proxied);
        // A direct request may succeed at the emulator or fail on an unknown name, so the test
        // asks only that the body is not the proxy's.
        if (c.proxied)
            EXPECT_EQ(answer.body, "proxied");
        else
            EXPECT_NE(answer.body, "proxied");
    }
}

// The exact bytes that go out.
class RequestBytes : public ::testing::Test
{
protected:
    NoProxyFromOutside noProxy;
};

TEST_F(RequestBytes, SendsARequestHeadOfItsOwn)
{
    RawAnswerServer raw(withLength("200 OK", "hello"));
    const QByteArray host = raw.host().toLatin1();
    // The fragment "#part" belongs to the client and must not be sent, so it is missing from the
    // request expected below.
    EXPECT_EQ(CurlHttpGetter().get("http://" + host + kStatusPath + kQuery + "#part").body,
              "hello");
    ASSERT_EQ(raw.requests().size(), 1);
    // The whole head is compared, so a header that is added, lost or moved fails the test, a
    // User-Agent included. Host has to carry the port because it is not the default one.
    EXPECT_EQ(raw.requests().first(), "GET " + kStatusPath + kQuery +
                                          " HTTP/1.1\r\n"
                                          "Host: " +
                                          host +
                                          "\r\n"
                                          "Accept: */*\r\n"
                                          "Cache-Control: no-cache\r\n"
                                          "Pragma: no-cache\r\n"
                                          "Connection: close\r\n\r\n");
}

TEST_F(RequestBytes, TakesTheProxyFromTheVariablesCurlReads)
{
    RawAnswerServer proxy(withLength("200 OK", "proxied"));
    const QByteArray proxyHost = proxy.host().toLatin1();
    // The port 8080 must survive into both the request line and the Host header sent to the proxy.
    const QByteArray url = "http://mail.ostrel.test:8080" + kStatusPath + kQuery;
    // The proxy may be written without a scheme, with a closing slash or with the scheme in
    // capitals. Its user and password are percent-decoded before they are joined: jo%40ex and
    // p%3Aw%20d become "jo@ex:p:w d", which is then encoded as Base64. The escaped colon keeps the
    // split between user and password clear.
    const struct {
        const char* variable;
        QByteArray value;
        QByteArray authorization; // the header line, or empty for none
    } cases[] = {
        {"http_proxy", "http://" + proxyHost, {}},
        {"http_proxy", proxyHost, {}},
        {"all_proxy", "http://" + proxyHost + "/", {}},
        {"ALL_PROXY", "HTTP://" + proxyHost, {}},
        // Upper case is what a CGI program gets from a request's "Proxy:" header: never taken.
        {"HTTP_PROXY", "http://" + proxyHost, "none"},
        {"http_proxy", "http://jo%40ex:p%3Aw%20d@" + proxyHost,
         "Proxy-Authorization: Basic " + QByteArray("jo@ex:p:w d").toBase64() + "\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.variable) + "=" + c.value.toStdString());
        ScopedEnv variable(c.variable, c.value);
        const qsizetype before = proxy.requests().size();
        const auto answer = CurlHttpGetter().get(url);
        // The word "none" marks a row whose variable must be ignored, whereas an empty value means
        // proxied without credentials. The ignored proxy leaves a direct request to a .test name
        // that does not resolve, hence Unreachable.
        if (c.authorization == "none") {
            EXPECT_EQ(proxy.requests().size(), before);
            EXPECT_EQ(answer.outcome, Outcome::Unreachable);
            continue;
        }
        EXPECT_EQ(answer.body, "proxied") << answer.reason.toStdString();
        // Has to stop the test on a mismatch, since last() on an empty list is not allowed.
        ASSERT_EQ(proxy.requests().size(), before + 1);
        EXPECT_EQ(proxy.requests().last(), "GET " + url +
                                               " HTTP/1.1\r\n"
                                               "Host: mail.ostrel.test:8080\r\n" +
                                               c.authorization +
                                               "Accept: */*\r\n"
                                               "Cache-Control: no-cache\r\n"
                                               "Pragma: no-cache\r\n"
                                               "Connection: close\r\n\r\n");
    }
}

TEST_F(RequestBytes, RefusesAddressesThatWouldBendTheRequest)
{
    RawAnswerServer raw(withLength("200 OK", "hello"));
    const QByteArray host = raw.host().toLatin1();
    // In turn: a space in the path, a line break that would start a header of its own, a stray
    // colon after the port, a port with an extra digit and a missing host. With a listener port
    // such as 40000, the added zero makes 400000, above the highest port, 65535.
    for (const QByteArray& url :
         {"http://" + host + "/a b", "http://" + host + "/a\r\nX-Evil: 1", "http://" + host + ":",
          "http://" + host + "0", QByteArray("http:///path")}) {
        SCOPED_TRACE(url.toStdString());
        const auto answer = CurlHttpGetter().get(url);
        EXPECT_EQ(answer.outcome, Outcome::Unreachable);
        EXPECT_EQ(answer.reason, "Unable to connect to server");
    }
    // Three of the addresses name the listener's real port, so a request sent in spite of the bad
    // characters would show up here. The refusal has to come before anything is sent.
    EXPECT_TRUE(raw.requests().isEmpty());
}

} // namespace
