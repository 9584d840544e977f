#include "core/status/CurlHttpGetter.h"

#include "core/status/NameLookup.h"

#include <QCoreApplication>
#include <QList>
#include <QSet>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include <arpa/inet.h>
#include <curl/curl.h>

#include <netinet/in.h>
#include <sys/socket.h>

namespace
{

// Shown in the tool tip, so in the person's language; never quoting the URL.
QString notHttp()
{
    return QCoreApplication::translate("CurlHttpGetter", "The server's answer is not valid HTTP");
}

QString headerTooLong()
{
    return QCoreApplication::translate("CurlHttpGetter",
                                       "The server's answer has a header line too long to read");
}

struct Download {
    QByteArray body;
    qint64 maxBytes = 0;
    bool tooLarge = false;
};

size_t collect(char* data, size_t size, size_t count, void* target)
{
    auto* download = static_cast<Download*>(target);
    const size_t bytes = size * count;
    if (download->body.size() + qint64(bytes) > download->maxBytes) {
        download->tooLarge = true;
        return 0; // aborts the transfer
    }
    download->body.append(data, qsizetype(bytes));
    return bytes;
}

// What the transfer got to before it failed, for telling failures apart.
struct TransferFacts {
    long connects = 0;         // connections made (CURLINFO_NUM_CONNECTS)
    bool throughProxy = false; // the connection went elsewhere than the URL's host and port
    bool tlsSpoken = false;    // the other end sent at least one TLS record
    bool notTls = false;       // the other end sent bytes that are no TLS record
    long redirects = 0;        // redirects followed
    long status = 0;           // the status of the last answer; 0 when no status line was read
    long proxyStatus = 0;      // the proxy's answer to CONNECT; 0 when none was asked
    QString detail;            // libcurl's own words on a TLS failure
};

bool isTlsFailure(CURLcode code)
{
    switch (code) {
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_USE_SSL_FAILED:
        return true;
    default:
        return false;
    }
}

// Our own words: libcurl's error buffer may quote the URL, and with it the password. Only a TLS
// failure's detail is quoted, and it names at most the host.
QString transferFailure(CURLcode code, const TransferFacts& facts)
{
    if (facts.throughProxy && facts.proxyStatus == 0 &&
        (code == CURLE_COULDNT_RESOLVE_PROXY || code == CURLE_COULDNT_CONNECT ||
         (code == CURLE_OPERATION_TIMEDOUT && facts.connects == 0)))
        return QCoreApplication::translate("CurlHttpGetter", "The proxy could not be reached");
    if (facts.proxyStatus != 0 && (facts.proxyStatus < 200 || facts.proxyStatus >= 300))
        return QCoreApplication::translate(
                   "CurlHttpGetter", "The proxy refused to connect to the server (HTTP status %1)")
            .arg(facts.proxyStatus);
    if (isTlsFailure(code))
        return QCoreApplication::translate("CurlHttpGetter",
                                           "The server's secure connection failed: %1")
            .arg(facts.detail.isEmpty() ? QString::fromUtf8(curl_easy_strerror(code))
                                        : facts.detail);
    switch (code) {
    case CURLE_GOT_NOTHING:
        return QCoreApplication::translate("CurlHttpGetter",
                                           "The server closed the connection without an answer");
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
        return QCoreApplication::translate("CurlHttpGetter",
                                           "The connection to the server broke off");
    case CURLE_TOO_MANY_REDIRECTS:
        return QCoreApplication::translate("CurlHttpGetter",
                                           "The server redirected too many times");
    case CURLE_UNSUPPORTED_PROTOCOL:
        // Also what libcurl says of an answer without a status line (HTTP/0.9, garbage) and of
        // an unknown HTTP version.
        if (facts.redirects > 0)
            return QCoreApplication::translate("CurlHttpGetter",
                                               "The server redirected to an unsupported address");
        return notHttp();
    case CURLE_WEIRD_SERVER_REPLY:
        return notHttp();
    case CURLE_OUT_OF_MEMORY:
        // libcurl refuses a header line over its limit this way, once the status line is in.
        if (facts.status != 0)
            return headerTooLong();
        break;
#if CURL_AT_LEAST_VERSION(8, 6, 0)
    case CURLE_TOO_LARGE:
        return headerTooLong();
#endif
    default:
        break;
    }
    // curl_easy_strerror() is a fixed text per code, free of the URL.
    return QCoreApplication::translate("CurlHttpGetter", "The transfer failed: %1")
        .arg(QString::fromUtf8(curl_easy_strerror(code)));
}

// libcurl's error text for a TLS failure, unless it quotes any of the URL's path or query.
QString tlsDetail(const char* buffer, const QByteArray& url)
{
    QByteArray text = QByteArray(buffer).trimmed();
    const qsizetype schemeEnd = url.indexOf("://");
    const qsizetype pathAt = url.indexOf('/', schemeEnd < 0 ? 0 : schemeEnd + 3);
    const QByteArray pathAndQuery = pathAt < 0 ? QByteArray() : url.mid(pathAt);
    for (const QByteArray& part : pathAndQuery.split('&'))
        if (part.size() > 1 && text.contains(part))
            return {};
    return QString::fromUtf8(text);
}

// Where libcurl connects, and the first bytes the TLS layer reads: what tells "no TLS there"
// from a TLS server that refused, and the server's failure from a proxy's.
struct Watch {
    unsigned short urlPort = 0;  // the port of the URL being asked
    unsigned short lastPort = 0; // the port of the last connection libcurl opened
    bool tlsSpoken = false;
    bool notTls = false;
};

curl_socket_t openSocket(void* target, curlsocktype purpose, curl_sockaddr* address)
{
    auto* watch = static_cast<Watch*>(target);
    if (purpose == CURLSOCKTYPE_IPCXN) {
        if (address->family == AF_INET)
            watch->lastPort = ntohs(reinterpret_cast<const sockaddr_in*>(&address->addr)->sin_port);
        else if (address->family == AF_INET6)
            watch->lastPort =
                ntohs(reinterpret_cast<const sockaddr_in6*>(&address->addr)->sin6_port);
    }
    return socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

// Sees only what the TLS layer received (never the request, which holds the password). A TLS
// record starts with its content type, 20 to 24 (change cipher spec, alert, handshake,
// application data, heartbeat); a plain HTTP answer with a letter.
int watchTraffic(CURL*, curl_infotype type, char* data, size_t size, void* target)
{
    auto* watch = static_cast<Watch*>(target);
    if (type != CURLINFO_SSL_DATA_IN || size == 0 || watch->tlsSpoken || watch->notTls)
        return 0;
    const auto first = static_cast<unsigned char>(data[0]);
    (first >= 20 && first <= 24 ? watch->tlsSpoken : watch->notTls) = true;
    return 0;
}

// The port a URL leads to, its scheme's default when it names none; 0 when it does not parse.
unsigned short portOf(const char* url)
{
    unsigned short port = 0;
    CURLU* parsed = curl_url();
    char* text = nullptr;
    // As libcurl reads the URL it is given.
    if (parsed &&
        curl_url_set(parsed, CURLUPART_URL, url, CURLU_PATH_AS_IS | CURLU_NON_SUPPORT_SCHEME) ==
            CURLUE_OK &&
        curl_url_get(parsed, CURLUPART_PORT, &text, CURLU_DEFAULT_PORT) == CURLUE_OK)
        port = static_cast<unsigned short>(QByteArray(text).toUShort());
    curl_free(text);
    curl_url_cleanup(parsed);
    return port;
}

void setTrustStore(CURL* curl)
{
    // As OpenSSL programs and curl take them: another trust store in place of the system's.
    const QByteArray file = qgetenv("SSL_CERT_FILE");
    const QByteArray dir = qgetenv("SSL_CERT_DIR");
    if (file.isEmpty() && dir.isEmpty())
        return;
    curl_easy_setopt(curl, CURLOPT_CAINFO, file.isEmpty() ? nullptr : file.constData());
    curl_easy_setopt(curl, CURLOPT_CAPATH, dir.isEmpty() ? nullptr : dir.constData());
}

QString connectionTimedOut(int seconds)
{
    return QCoreApplication::translate("CurlHttpGetter", "Connection timed out after %1 s")
        .arg(seconds);
}

// Where libcurl connects: a host and port, the name as the resolver is asked for it.
struct Endpoint {
    QByteArray host; // lower case, punycode, an IPv6 address without its brackets
    long port = 0;
    bool numeric = false; // an address already: libcurl looks nothing up for it

    QByteArray key() const { return host + ':' + QByteArray::number(port); }
};

using UrlParts = std::unique_ptr<CURLU, decltype(&curl_url_cleanup)>;

QByteArray urlPart(CURLU* parts, CURLUPart part, unsigned int flags)
{
    char* text = nullptr;
    if (curl_url_get(parts, part, &text, flags) != CURLUE_OK)
        return {};
    QByteArray value(text);
    curl_free(text);
    return value;
}

// libcurl's own reading of an address; a proxy's port is 1080 unless it says otherwise (443
// for an https:// proxy), as libcurl takes it.
std::optional<Endpoint> endpointOf(const QByteArray& url, bool proxy)
{
    const UrlParts parts(curl_url(), curl_url_cleanup);
    const unsigned int flags = CURLU_NON_SUPPORT_SCHEME | (proxy ? CURLU_GUESS_SCHEME : 0);
    if (!parts || url.isEmpty() ||
        curl_url_set(parts.get(), CURLUPART_URL, url.constData(), flags) != CURLUE_OK)
        return std::nullopt;
    Endpoint endpoint;
    endpoint.host = urlPart(parts.get(), CURLUPART_HOST, CURLU_PUNYCODE).toLower();
    if (endpoint.host.startsWith('[') && endpoint.host.endsWith(']'))
        endpoint.host = endpoint.host.mid(1, endpoint.host.size() - 2);
    if (endpoint.host.isEmpty())
        return std::nullopt;
    QByteArray port = urlPart(parts.get(), CURLUPART_PORT, proxy ? 0 : CURLU_DEFAULT_PORT);
    if (port.isEmpty() && proxy)
        port = urlPart(parts.get(), CURLUPART_SCHEME, 0).toLower() == "https" ? "443" : "1080";
    endpoint.port = port.toLong();
    unsigned char address[sizeof(in6_addr)];
    endpoint.numeric = ::inet_pton(AF_INET, endpoint.host.constData(), address) == 1 ||
                       ::inet_pton(AF_INET6, endpoint.host.constData(), address) == 1;
    return endpoint;
}

// The proxy the environment names for this address, read as libcurl reads it: the scheme's
// variable (never HTTP_PROXY in upper case), then all_proxy. Whether libcurl takes it for this
// host (no_proxy) is libcurl's to say.
std::optional<Endpoint> proxyOf(const QByteArray& url)
{
    const QByteArray scheme = url.left(url.indexOf(':')).toLower();
    const QByteArray variable = scheme + "_proxy";
    QByteArray value = qgetenv(variable.constData());
    if (value.isNull() && scheme != "http")
        value = qgetenv(variable.toUpper().constData());
    if (value.isNull())
        value = qgetenv("all_proxy");
    if (value.isNull())
        value = qgetenv("ALL_PROXY");
    return endpointOf(value, true);
}

// libcurl's own resolver joins its lookup thread before a transfer ends, so a getaddrinfo that
// never returns would hold the check forever. Every name is looked up by NameLookup instead and
// handed over with CURLOPT_RESOLVE; libcurl is stopped before it starts a lookup of its own.
struct ResolveGate {
    CURL* curl = nullptr;
    std::optional<Endpoint> proxy; // the environment's, while libcurl may still take it
    QSet<QByteArray> handedOver;   // host:port keys in CURLOPT_RESOLVE
    bool proxyFirst = false;       // libcurl was seen to ask for the proxy's IPv6 address first
    int asked = 0;                 // lookups libcurl began in this transfer
    bool stopped = false;          // one of them was stopped
};

int beforeLookup(void* /*resolverState*/, void* /*reserved*/, void* data)
{
    auto* gate = static_cast<ResolveGate*>(data);
    if (gate->asked++ == 0 && gate->proxyFirst)
        return 0;
    char* effective = nullptr;
    curl_easy_getinfo(gate->curl, CURLINFO_EFFECTIVE_URL, &effective);
    const std::optional<Endpoint> target =
        endpointOf(effective ? QByteArray(effective) : QByteArray(), false);
    // libcurl asks only for what it holds no address of: when all it may ask for now is handed
    // over or numeric, this is a numeric address, which it reads without the resolver.
    const auto settled = [gate](const Endpoint& endpoint) {
        return endpoint.numeric || gate->handedOver.contains(endpoint.key());
    };
    if (target && settled(*target) && (!gate->proxy || settled(*gate->proxy)))
        return 0;
    gate->stopped = true;
    return 1;
}

// The addresses found for each name, as CURLOPT_RESOLVE entries for each port wanted of it.
class AddressBook final
{
    Q_DISABLE_COPY_MOVE(AddressBook) // owns the list it frees

public:
    AddressBook() = default;
    ~AddressBook() { curl_slist_free_all(m_entries); }

    void add(const Endpoint& endpoint, const QList<QByteArray>& addresses, ResolveGate& gate)
    {
        // An entry cannot name an IPv6 address as its host: libcurl reads that one itself.
        if (endpoint.host.contains(':') || gate.handedOver.contains(endpoint.key()))
            return;
        QByteArray entry = endpoint.key() + ':';
        for (const QByteArray& address : addresses)
            entry += (address.contains(':') ? '[' + address + ']' : address) + ',';
        entry.chop(1);
        m_entries = curl_slist_append(m_entries, entry.constData());
        gate.handedOver.insert(endpoint.key());
    }
    curl_slist* entries() const { return m_entries; }

private:
    curl_slist* m_entries = nullptr;
};

using Clock = NameLookup::Clock;

long millisecondsLeft(Clock::duration left)
{
    return long(std::max<Clock::rep>(
        1, std::chrono::duration_cast<std::chrono::milliseconds>(left).count()));
}

// Runs the transfer with the names it needs looked up here. First the name libcurl connects
// to, the proxy's where the environment names one; when libcurl stops at a name it holds no
// address of (the server's where no_proxy spares it, a redirect's to another host), that one is
// looked up and the transfer starts over (a stop at its first lookup has sent nothing; after a
// redirect, the first server is asked again). *lookupTimedOut tells of a lookup that did not end
// within the connect bound.
CURLcode performWithOwnLookups(CURL* curl, const QByteArray& url,
                               const CurlHttpGetter::Limits& limits, bool* lookupTimedOut,
                               const std::function<void()>& beforeEachTry)
{
    const auto connectBound = std::chrono::seconds(limits.connectSeconds);
    const auto transferEnd = Clock::now() + std::chrono::seconds(limits.transferSeconds);
    ResolveGate gate;
    gate.curl = curl;
    gate.proxy = proxyOf(url);
    curl_easy_setopt(curl, CURLOPT_RESOLVER_START_FUNCTION, beforeLookup);
    curl_easy_setopt(curl, CURLOPT_RESOLVER_START_DATA, &gate);
    AddressBook book;
    std::map<QByteArray, QList<QByteArray>> found; // by host name, for another port of it
    QSet<QByteArray> tried;

    std::optional<Endpoint> wanted = gate.proxy ? gate.proxy : endpointOf(url, false);
    CURLcode code = CURLE_COULDNT_RESOLVE_HOST;
    for (int round = 0; round <= limits.maxRedirects + 2; ++round) {
        Clock::duration connectLeft = connectBound;
        if (wanted) {
            tried.insert(wanted->key());
            auto addresses = found.find(wanted->host);
            if (addresses == found.end() && wanted->numeric) {
                addresses = found.emplace(wanted->host, QList<QByteArray>{wanted->host}).first;
            } else if (addresses == found.end()) {
                const auto lookupStart = Clock::now();
                const NameLookup::Answer answer = NameLookup::find(
                    wanted->host, std::min(lookupStart + connectBound, transferEnd));
                if (answer.status == NameLookup::Answer::Status::TimedOut) {
                    *lookupTimedOut = true;
                    return CURLE_OPERATION_TIMEDOUT;
                }
                connectLeft -= Clock::now() - lookupStart;
                addresses = found.emplace(wanted->host, answer.addresses).first;
            }
            // A name the resolver does not know stays unknown to libcurl: it fails on it.
            if (addresses->second.isEmpty() && round > 0)
                break;
            if (!addresses->second.isEmpty()) {
                book.add(*wanted, addresses->second, gate);
                // A redirect from http to https on the same host needs no second round.
                if (!gate.proxy || wanted->key() != gate.proxy->key()) {
                    for (const long port : {80L, 443L})
                        book.add(Endpoint{wanted->host, port, false}, addresses->second, gate);
                }
            }
        }
        curl_easy_setopt(curl, CURLOPT_RESOLVE, book.entries());
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, millisecondsLeft(connectLeft));
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, millisecondsLeft(transferEnd - Clock::now()));
        beforeEachTry();
        gate.asked = 0;
        gate.stopped = false;
        code = curl_easy_perform(curl);
        if (!gate.stopped)
            break;

        wanted.reset();
        std::optional<Endpoint> next;
        if (code == CURLE_COULDNT_RESOLVE_PROXY) {
            next = proxyOf(url);
            gate.proxy = next;
            // Only an IPv6 address gets here, libcurl's to read once it is known to be the
            // proxy's.
            if (next && next->numeric) {
                if (gate.proxyFirst)
                    break;
                gate.proxyFirst = true;
                continue;
            }
        } else {
            char* effective = nullptr;
            curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &effective);
            next = endpointOf(effective ? QByteArray(effective) : QByteArray(), false);
            // The server's IPv6 address: libcurl went for it, so no proxy stands in the way.
            if (next && next->numeric) {
                if (!gate.proxy)
                    break;
                gate.proxy.reset();
                continue;
            }
        }
        if (!next || tried.contains(next->key()))
            break;
        wanted = next;
    }
    return code;
}

} // namespace

CurlHttpGetter::CurlHttpGetter() : CurlHttpGetter(Limits{}) {}

CurlHttpGetter::CurlHttpGetter(const Limits& limits) : m_limits(limits)
{
    // Once, on the thread that builds the getter, before any transfer runs on another.
    static const CURLcode initialised = curl_global_init(CURL_GLOBAL_DEFAULT);
    Q_UNUSED(initialised);
}

HttpGetter::Result CurlHttpGetter::get(const QByteArray& url)
{
    Result result;
    CURL* curl = curl_easy_init();
    if (!curl) {
        result.reason =
            QCoreApplication::translate("CurlHttpGetter", "The HTTP client could not start");
        return result;
    }
    const bool secure = url.left(8).toLower() == "https://";

    Download download;
    download.maxBytes = m_limits.maxBytes;
    curl_slist* headers = nullptr;
    // Ask caches on the way for a fresh answer: the count changes all the time.
    headers = curl_slist_append(headers, "Cache-Control: no-cache");
    headers = curl_slist_append(headers, "Pragma: no-cache");
    // One request a connection; and no keep-alive asked of a proxy either.
    headers = curl_slist_append(headers, "Connection: close");
    headers = curl_slist_append(headers, "Proxy-Connection:");
    char errorText[CURL_ERROR_SIZE] = {};

    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_PATH_AS_IS, 1L);
    // A user part would take the password where the server name does not show.
    curl_easy_setopt(curl, CURLOPT_DISALLOW_USERNAME_IN_URL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // Once secure, always: a redirect never leads to plain http.
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, long(m_limits.maxRedirects));
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(m_limits.maxBytes));
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    setTrustStore(curl);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &download);
    Watch watch;
    curl_easy_setopt(curl, CURLOPT_OPENSOCKETFUNCTION, openSocket);
    curl_easy_setopt(curl, CURLOPT_OPENSOCKETDATA, &watch);
    if (secure) {
        // The debug callback is how libcurl shows the TLS layer's bytes; it runs only verbose.
        curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, watchTraffic);
        curl_easy_setopt(curl, CURLOPT_DEBUGDATA, &watch);
        curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);
    }

    bool lookupTimedOut = false;
    const CURLcode code = performWithOwnLookups(curl, url, m_limits, &lookupTimedOut, [&] {
        download.body.clear();
        download.tooLarge = false;
        errorText[0] = '\0';
        // What a try that was started over saw of the TLS port is not this try's.
        watch = Watch{};
    });
    if (lookupTimedOut) {
        // A name that never came says nothing of whether the server speaks TLS.
        curl_easy_cleanup(curl);
        curl_slist_free_all(headers);
        result.outcome = Result::Outcome::TimedOut;
        result.reason = connectionTimedOut(m_limits.connectSeconds);
        return result;
    }
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.status);
    curl_off_t connectedAt = 0;
    curl_easy_getinfo(curl, CURLINFO_CONNECT_TIME_T, &connectedAt);
    curl_off_t handshakeDoneAt = 0;
    curl_easy_getinfo(curl, CURLINFO_APPCONNECT_TIME_T, &handshakeDoneAt);
    TransferFacts facts;
    facts.status = result.status;
    curl_easy_getinfo(curl, CURLINFO_REDIRECT_COUNT, &facts.redirects);
    curl_easy_getinfo(curl, CURLINFO_HTTP_CONNECTCODE, &facts.proxyStatus);
    curl_easy_getinfo(curl, CURLINFO_NUM_CONNECTS, &facts.connects);
    if (isTlsFailure(code))
        facts.detail = tlsDetail(errorText, url);
    // A proxy is a connection to another port than the URL's (a proxy on the server's own
    // port is taken for the server). After a redirect the last connection may be an earlier
    // URL's, so only the first request is judged so.
    watch.urlPort = portOf(url.constData());
    facts.throughProxy = code == CURLE_COULDNT_RESOLVE_PROXY || facts.proxyStatus != 0 ||
                         (facts.redirects == 0 && watch.lastPort != 0 && watch.urlPort != 0 &&
                          watch.lastPort != watch.urlPort);
    facts.tlsSpoken = watch.tlsSpoken;
    facts.notTls = watch.notTls;
    curl_easy_cleanup(curl);
    curl_slist_free_all(headers);

    if (secure) {
        // The handshake ends only once the certificate verified.
        result.encrypted = handshakeDoneAt > 0;
        // No TLS at all: the server's port refused the connection or took none within the
        // bound (the name unknown too), or it answered with bytes that are no TLS. A TLS
        // record of any kind (an alert, a hello cut short) is TLS spoken, and so is a
        // certificate that does not verify; a connection that closed or stalled before any
        // byte says nothing; a proxy's failure says nothing of the server.
        const bool noConnection =
            facts.connects == 0 && !facts.throughProxy &&
            (code == CURLE_COULDNT_CONNECT || code == CURLE_COULDNT_RESOLVE_HOST ||
             code == CURLE_OPERATION_TIMEDOUT);
        const bool tunnelled = facts.proxyStatus == 0 || facts.proxyStatus / 100 == 2;
        const bool notTls =
            code == CURLE_SSL_CONNECT_ERROR && facts.notTls && !facts.tlsSpoken && tunnelled;
        result.tlsAbsent = !result.encrypted && facts.redirects == 0 && (noConnection || notTls);
    }
    // The server's HTTP answer came whole, whatever it said: any status, an answer too large
    // to take, a redirect not followed.
    result.answered = code == CURLE_OK || download.tooLarge || code == CURLE_FILESIZE_EXCEEDED ||
                      code == CURLE_TOO_MANY_REDIRECTS ||
                      (code == CURLE_UNSUPPORTED_PROTOCOL && facts.redirects > 0);

    using Outcome = Result::Outcome;
    if (download.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
        result.outcome = Outcome::TooLarge;
        result.reason =
            QCoreApplication::translate("CurlHttpGetter", "The answer is larger than %1 bytes")
                .arg(m_limits.maxBytes);
        return result;
    }
    switch (code) {
    case CURLE_OK:
        break;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_URL_MALFORMAT:
        if (!facts.throughProxy) {
            result.outcome = Outcome::Unreachable;
            result.reason =
                QCoreApplication::translate("CurlHttpGetter", "Unable to connect to server");
            return result;
        }
        result.outcome = Outcome::Failed;
        result.reason = transferFailure(code, facts);
        return result;
    case CURLE_OPERATION_TIMEDOUT:
        if (facts.throughProxy && facts.connects == 0) {
            result.outcome = Outcome::Failed;
            result.reason = transferFailure(code, facts);
            return result;
        }
        result.outcome = Outcome::TimedOut;
        result.reason = connectionTimedOut(connectedAt > 0 ? m_limits.transferSeconds
                                                           : m_limits.connectSeconds);
        return result;
    default:
        result.outcome = Outcome::Failed;
        result.reason = transferFailure(code, facts);
        return result;
    }

    if (result.status < 200 || result.status >= 300) {
        result.outcome = result.status == 404 ? Outcome::NotFound : Outcome::HttpError;
        result.reason =
            QCoreApplication::translate("CurlHttpGetter", "HTTP status %1").arg(result.status);
        return result;
    }
    result.outcome = Outcome::Ok;
    result.body = download.body;
    return result;
}
