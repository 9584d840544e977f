#pragma once

#include "core/status/HttpGetter.h"

// HttpGetter over libcurl: http:// and https:// only, the URL's path and query as given, the
// proxy of the environment, up to a few redirects and never from https:// to http://.
// Certificates are checked against the system's trust store, or the one SSL_CERT_FILE or
// SSL_CERT_DIR names. Names are looked up by NameLookup within the connect bound, so a resolver
// that never answers costs one timed-out transfer, never a transfer that does not end.
class CurlHttpGetter final : public HttpGetter
{
public:
    struct Limits {
        int connectSeconds = 10;  // the name lookup, the connection and its TLS handshake
        int transferSeconds = 30; // the whole exchange, redirects included
        qint64 maxBytes = kMaxAnswerBytes;
        int maxRedirects = 3;
    };

    CurlHttpGetter();
    explicit CurlHttpGetter(const Limits& limits);
    Result get(const QByteArray& url) override;

private:
    Limits m_limits;
};
