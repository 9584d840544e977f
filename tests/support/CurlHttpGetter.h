#pragma once

#include "core/status/HttpGetter.h"

// HttpGetter over libcurl, for the tests only: the notifier's own client must answer every
// case as this one does (proxies from the environment, a few redirects, the same limits).
class CurlHttpGetter : public HttpGetter
{
public:
    struct Limits {
        int connectSeconds = 10;
        int transferSeconds = 30;
        qint64 maxBytes = kMaxAnswerBytes;
        int maxRedirects = 3;
    };

    CurlHttpGetter();
    explicit CurlHttpGetter(const Limits& limits);
    Result get(const QByteArray& url) override;

private:
    Limits m_limits;
};
