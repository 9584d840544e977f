#pragma once

#include "core/status/HttpGetter.h"

#include <functional>

struct addrinfo;

// HttpGetter over plain sockets: an HTTP/1.1 GET of an http:// URL whose bytes go out as given.
// The proxy comes from the environment as curl reads it (http_proxy, all_proxy, ALL_PROXY,
// unless no_proxy or NO_PROXY names the host); up to three redirects, to http:// only. It loads
// no library: the status page is plain HTTP, and a general client brings TLS, Kerberos, LDAP and
// more into the process before the icon shows.
class PlainHttpGetter : public HttpGetter
{
public:
    struct Limits {
        int connectSeconds = 10;  // the name lookup and the connection, each time
        int transferSeconds = 30; // the whole exchange, redirects included
        qint64 maxBytes = kMaxAnswerBytes;
        int maxRedirects = 3;
    };
    // getaddrinfo(), or a stand-in that shows what a slow name server does.
    using NameLookup =
        std::function<int(const char* host, const char* port, const addrinfo*, addrinfo**)>;

    PlainHttpGetter();
    explicit PlainHttpGetter(const Limits& limits, NameLookup lookup = {});
    Result get(const QByteArray& url) override;

private:
    Limits m_limits;
    NameLookup m_lookup;
};
