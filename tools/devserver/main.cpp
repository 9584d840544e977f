// ostrel-devserver: a stand-in for the web-mail service's status and inbox pages, bound to
// 127.0.0.1, whose mailbox state and faults are set over a small control API (see README.md).
#include "MailboxState.h"

#include <QByteArray>
#include <QDateTime>
#include <QLocale>
#include <QStringDecoder>

#include <httplib.h>

#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <thread>

namespace
{

// Also in a proxy's absolute form, so the server can stand in as the HTTP proxy a client uses.
constexpr const char* kStatusPage = R"((?:http://[^/]+)?/webmail2/library/getMailInfo\.asp)";
constexpr const char* kLaunchPage = R"((?:http://[^/]+)?/webmail2/launchapp\.asp)";
// These two become an account only when --demo is given. main adds them as a start account, so the
// demo mailbox outlives a control reset.
constexpr const char* kDemoEmail = "demo@ostrel.test";
constexpr const char* kDemoPassword = "demo";
constexpr int kDemoMailSeconds = 30;

using Fields = std::multimap<std::string, std::string>;

// Value of one hex digit in either case, or -1 for any other character. Test for -1 before using
// the result, because it would spoil a byte built from two digits.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Form decoding to raw bytes: "+" is a blank, "%XX" a byte; a stray "%" stays as it is.
std::string formDecode(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // The length test comes before the two digit tests, so a "%" too close to the end is never
        // read past: "a%2" stays "a%2", while "a%20b" becomes "a b".
        if (c == '+') {
            out += ' ';
        } else if (c == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
                   hexValue(text[i + 2]) >= 0) {
            // "%E9" gives 14 * 16 + 9 = 233, a single raw byte. No character set is applied here;
            // the page handlers do that afterwards with fromWindows1252.
            out += char(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

// Splits on "&" and then on the first "=" before decoding, so an encoded "%26" or "%3D" stays part
// of its value. "a=1&&b&c=x=y" yields a="1", b="" and c="x=y"; empty pieces are skipped.
Fields parseForm(const std::string& text)
{
    Fields fields;
    size_t start = 0;
    // The last piece sets start to size + 1, which ends the loop. A text ending in "&" comes round
    // once more with start equal to size, where substr is still valid and gives an empty piece.
    while (start <= text.size()) {
        size_t end = text.find('&', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string pair = text.substr(start, end - start);
        if (!pair.empty()) {
            const size_t eq = pair.find('=');
            if (eq == std::string::npos)
                fields.emplace(formDecode(pair), std::string());
            else
                fields.emplace(formDecode(pair.substr(0, eq)), formDecode(pair.substr(eq + 1)));
        }
        start = end + 1;
    }
    return fields;
}

// Takes the query still encoded, so that parseForm decodes it exactly once. A target without "?"
// gives an empty text, which parseForm turns into no fields.
std::string queryOf(const std::string& target)
{
    const size_t q = target.find('?');
    return q == std::string::npos ? std::string() : target.substr(q + 1);
}

// The service's pages take Windows-1252 bytes; the state keeps UTF-8.
std::string fromWindows1252(const std::string& bytes)
{
    // Qt may lack this codec, depending on how it was built. Latin-1 then stands in, which differs
    // from Windows-1252 only for bytes 0x80 to 0x9F.
    QStringDecoder decoder("windows-1252");
    const QByteArray raw = QByteArray::fromStdString(bytes);
    const QString text = decoder.isValid() ? QString(decoder(raw)) : QString::fromLatin1(raw);
    return text.toStdString();
}

// Keeps a missing field apart from one given empty: "count=" returns an empty text, no "count"
// returns nullopt. Names are matched with case, "EMAIL" on the pages and "email" in the control
// API.
std::optional<std::string> field(const Fields& fields, const char* name)
{
    auto it = fields.find(name);
    if (it == fields.end())
        return std::nullopt;
    return it->second;
}

// Control parameters come in the query, in a form body, or both.
Fields controlFields(const httplib::Request& req)
{
    // Control texts do not pass through fromWindows1252 as the page parameters do, so their
    // decoded bytes go into the state as they are and have to be UTF-8 already.
    Fields fields = parseForm(queryOf(req.target));
    // A prefix test, so a type followed by "; charset=..." still counts as a form. A body of
    // another type is ignored and only the query is used.
    if (req.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) == 0) {
        for (auto& entry : parseForm(req.body))
            fields.insert(entry);
    }
    return fields;
}

// The request's socket, found by its two ends: httplib does not hand it to a handler. -1 when
// it is gone.
int requestSocket(const httplib::Request& req)
{
    int found = -1;
    DIR* dir = opendir("/proc/self/fd");
    if (!dir)
        return found;
    while (dirent* entry = readdir(dir)) {
        // The entries "." and ".." convert to 0 and are skipped below together with the standard
        // streams.
        const int fd = std::atoi(entry->d_name);
        if (fd <= 2)
            continue;
        sockaddr_in peer{};
        sockaddr_in local{};
        socklen_t peerLength = sizeof peer;
        socklen_t localLength = sizeof local;
        // Both calls fail for descriptors that are not sockets, such as the one opendir holds, and
        // getpeername fails for the listening sockets too. What remains is connected sockets,
        // narrowed to IPv4.
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0 ||
            getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLength) != 0 ||
            peer.sin_family != AF_INET)
            continue;
        // The kernel reports ports in network byte order, the request in host order. Both ends are
        // compared because connections to one listener share the local port and differ in the
        // remote one.
        if (ntohs(peer.sin_port) == req.remote_port && ntohs(local.sin_port) == req.local_port) {
            found = fd;
            break;
        }
    }
    closedir(dir);
    return found;
}

// Shuts the request's socket, so the client sees the connection close with no more bytes;
// httplib's own answer then goes nowhere.
void dropConnection(const httplib::Request& req)
{
    const int fd = requestSocket(req);
    if (fd < 0)
        return;
    // Lingering on with a time of zero makes the later close discard unsent bytes and reset the
    // connection instead of waiting for them to be delivered.
    linger hardClose{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &hardClose, sizeof hardClose);
    // The descriptor is shut down but not closed, since httplib still owns it. Closing it here
    // would let its number be reused while httplib goes on using it.
    shutdown(fd, SHUT_RDWR);
}

// Writes bytes straight to the request's socket, `pauseMs` between bytes when above zero, and
// so answers in ways httplib would not. False once the client has gone.
bool sendRaw(int fd, const std::string& bytes, int pauseMs = 0)
{
    // MSG_NOSIGNAL turns a write to a closed connection into an error; without it SIGPIPE would
    // end the whole server. A partial send counts as failure, and so does an fd of -1 from
    // requestSocket.
    if (pauseMs <= 0)
        return send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size());
    // The pause follows each byte, the last one too, so 200 bytes at 10 ms take about two seconds
    // and hold this handler's thread for that long.
    for (const char byte : bytes) {
        if (send(fd, &byte, 1, MSG_NOSIGNAL) != 1)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    }
    return true;
}

// Head for answers written by sendRaw. The length is that of the full body in bytes, which lets
// the Reset fault promise more than it sends.
std::string httpHead(size_t length)
{
    return "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: " +
           std::to_string(length) + "\r\nConnection: close\r\n\r\n";
}

// The hostile answer shapes, by number: deep nesting, an entity bomb, an attribute flood, each
// too large for a status answer; then the same cut to fit under 64 KiB.
std::string hostileAnswer(int shape)
{
    auto repeated = [](const std::string& part, int times) {
        std::string out;
        for (int i = 0; i < times; ++i)
            out += part;
        return out;
    };
    // Numbers the attributes a0, a1 and so on, because a repeated name would make the element
    // ill-formed and a parser would stop at the duplicate instead of taking in the whole flood.
    auto attributes = [](int count) {
        std::string out = "<m";
        for (int i = 0; i < count; ++i)
            out += " a" + std::to_string(i) + "=\"\"";
        return out + "/>";
    };
    // One entity of 4000 characters, referenced many times: each three-byte "&e;" grows to 4000
    // characters in a parser that expands it.
    auto entities = [&](int references) {
        return "<!DOCTYPE m [<!ENTITY e \"" + std::string(4000, 'x') + "\">]><m>" +
               repeated("&e;", references) + "</m>";
    };
    switch (shape) {
    case 1:
        // 149000 levels at 3 + 4 bytes each make 1,043,000 bytes, all correctly closed.
        return repeated("<a>", 149000) + repeated("</a>", 149000);
    case 2:
        // About 1 MB on the wire; expanded, 349000 * 4000 is nearly 1.4 billion characters.
        return entities(349000);
    case 3:
        return attributes(100000);
    case 4:
        // 9000 * 7 = 63,000 bytes, below the 65,536 of 64 KiB. Raising the count past 9362 would
        // break that limit.
        return repeated("<a>", 9000) + repeated("</a>", 9000);
    case 5:
        // 20000 references take 60,000 bytes and the rest 4,036, so 64,036 in all. Expanded they
        // still come to 80 million characters.
        return entities(20000);
    default:
        // 61,894 bytes with names up to a6999. This branch also answers for any number other than
        // 1 to 5, so an unknown shape still gets a hostile answer.
        return attributes(7000);
    }
}

// The locale is fixed so that the AM/PM text does not follow the machine's settings. Five past
// three in the afternoon of 4 March 2024 reads "3/4/2024 3:05:00 PM".
std::string usDate(const QDateTime& when)
{
    return QLocale(QLocale::English, QLocale::UnitedStates)
        .toString(when, QStringLiteral("M/d/yyyy h:mm:ss AP"))
        .toStdString();
}

// Records the request, then lets the current fault decide. None, Delay, Hold and the last hop of
// Redirect break out of the switch to the normal answer at the end; the other faults answer or cut
// the connection themselves and return.
void serveStatus(MailboxState& state, const httplib::Request& req, httplib::Response& res)
{
    state.recordRequest(req.target);
    int amount = 0;
    // Kind and amount are read once, together. A fault set while this request sleeps or is held
    // affects later requests, not this one.
    const MailboxState::Fault fault = state.fault(&amount);

    const Fields query = parseForm(queryOf(req.target));
    const std::string email = fromWindows1252(field(query, "EMAIL").value_or(""));
    const std::string password = fromWindows1252(field(query, "PWD").value_or(""));
    const bool validating = field(query, "VALIDATE").value_or("") == "1";

    switch (fault) {
    case MailboxState::Fault::None:
        break;
    case MailboxState::Fault::Delay:
        std::this_thread::sleep_for(std::chrono::seconds(amount));
        break;
    case MailboxState::Fault::Hold:
        // The normal answer is built after the wait, so mail set during the hold already shows in
        // it.
        state.waitWhileHeld(amount);
        break;
    case MailboxState::Fault::Drop:
        dropConnection(req);
        return;
    case MailboxState::Fault::NotFound:
        res.status = 404;
        res.set_content("<html><body><h1>404 Not Found</h1></body></html>\n", "text/html");
        return;
    case MailboxState::Fault::ServerError:
        res.status = 500;
        res.set_content("<html><body><h1>500 Internal Server Error</h1></body></html>\n",
                        "text/html");
        return;
    case MailboxState::Fault::Malformed:
        // The closing tag "</acount>" does not match "<account>", and that mismatch is the fault.
        // Correcting the spelling would make the answer well-formed.
        res.set_content("<?xml version=\"1.0\"?>\n<mailinfo>\n  <account>\n"
                        "    <iMailCount>1</iMailCount>\n  </acount>\n</mailinfo>\n",
                        "text/xml");
        return;
    case MailboxState::Fault::Redirect: {
        // Each hop adds "&hop=N" to the address; the last one is answered as usual.
        const int hop = std::atoi(field(query, "hop").value_or("0").c_str());
        // With hops=2 the first request has no hop and counts as 0, so it is sent to "&hop=1",
        // that one to "&hop=2", and there 2 < 2 fails and the answer follows. Each hop is recorded
        // as a request of its own.
        if (hop < amount) {
            // Cutting off the old "&hop=" keeps the address from growing with every redirect. On
            // the first request find returns npos and the whole target is kept.
            const std::string base = req.target.substr(0, req.target.find("&hop="));
            res.set_redirect(base + "&hop=" + std::to_string(hop + 1), 302);
            return;
        }
        break;
    }
    case MailboxState::Fault::SlowHeaders:
    case MailboxState::Fault::SlowBody: {
        const std::string body = state.statusAnswer(email, password, validating);
        const int fd = requestSocket(req);
        const bool slowHead = fault == MailboxState::Fault::SlowHeaders;
        // One part is sent at `amount` milliseconds per byte and the other at once. The body is
        // skipped when the client left during the head.
        if (sendRaw(fd, httpHead(body.size()), slowHead ? amount : 0))
            sendRaw(fd, body, slowHead ? 0 : amount);
        dropConnection(req);
        return;
    }
    case MailboxState::Fault::Endless: {
        // A well-formed start, then text that never ends, slowly enough to stay under any size
        // cap: only a time limit ends it.
        const int fd = requestSocket(req);
        if (sendRaw(fd, "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\n\r\n<mailinfo><!-- ")) {
            do
                std::this_thread::sleep_for(std::chrono::milliseconds(amount));
            while (sendRaw(fd, "x"));
        }
        dropConnection(req);
        return;
    }
    case MailboxState::Fault::Garbage: {
        std::string bytes;
        // A fixed formula, so each run sends the same bytes. 7919 is odd, so the low byte passes
        // through all 256 values before it repeats; the first two are 13 and 252.
        for (int i = 0; i < 4096; ++i)
            bytes += char((i * 7919 + 13) & 0xff);
        sendRaw(requestSocket(req), bytes);
        dropConnection(req);
        return;
    }
    case MailboxState::Fault::Http09:
        // No status line and no headers: the body alone, as HTTP/0.9 answered.
        sendRaw(requestSocket(req), state.statusAnswer(email, password, validating));
        dropConnection(req);
        return;
    case MailboxState::Fault::HugeHeader:
        // A single header line with a 1 MiB value. The head is properly ended, so only its size is
        // out of the ordinary.
        sendRaw(requestSocket(req), "HTTP/1.1 200 OK\r\nX-Filler: " +
                                        std::string(size_t(1024) * 1024, 'h') + "\r\n\r\n");
        dropConnection(req);
        return;
    case MailboxState::Fault::Reset: {
        // Half the answer, then the connection torn down with a reset.
        const std::string body = state.statusAnswer(email, password, validating);
        const int fd = requestSocket(req);
        sendRaw(fd, httpHead(body.size()) + body.substr(0, body.size() / 2));
        // Gives the first half time to reach the client, since a reset can discard data still
        // under way.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        sockaddr unspecified{};
        unspecified.sa_family = AF_UNSPEC;
        // Connecting a TCP socket to AF_UNSPEC dissolves its connection on Linux, and the peer
        // receives a reset at once instead of an orderly close.
        [[maybe_unused]] const int reset = connect(fd, &unspecified, sizeof unspecified);
        // After a successful disconnect the socket has no peer, so requestSocket no longer finds
        // it and this does nothing. It matters only when the connect failed.
        dropConnection(req);
        return;
    }
    case MailboxState::Fault::RedirectFile:
        // The path only goes into the Location header; the server does not open the file.
        res.set_redirect("file:///etc/passwd", 302);
        return;
    case MailboxState::Fault::RedirectFtp:
        res.set_redirect("ftp://127.0.0.1/getMailInfo.asp", 302);
        return;
    case MailboxState::Fault::RedirectHost:
        // Another host: a name that resolves nowhere, so following it cannot reach anyone.
        res.set_redirect("http://ostrel-redirect.invalid" + req.target, 302);
        return;
    case MailboxState::Fault::RedirectPlain:
        // The same host and port in plain http: from the secure listener, a downgrade.
        res.set_redirect("http://" + req.get_header_value("Host") + req.target, 302);
        return;
    case MailboxState::Fault::Hostile:
        res.set_content(hostileAnswer(amount), "text/xml");
        return;
    case MailboxState::Fault::Oversize: {
        // Well-formed, and sent in chunks with no length given, so only the count of bytes
        // received can make a client refuse it.
        res.set_chunked_content_provider("text/xml", [](size_t offset, httplib::DataSink& sink) {
            constexpr size_t kPadding = size_t(2) * 1024 * 1024;
            if (offset == 0) {
                const std::string head = "<?xml version=\"1.0\"?>\n<mailinfo><!-- ";
                return sink.write(head.data(), head.size());
            }
            if (offset < kPadding) {
                const std::string chunk(size_t(64) * 1024, 'x');
                return sink.write(chunk.data(), chunk.size());
            }
            const std::string tail = " --></mailinfo>\n";
            sink.write(tail.data(), tail.size());
            // Ends the chunked answer. Without it httplib would keep calling the provider, which
            // would send the tail again and again.
            sink.done();
            return true;
        });
        return;
    }
    }
    res.set_content(state.statusAnswer(email, password, validating), "text/xml; charset=utf-8");
}

// The inbox page a client opens. It is recorded like a status request, but the fault setting has
// no effect on it.
void serveLaunch(MailboxState& state, const httplib::Request& req, httplib::Response& res)
{
    state.recordRequest(req.target);
    const Fields query = parseForm(queryOf(req.target));
    // Converted first and escaped second, because the address comes from the request and is placed
    // inside HTML.
    const std::string email = escapeMarkup(fromWindows1252(field(query, "EMAIL").value_or("")));
    res.set_content("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Ostrel Inbox"
                    "</title></head>\n<body><h1>Ostrel Inbox</h1>\n<p>This is the inbox of " +
                        email + ".</p></body></html>\n",
                    "text/html; charset=utf-8");
}

void badRequest(httplib::Response& res, const std::string& why)
{
    res.status = 400;
    res.set_content(why + "\n", "text/plain");
}

// Registers the control API on one server; main calls it for the plain and the TLS server alike.
// The handlers keep a reference to the state, which therefore has to outlive both servers.
void setupControl(httplib::Server& server, MailboxState& state)
{
    server.Post("/control/account", [&](const httplib::Request& req, httplib::Response& res) {
        const Fields f = controlFields(req);
        const auto email = field(f, "email");
        if (!email)
            return badRequest(res, "email missing");
        state.setAccount(*email, field(f, "password").value_or(""));
        res.set_content("ok\n", "text/plain");
    });
    server.Post("/control/mail", [&](const httplib::Request& req, httplib::Response& res) {
        const Fields f = controlFields(req);
        const auto email = field(f, "email");
        if (!email)
            return badRequest(res, "email missing");
        // A count or date not given is passed on as an absent optional, so a call with only
        // "count" does not mean "leave the date alone" at this point.
        if (!state.setMail(*email, field(f, "count"), field(f, "date")))
            return badRequest(res, "no such account");
        res.set_content("ok\n", "text/plain");
    });
    server.Post("/control/push", [&](const httplib::Request& req, httplib::Response& res) {
        const Fields f = controlFields(req);
        // The whole form becomes the pushed settings, with no name reserved. Copying into a map
        // leaves one value per name.
        state.setPushed(std::map<std::string, std::string>(f.begin(), f.end()));
        res.set_content("ok\n", "text/plain");
    });
    server.Post("/control/fault", [&](const httplib::Request& req, httplib::Response& res) {
        static const std::map<std::string, MailboxState::Fault> kinds = {
            {"none", MailboxState::Fault::None},
            {"delay", MailboxState::Fault::Delay},
            {"hold", MailboxState::Fault::Hold},
            {"drop", MailboxState::Fault::Drop},
            {"404", MailboxState::Fault::NotFound},
            {"500", MailboxState::Fault::ServerError},
            {"malformed", MailboxState::Fault::Malformed},
            {"oversize", MailboxState::Fault::Oversize},
            {"redirect", MailboxState::Fault::Redirect},
            {"slowheaders", MailboxState::Fault::SlowHeaders},
            {"slowbody", MailboxState::Fault::SlowBody},
            {"endless", MailboxState::Fault::Endless},
            {"garbage", MailboxState::Fault::Garbage},
            {"http09", MailboxState::Fault::Http09},
            {"hugeheader", MailboxState::Fault::HugeHeader},
            {"reset", MailboxState::Fault::Reset},
            {"redirect-file", MailboxState::Fault::RedirectFile},
            {"redirect-ftp", MailboxState::Fault::RedirectFtp},
            {"redirect-host", MailboxState::Fault::RedirectHost},
            {"redirect-http", MailboxState::Fault::RedirectPlain},
            {"hostile", MailboxState::Fault::Hostile},
        };
        using Fault = MailboxState::Fault;
        const Fields f = controlFields(req);
        // A missing kind is looked up as an empty text, which is not in the table, and so gets the
        // same error as an unknown one.
        auto kind = kinds.find(field(f, "kind").value_or(""));
        if (kind == kinds.end())
            return badRequest(res, "unknown kind; see README.md");
        int amount = 0;
        // Each kind reads its amount from its own parameter with its own default. Kinds that use
        // no amount, such as "404", fall to the last branch and store 5 without effect. stoi
        // throws on text that is no number or is out of range.
        try {
            const Fault k = kind->second;
            if (k == Fault::Redirect)
                amount = std::stoi(field(f, "hops").value_or("1"));
            else if (k == Fault::SlowHeaders || k == Fault::SlowBody || k == Fault::Endless)
                amount = std::stoi(field(f, "ms").value_or("1000"));
            else if (k == Fault::Hostile)
                amount = std::stoi(field(f, "shape").value_or("1"));
            else if (k == Fault::Hold)
                amount = std::stoi(field(f, "seconds").value_or("60"));
            else
                amount = std::stoi(field(f, "seconds").value_or("5"));
        } catch (...) {
            return badRequest(res, "seconds, hops, ms and shape are whole numbers");
        }
        // Reached only after kind and amount have both been accepted, so a refused call leaves the
        // current fault in force.
        state.setFault(kind->second, amount);
        res.set_content("ok\n", "text/plain");
    });
    server.Post("/control/answer", [&](const httplib::Request& req, httplib::Response& res) {
        const Fields f = controlFields(req);
        const auto body = field(f, "body");
        // Only a missing body is refused; "body=" is accepted and sets an empty answer.
        if (!body)
            return badRequest(res, "body missing");
        state.setAnswer(*body);
        res.set_content("ok\n", "text/plain");
    });
    server.Post("/control/reset", [&](const httplib::Request&, httplib::Response& res) {
        state.reset();
        res.set_content("ok\n", "text/plain");
    });
    server.Get("/control/requests", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(state.requests(), "text/plain; charset=utf-8");
    });
}

// Returns the exit code for a wrong command line, 2, to tell it from 1 for a port or certificate
// that cannot be used.
int usage(const char* program)
{
    std::fprintf(stderr,
                 "usage: %s [--port N] [--account EMAIL:PASSWORD]... [--demo]\n"
                 "       [--tls-cert FILE --tls-key FILE [--tls-port N]]\n",
                 program);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    MailboxState state;
    // Zero asks the system for any free port; bind replaces it with the real one.
    int port = 0;
    int tlsPort = 0;
    std::string tlsCert;
    std::string tlsKey;
    bool demo = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Options that take a value also check that one follows. As the last word, "--port" fails
        // this test, matches nothing else and ends in the usage text.
        if (arg == "--port" && i + 1 < argc) {
            port = std::atoi(argv[++i]);
        } else if (arg == "--account" && i + 1 < argc) {
            const std::string account = argv[++i];
            // Split at the first colon, so a password may contain more of them: "a@b:x:y" gives
            // the password "x:y".
            const size_t colon = account.find(':');
            if (colon == std::string::npos)
                return usage(argv[0]);
            state.addStartAccount(account.substr(0, colon), account.substr(colon + 1));
        } else if (arg == "--tls-port" && i + 1 < argc) {
            tlsPort = std::atoi(argv[++i]);
        } else if (arg == "--tls-cert" && i + 1 < argc) {
            tlsCert = argv[++i];
        } else if (arg == "--tls-key" && i + 1 < argc) {
            tlsKey = argv[++i];
        } else if (arg == "--demo") {
            demo = true;
        } else {
            return usage(argv[0]);
        }
    }

    // Certificate and key go together: both or neither.
    if (tlsCert.empty() != tlsKey.empty())
        return usage(argv[0]);

    // The same pages and the same state in plain and, when given a certificate, over TLS.
    auto setup = [&state](httplib::Server& server) {
        server.Get(kStatusPage, [&](const httplib::Request& req, httplib::Response& res) {
            serveStatus(state, req, res);
        });
        server.Get(kLaunchPage, [&](const httplib::Request& req, httplib::Response& res) {
            serveLaunch(state, req, res);
        });
        setupControl(server, state);
    };
    const char* host = "127.0.0.1";
    // Binds without serving yet and writes the chosen port back through the pointer, for the lines
    // printed at the end.
    auto bind = [host](httplib::Server& server, int* boundPort) {
        if (*boundPort == 0) {
            *boundPort = server.bind_to_any_port(host);
            if (*boundPort > 0)
                return true;
        } else if (server.bind_to_port(host, *boundPort)) {
            return true;
        }
        std::fprintf(stderr, "cannot bind to %s:%d\n", host, *boundPort);
        return false;
    };

    httplib::Server server;
    setup(server);
    if (!bind(server, &port))
        return 1;
    std::unique_ptr<httplib::SSLServer> tlsServer;
    if (!tlsCert.empty()) {
        tlsServer = std::make_unique<httplib::SSLServer>(tlsCert.c_str(), tlsKey.c_str());
        // Checked before the TLS port is bound, so an unusable certificate or key stops the
        // program instead of failing at each connection.
        if (!tlsServer->is_valid()) {
            std::fprintf(stderr, "cannot use the certificate %s with the key %s\n", tlsCert.c_str(),
                         tlsKey.c_str());
            return 1;
        }
        setup(*tlsServer);
        if (!bind(*tlsServer, &tlsPort))
            return 1;
    }

    if (demo) {
        state.addStartAccount(kDemoEmail, kDemoPassword);
        state.addOneMail(kDemoEmail, usDate(QDateTime::currentDateTime()));
        // Runs until the process ends. It uses the state by reference, which holds because main
        // stays in listen_after_bind while the server runs.
        std::thread([&state] {
            for (;;) {
                std::this_thread::sleep_for(std::chrono::seconds(kDemoMailSeconds));
                state.addOneMail(kDemoEmail, usDate(QDateTime::currentDateTime()));
            }
        }).detach();
    }

    // Printed only once every requested port is bound, so a script can read the actual port from
    // this line, also when it was left to the system.
    std::printf("ostrel-devserver listening on %s:%d\n", host, port);
    if (tlsServer) {
        std::printf("ostrel-devserver listening for TLS on %s:%d\n", host, tlsPort);
        // listen_after_bind blocks, so the TLS server needs a thread of its own while the plain
        // one occupies main.
        std::thread([&tlsServer] { tlsServer->listen_after_bind(); }).detach();
    }
    // Output to a pipe is buffered, and the next call does not return while the server runs;
    // without the flush a waiting script would not see the port.
    std::fflush(stdout);
    return server.listen_after_bind() ? 0 : 1;
}
