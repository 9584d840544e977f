#include "support/CurlHttpGetter.h"

#include <curl/curl.h>

namespace
{

const QString kNotHttp = QStringLiteral("The server's answer is not valid HTTP");
const QString kHeaderTooLong =
    QStringLiteral("The server's answer has a header line too long to read");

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
    long redirects = 0; // redirects followed
    long status = 0;    // the status of the last answer; 0 when no status line was read
};

// Our own words: libcurl's error buffer may quote the URL, and with it the password.
QString transferFailure(CURLcode code, const TransferFacts& facts)
{
    switch (code) {
    case CURLE_GOT_NOTHING:
        return QStringLiteral("The server closed the connection without an answer");
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
        return QStringLiteral("The connection to the server broke off");
    case CURLE_TOO_MANY_REDIRECTS:
        return QStringLiteral("The server redirected too many times");
    case CURLE_UNSUPPORTED_PROTOCOL:
        // Also what libcurl says of an answer without a status line (HTTP/0.9, garbage) and of
        // an unknown HTTP version.
        if (facts.redirects > 0)
            return QStringLiteral("The server redirected to an unsupported address");
        return kNotHttp;
    case CURLE_WEIRD_SERVER_REPLY:
        return kNotHttp;
    case CURLE_OUT_OF_MEMORY:
        // libcurl refuses a header line over its limit this way, once the status line is in.
        if (facts.status != 0)
            return kHeaderTooLong;
        break;
#if CURL_AT_LEAST_VERSION(8, 6, 0)
    case CURLE_TOO_LARGE:
        return kHeaderTooLong;
#endif
    default:
        break;
    }
    // curl_easy_strerror() is a fixed text per code, free of the URL.
    return QStringLiteral("The transfer failed: %1")
        .arg(QString::fromUtf8(curl_easy_strerror(code)));
}

} // namespace

CurlHttpGetter::CurlHttpGetter() : CurlHttpGetter(Limits{}) {}

CurlHttpGetter::CurlHttpGetter(const Limits& limits) : m_limits(limits) {}

HttpGetter::Result CurlHttpGetter::get(const QByteArray& url)
{
    Result result;
    CURL* curl = curl_easy_init();
    if (!curl) {
        result.reason = QStringLiteral("The HTTP client could not start");
        return result;
    }

    Download download;
    download.maxBytes = m_limits.maxBytes;
    curl_slist* headers = nullptr;
    // Ask caches on the way for a fresh answer: the count changes all the time.
    headers = curl_slist_append(headers, "Cache-Control: no-cache");
    headers = curl_slist_append(headers, "Pragma: no-cache");

    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, long(m_limits.maxRedirects));
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, long(m_limits.connectSeconds));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, long(m_limits.transferSeconds));
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(m_limits.maxBytes));
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &download);

    const CURLcode code = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.status);
    curl_off_t connectedAt = 0;
    curl_easy_getinfo(curl, CURLINFO_CONNECT_TIME_T, &connectedAt);
    TransferFacts facts;
    facts.status = result.status;
    curl_easy_getinfo(curl, CURLINFO_REDIRECT_COUNT, &facts.redirects);
    curl_easy_cleanup(curl);
    curl_slist_free_all(headers);

    using Outcome = Result::Outcome;
    if (download.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
        result.outcome = Outcome::TooLarge;
        result.reason = QStringLiteral("The answer is larger than %1 bytes").arg(m_limits.maxBytes);
        return result;
    }
    switch (code) {
    case CURLE_OK:
        break;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_URL_MALFORMAT:
        result.outcome = Outcome::Unreachable;
        result.reason = QStringLiteral("Unable to connect to server");
        return result;
    case CURLE_OPERATION_TIMEDOUT:
        result.outcome = Outcome::TimedOut;
        result.reason =
            QStringLiteral("Connection timed out after %1 s")
                .arg(connectedAt > 0 ? m_limits.transferSeconds : m_limits.connectSeconds);
        return result;
    default:
        result.outcome = Outcome::Failed;
        result.reason = transferFailure(code, facts);
        return result;
    }

    if (result.status < 200 || result.status >= 300) {
        result.outcome = result.status == 404 ? Outcome::NotFound : Outcome::HttpError;
        result.reason = QStringLiteral("HTTP status %1").arg(result.status);
        return result;
    }
    result.outcome = Outcome::Ok;
    result.body = download.body;
    return result;
}
