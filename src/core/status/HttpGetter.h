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
        // An https:// address only: nothing there speaks TLS: the server's port refused the
        // connection or took none within the connect bound, or it answered with bytes that
        // are no TLS. Never set once a TLS record came (an alert, a handshake cut short, a
        // certificate that does not verify), for a connection that closed or stalled before
        // any byte, nor for a proxy's failure.
        bool tlsAbsent = false;
        // The server's HTTP answer came whole, whatever its status: also an answer over the
        // size cap and a redirect that was not followed.
        bool answered = false;
    };

    virtual ~HttpGetter() = default;
    // The URL's bytes go out as given: no re-encoding.
    virtual Result get(const QByteArray& url) = 0;
};
