#include "core/status/PlainHttpGetter.h"

#include "core/status/HttpAnswerReader.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace
{

using Clock = std::chrono::steady_clock;
using Outcome = HttpGetter::Result::Outcome;

const QString kUnreachable = QStringLiteral("Unable to connect to server");
const QString kBrokeOff = QStringLiteral("The connection to the server broke off");
const QString kUnsupportedRedirect =
    QStringLiteral("The server redirected to an unsupported address");

// Where a request goes, from an http:// URL.
struct Address {
    QByteArray host; // without the brackets of an IPv6 literal
    // Decimal text, as getaddrinfo() takes it; parseUrl() fills in its default when the URL names
    // none.
    QByteArray port;
    QByteArray authority; // host[:port] as written: the Host header and a proxy's target
    QByteArray userInfo;  // user:password before the "@", percent-encoded
    // Starts with "/" and never holds a fragment.
    QByteArray target;    // the path and query, bytes as given
};

enum class Parse { Ok, Malformed, OtherScheme };

// The scheme of an absolute URL ("http" of "http://..."), or empty for a relative one.
QByteArray schemeOf(const QByteArray& url)
{
    // Stops at the first character a scheme cannot hold, so "/a:b" is relative. Digits and "+-."
    // count only after the first letter.
    for (qsizetype i = 0; i < url.size(); ++i) {
        const char c = url[i];
        if (c == ':')
            return i > 0 ? url.left(i).toLower() : QByteArray();
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool other = i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.');
        if (!letter && !other)
            return {};
    }
    return {};
}

// Cuts the URL piece by piece: scheme, fragment, path and query, user info, then port. Text
// without a scheme is read as starting with the host. On failure *address may be partly filled, so
// use it only after Ok.
Parse parseUrl(const QByteArray& url, const char* defaultPort, Address* address)
{
    // Nothing that would end the request line or a header early.
    for (const char c : url)
        if (static_cast<unsigned char>(c) <= ' ' || c == '\x7f')
            return Parse::Malformed;
    QByteArray rest = url;
    if (const QByteArray scheme = schemeOf(url); !scheme.isEmpty()) {
        if (scheme != "http")
            return Parse::OtherScheme;
        if (!url.mid(4).startsWith("://"))
            return Parse::Malformed;
        rest = url.mid(7);
    }
    if (const qsizetype hash = rest.indexOf('#'); hash >= 0)
        rest.truncate(hash); // a fragment never goes to the server
    // The authority ends at whichever of "/" and "?" comes first: "host?a=1" splits into "host"
    // and "?a=1", and the target then becomes "/?a=1".
    qsizetype pathAt = rest.size();
    for (const char c : {'/', '?'}) {
        const qsizetype at = rest.indexOf(c);
        if (at >= 0 && at < pathAt)
            pathAt = at;
    }
    QByteArray authority = rest.left(pathAt);
    address->target = rest.mid(pathAt);
    if (!address->target.startsWith('/'))
        address->target.prepend('/');
    // Splits at the last "@", so a password that holds an unescaped "@" stays whole.
    if (const qsizetype at = authority.lastIndexOf('@'); at >= 0) {
        address->userInfo = authority.left(at);
        authority = authority.mid(at + 1);
    }
    // Set after the user info is cut off, so that part goes neither into the Host header nor into
    // the URL named to a proxy.
    address->authority = authority;
    QByteArray port;
    // An IPv6 literal has colons of its own, so only what follows the "]" can be a port:
    // "[::1]:8080" gives host "::1" and port "8080".
    if (authority.startsWith('[')) {
        const qsizetype close = authority.indexOf(']');
        if (close < 0)
            return Parse::Malformed;
        address->host = authority.mid(1, close - 1);
        const QByteArray after = authority.mid(close + 1);
        if (!after.isEmpty() && !after.startsWith(':'))
            return Parse::Malformed;
        port = after.mid(1);
    } else {
        const qsizetype colon = authority.indexOf(':');
        address->host = colon >= 0 ? authority.left(colon) : authority;
        if (colon >= 0) {
            port = authority.mid(colon + 1);
            if (port.isEmpty())
                return Parse::Malformed;
        }
    }
    address->port = port.isEmpty() ? QByteArray(defaultPort) : port;
    bool ok = false;
    const int number = address->port.toInt(&ok);
    // toInt() accepts a leading "+", which is no valid port text, hence the extra test; a negative
    // number fails the range.
    if (!ok || number < 1 || number > 65535 || address->port.startsWith('+'))
        return Parse::Malformed;
    return address->host.isEmpty() ? Parse::Malformed : Parse::Ok;
}

// The address bytes of an IP literal; empty for a name.
QByteArray ipBytes(const QByteArray& text)
{
    // The length of the result tells the family, 4 bytes or 16, and sameNetwork() relies on that.
    unsigned char bytes[16];
    if (inet_pton(AF_INET, text.constData(), bytes) == 1)
        return QByteArray(reinterpret_cast<const char*>(bytes), 4);
    if (inet_pton(AF_INET6, text.constData(), bytes) == 1)
        return QByteArray(reinterpret_cast<const char*>(bytes), 16);
    return {};
}

bool sameNetwork(const QByteArray& address, const QByteArray& network, int bits)
{
    if (address.size() != network.size() || bits < 0 || bits > address.size() * 8)
        return false;
    for (int i = 0; i < bits; ++i) {
        // Bits count from the highest of each byte: i = 9 gives 0x80 >> 1 = 0x40, tested on byte
        // 1.
        const int mask = 0x80 >> (i % 8);
        if ((address[i / 8] & mask) != (network[i / 8] & mask))
            return false;
    }
    return true;
}

// no_proxy (or NO_PROXY) as curl reads it: "*" for every host; names, which take the host and
// every host within their domain, with or without a leading dot; IP addresses, alone or as
// networks (10.0.0.0/8). Ports in the list are ignored. An IP literal host matches only IP
// entries, a name only name entries.
bool bypassesProxy(const QByteArray& host)
{
    QByteArray list = qgetenv("no_proxy");
    if (list.isEmpty())
        list = qgetenv("NO_PROXY");
    QByteArray name = host.toLower();
    // A trailing dot only marks a name as fully qualified; left in place, "host." would not match
    // the entry "host".
    while (name.endsWith('.'))
        name.chop(1);
    const QByteArray ip = ipBytes(name);
    for (QByteArray entry : list.replace(' ', ',').replace('\t', ',').split(',')) {
        entry = entry.trimmed().toLower();
        if (entry == "*")
            return true;
        // Brackets enclose an IPv6 entry, and a port after them is dropped. Without brackets an
        // IPv6 address has at least two colons, so a single colon can only introduce a port.
        if (entry.startsWith('[')) {
            const qsizetype close = entry.indexOf(']');
            entry = entry.mid(1, close < 0 ? -1 : close - 1);
        } else if (entry.count(':') == 1) {
            entry.truncate(entry.indexOf(':')); // a port
        }
        if (!ip.isEmpty()) {
            // Without a "/" the whole address has to match: 32 bits or 128. An entry whose prefix
            // length is not a number is skipped.
            int bits = int(ip.size()) * 8;
            if (const qsizetype slash = entry.indexOf('/'); slash >= 0) {
                bool ok = false;
                bits = entry.mid(slash + 1).toInt(&ok);
                if (!ok)
                    continue;
                entry.truncate(slash);
            }
            if (sameNetwork(ip, ipBytes(entry), bits))
                return true;
            continue;
        }
        while (entry.startsWith('.'))
            entry.remove(0, 1);
        while (entry.endsWith('.'))
            entry.chop(1);
        if (!entry.isEmpty() && (name == entry || name.endsWith('.' + entry)))
            return true;
    }
    return false;
}

// The proxy for plain HTTP, as curl takes it: http_proxy in lower case only (a CGI program
// sees a request's "Proxy:" header as HTTP_PROXY), then all_proxy or ALL_PROXY.
QByteArray proxyFor(const QByteArray& host)
{
    if (bypassesProxy(host))
        return {};
    for (const char* name : {"http_proxy", "all_proxy", "ALL_PROXY"}) {
        QByteArray value = qgetenv(name).trimmed();
        // A variable that is empty or blank counts as unset, so the next one is tried.
        if (!value.isEmpty())
            return value;
    }
    return {};
}

struct Failure {
    Outcome outcome;
    QString reason;
};

// A name lookup that may outlive the wait for it: the thread and the waiter share this.
struct PendingLookup {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    // Set by the waiter when it gives up; from then on the thread has to free its own result.
    bool abandoned = false;
    // Owned here until lookUp() takes it out; the mutex guards it and both flags.
    addrinfo* found = nullptr;
};

using AddressList = std::unique_ptr<addrinfo, void (*)(addrinfo*)>;

// getaddrinfo() bounded by the deadline. A name server that does not answer keeps its thread
// until the system gives up, but not the check. Empty on failure; timedOut tells why.
AddressList lookUp(const Address& to, const PlainHttpGetter::NameLookup& lookup,
                   Clock::time_point deadline, bool* timedOut)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // AI_NUMERICHOST makes the call fail for a name instead of asking a name server, so this first
    // try does not block.
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    // An IP literal needs no name server.
    if (::getaddrinfo(to.host.constData(), to.port.constData(), &hints, &found) == 0)
        return AddressList(found, ::freeaddrinfo);

    // AI_ADDRCONFIG leaves out address families the machine has no address for. The numeric try
    // above runs without it, so a literal is accepted either way.
    hints.ai_flags = AI_ADDRCONFIG | AI_NUMERICSERV;
    auto pending = std::make_shared<PendingLookup>();
    try {
        // Captures copies and the shared state, never references to the caller's locals, because
        // the thread may still run after lookUp() has returned.
        std::thread([pending, lookup, hints, host = to.host, port = to.port] {
            addrinfo* result = nullptr;
            const int error =
                lookup ? lookup(host.constData(), port.constData(), &hints, &result)
                       : ::getaddrinfo(host.constData(), port.constData(), &hints, &result);
            if (error != 0)
                result = nullptr;
            const std::lock_guard lock(pending->mutex);
            // Under the lock just one side ends up with the list: either the waiter has given up
            // and the thread frees it, or it is left for the waiter to take. Without the lock a
            // result arriving as the wait ends could leak.
            if (pending->abandoned) {
                if (result)
                    ::freeaddrinfo(result);
            } else {
                pending->found = result;
            }
            pending->done = true;
            pending->finished.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        // No thread could be started. The list is empty and *timedOut untouched, so get() reports
        // Unreachable.
        return AddressList(nullptr, ::freeaddrinfo);
    }
    std::unique_lock lock(pending->mutex);
    if (!pending->finished.wait_until(lock, deadline, [&] { return pending->done; })) {
        pending->abandoned = true;
        *timedOut = true;
        return AddressList(nullptr, ::freeaddrinfo);
    }
    // Moves the list out, which leaves AddressList its only owner.
    return AddressList(std::exchange(pending->found, nullptr), ::freeaddrinfo);
}

// Waits for the socket to be ready; false when the deadline passed first.
bool waitFor(int fd, short events, Clock::time_point deadline)
{
    for (;;) {
        // Rounds up: with 0.4 ms left, cutting to 0 would report the deadline as passed too early.
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        pollfd watch{fd, events, 0};
        // One wait is capped at a minute, which keeps the cast to int in range. When it ends with
        // nothing ready, or a signal interrupts it, the loop works out the time left again.
        const int ready = ::poll(&watch, 1, int(std::min<long long>(left, 60000)));
        if (ready > 0)
            return true;
        if (ready < 0 && errno != EINTR)
            return true; // the next call on the socket tells what went wrong
    }
}

// Owns one socket and closes it when destroyed; copying is deleted because two owners would close
// the same descriptor. open() must have succeeded before send() or receive() is called.
class Connection
{
public:
    Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    // Each address in turn until one takes the connection; false when none did.
    bool open(const addrinfo* addresses, Clock::time_point deadline, bool* timedOut)
    {
        for (const addrinfo* a = addresses; a; a = a->ai_next) {
            // SOCK_NONBLOCK is what lets the deadlines hold: calls on the socket return at once
            // and waitFor() does the waiting. SOCK_CLOEXEC keeps the descriptor out of programs
            // this process executes.
            const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                                    a->ai_protocol);
            if (fd < 0)
                continue;
            int error = ::connect(fd, a->ai_addr, a->ai_addrlen) == 0 ? 0 : errno;
            if (error == EINPROGRESS) {
                // The deadline is shared by all addresses, so once it has passed there is no point
                // in trying the next one.
                if (!waitFor(fd, POLLOUT, deadline)) {
                    ::close(fd);
                    *timedOut = true;
                    return false;
                }
                // Being writable only means that the attempt is over; SO_ERROR tells how it went,
                // with 0 for a connection.
                socklen_t length = sizeof error;
                ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
            }
            // m_fd takes over the descriptor only on success; a failed one is closed below before
            // the next address is tried.
            if (error == 0) {
                m_fd = fd;
                return true;
            }
            ::close(fd);
        }
        return false;
    }

    // send() may take only part of the bytes, so the loop goes on from `sent`. MSG_NOSIGNAL turns
    // a closed peer into an error return; otherwise SIGPIPE would by default end the process.
    bool send(const QByteArray& bytes, Clock::time_point deadline, bool* timedOut)
    {
        qsizetype sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n =
                ::send(m_fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
            if (n > 0) {
                sent += n;
            } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
                if (!waitFor(m_fd, POLLOUT, deadline)) {
                    *timedOut = true;
                    return false;
                }
            } else {
                return false;
            }
        }
        return true;
    }

    // Closed is an orderly end, which may complete an answer; Broken is a socket error and Late a
    // passed deadline. *got is set only with Bytes.
    enum class Read { Bytes, Closed, Broken, Late };
    Read receive(char* into, size_t size, qsizetype* got, Clock::time_point deadline)
    {
        for (;;) {
            // Reads first and waits only when nothing is there, so bytes already received are
            // returned without a poll().
            const ssize_t n = ::recv(m_fd, into, size, 0);
            if (n > 0) {
                *got = qsizetype(n);
                return Read::Bytes;
            }
            if (n == 0)
                return Read::Closed;
            if (errno == EINTR)
                continue;
            if (errno != EAGAIN)
                return Read::Broken;
            if (!waitFor(m_fd, POLLIN, deadline))
                return Read::Late;
        }
    }

private:
    int m_fd = -1;
};

// Other 3xx codes, 304 among them, are not followed and end as HttpError in get().
bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Where a Location header points, from the address it came from.
QByteArray resolveLocation(const QByteArray& location, const Address& from)
{
    // An absolute address is returned whatever its scheme; parseUrl() refuses anything but http in
    // the next round.
    if (!schemeOf(location).isEmpty())
        return location;
    if (location.startsWith("//"))
        return "http:" + location;
    if (location.startsWith('/'))
        return "http://" + from.authority + location;
    // The query goes first because it may hold a "/" of its own. From "/dir/a?x=1", the location
    // "b" then gives "/dir/b" and "?y=2" gives "/dir/a?y=2".
    const qsizetype query = from.target.indexOf('?');
    QByteArray path = query < 0 ? from.target : from.target.left(query);
    if (location.startsWith('?'))
        return "http://" + from.authority + path + location;
    path.truncate(path.lastIndexOf('/') + 1);
    return "http://" + from.authority + path + location;
}

// Called only for a reader in the Failed state, whose fault is never None; that case just
// completes the switch.
Failure readerFailure(HttpAnswerReader::Fault fault, qint64 maxBytes)
{
    using Fault = HttpAnswerReader::Fault;
    switch (fault) {
    case Fault::NotHttp:
        return {Outcome::Failed, QStringLiteral("The server's answer is not valid HTTP")};
    case Fault::HeadTooLong:
        return {Outcome::Failed,
                QStringLiteral("The server's answer has a header line too long to read")};
    case Fault::BodyTooLarge:
        return {Outcome::TooLarge,
                QStringLiteral("The answer is larger than %1 bytes").arg(maxBytes)};
    case Fault::Empty:
        return {Outcome::Failed,
                QStringLiteral("The server closed the connection without an answer")};
    case Fault::BadChunk:
    case Fault::Truncated:
    case Fault::None:
        break;
    }
    return {Outcome::Failed, kBrokeOff};
}

} // namespace

PlainHttpGetter::PlainHttpGetter() : PlainHttpGetter(Limits{}) {}

PlainHttpGetter::PlainHttpGetter(const Limits& limits, NameLookup lookup)
    : m_limits(limits), m_lookup(std::move(lookup))
{
}

HttpGetter::Result PlainHttpGetter::get(const QByteArray& url)
{
    Result result;
    const auto transferDeadline = Clock::now() + std::chrono::seconds(m_limits.transferSeconds);
    bool connected = false; // once: the time-out then is the transfer's
    // Returns a copy of the shared result, so a status stored before the failure, such as 404,
    // goes out with it.
    auto fail = [&result](const Failure& failure) {
        result.outcome = failure.outcome;
        result.reason = failure.reason;
        result.body.clear();
        return result;
    };
    auto timedOut = [&] {
        return fail({Outcome::TimedOut,
                     QStringLiteral("Connection timed out after %1 s")
                         .arg(connected ? m_limits.transferSeconds : m_limits.connectSeconds)});
    };

    QByteArray current = url;
    for (int redirects = 0;; ++redirects) {
        Address server;
        const Parse parsed = parseUrl(current, "80", &server);
        // The caller's own URL failing to parse counts as Unreachable; in a later round a server
        // has already answered, so the blame goes to its redirect.
        if (parsed != Parse::Ok)
            return fail(redirects > 0 ? Failure{Outcome::Failed, kUnsupportedRedirect}
                                      : Failure{Outcome::Unreachable, kUnreachable});

        // Through a proxy the request line names the whole URL; to the server, its path.
        Address connectTo = server;
        QByteArray requestTarget = server.target;
        QByteArray proxyAuthorization;
        // Chosen anew each round, since a redirect may lead to a host that no_proxy exempts.
        if (const QByteArray proxy = proxyFor(server.host); !proxy.isEmpty()) {
            Address proxyAddress;
            if (parseUrl(proxy, "1080", &proxyAddress) != Parse::Ok)
                return fail({Outcome::Failed,
                             QStringLiteral("The proxy set in the environment is not an HTTP "
                                            "proxy")});
            connectTo = proxyAddress;
            requestTarget = "http://" + server.authority + server.target;
            // Basic credentials are the base64 of the plain "user:password", so the
            // percent-encoding has to be undone first.
            if (!proxyAddress.userInfo.isEmpty())
                proxyAuthorization =
                    "Proxy-Authorization: Basic " +
                    QByteArray::fromPercentEncoding(proxyAddress.userInfo).toBase64() + "\r\n";
        }

        const auto connectDeadline = std::min(
            transferDeadline, Clock::now() + std::chrono::seconds(m_limits.connectSeconds));
        bool late = false;
        const AddressList addresses = lookUp(connectTo, m_lookup, connectDeadline, &late);
        // Tested before the list, because a time-out leaves that empty as well.
        if (late)
            return timedOut();
        if (!addresses)
            return fail({Outcome::Unreachable, kUnreachable});
        Connection connection;
        if (!connection.open(addresses.get(), connectDeadline, &late))
            return late ? timedOut() : fail({Outcome::Unreachable, kUnreachable});
        connected = true;

        // Host names the server even when the request goes to a proxy. "Connection: close" asks
        // for the connection to end after the answer, which is the only end mark of a body with
        // neither length nor chunks.
        const QByteArray request = "GET " + requestTarget +
                                   " HTTP/1.1\r\nHost: " + server.authority +
                                   "\r\nAccept: */*\r\n"
                                   // Caches on the way must ask the server: the count changes.
                                   "Cache-Control: no-cache\r\nPragma: no-cache\r\n" +
                                   proxyAuthorization + "Connection: close\r\n\r\n";
        if (!connection.send(request, transferDeadline, &late))
            return late ? timedOut() : fail({Outcome::Failed, kBrokeOff});

        HttpAnswerReader::Limits readerLimits;
        readerLimits.maxBodyBytes = m_limits.maxBytes;
        HttpAnswerReader answer(readerLimits);
        bool followed = false;
        char chunk[16384];
        while (answer.state() == HttpAnswerReader::State::Reading) {
            // A redirect without a Location is not followed; it is read to its end like any other
            // answer and reported as HttpError.
            if (answer.headRead() && isRedirect(answer.status()) &&
                !answer.field("Location").isEmpty()) {
                followed = true; // the body of a redirect is of no interest
                break;
            }
            qsizetype got = 0;
            switch (connection.receive(chunk, sizeof chunk, &got, transferDeadline)) {
            case Connection::Read::Bytes:
                answer.feed(QByteArrayView(chunk, got));
                break;
            case Connection::Read::Closed:
                // finish() never leaves the reader in Reading, so the loop ends here: Done for a
                // body read up to the close, Failed for an answer cut short.
                answer.finish();
                break;
            case Connection::Read::Broken:
                return fail({Outcome::Failed, kBrokeOff});
            case Connection::Read::Late:
                return timedOut();
            }
        }
        if (answer.state() == HttpAnswerReader::State::Failed)
            return fail(readerFailure(answer.fault(), m_limits.maxBytes));

        const int status = answer.status();
        result.status = status;
        // The second test catches a redirect that came whole in one feed(), for instance with
        // Content-Length: 0: the reader was Done and the loop over before `followed` could be set.
        if (followed || (isRedirect(status) && !answer.field("Location").isEmpty())) {
            // `redirects` counts those already followed, so with a limit of 3 the fourth is
            // refused.
            if (redirects >= m_limits.maxRedirects)
                return fail(
                    {Outcome::Failed, QStringLiteral("The server redirected too many times")});
            // Resolved against the server, not connectTo, which may be the proxy.
            current = resolveLocation(answer.field("Location"), server);
            continue;
        }
        if (status < 200 || status >= 300)
            return fail({status == 404 ? Outcome::NotFound : Outcome::HttpError,
                         QStringLiteral("HTTP status %1").arg(status)});
        result.outcome = Outcome::Ok;
        result.body = answer.body();
        return result;
    }
}
