#pragma once

#include "core/status/HttpGetter.h"

// HttpGetter over libcurl: proxies from the environment, a few redirects, no cookies, and limits
// so that a check can never hold the user interface for long.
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
