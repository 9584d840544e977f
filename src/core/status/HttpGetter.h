#pragma once

#include <QByteArray>
#include <QString>

// One blocking HTTP GET, as the status check needs it.
class HttpGetter
{
public:
    // The most a status answer can need: a few short fields. Anything longer is refused unread.
    static constexpr qint64 kMaxAnswerBytes = qint64(64) * 1024;

    struct Result {
        enum class Outcome {
            Ok,          // a 2xx answer; body holds it
            Unreachable, // the host cannot be resolved or reached
            NotFound,    // HTTP 404
            TimedOut,
            HttpError, // any other status outside 2xx; status holds it
            TooLarge,  // the answer passed the size cap
            Failed,    // any other transfer failure, a secure connection's among them
        };
        Outcome outcome = Outcome::Failed;
        long status = 0;
        QByteArray body;
        // Why it failed, for a person; never holds the URL.
        QString reason;
        // An https:// address only: the server took a secure connection whose certificate
        // verified, whatever came after.
        bool encrypted = false;
        // An https:// address only: nothing there speaks TLS (the connection was refused or
        // never taken, or the other end answered in something that is not TLS). Never set for
        // a certificate that does not verify.
        bool tlsAbsent = false;
    };

    virtual ~HttpGetter() = default;
    // The URL's bytes go out as given: no re-encoding.
    virtual Result get(const QByteArray& url) = 0;
};
