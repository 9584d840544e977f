#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <mutex>
#include <thread>

// A listener on 127.0.0.1 that answers every request with the same bytes, exactly as given,
// then closes the connection: for answers no HTTP server library would send (no status line,
// a header line of any length).
class RawAnswerServer
{
public:
    explicit RawAnswerServer(QByteArray answer);
    ~RawAnswerServer();
    RawAnswerServer(const RawAnswerServer&) = delete;
    RawAnswerServer& operator=(const RawAnswerServer&) = delete;

    // "127.0.0.1:PORT".
    QString host() const;
    // The heads of the requests received so far (request line and fields, up to the blank
    // line), bytes as sent, oldest first.
    QList<QByteArray> requests() const;

private:
    void serve();

    QByteArray m_answer;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping{false};
    mutable std::mutex m_mutex;
    QList<QByteArray> m_requests;
    std::thread m_thread;
};

// A port on 127.0.0.1 on which nothing listens: connecting to it is refused at once.
int closedLoopbackPort();

// A listener on 127.0.0.1 in front of a TLS port, which passes each connection through to that
// port or answers the handshake as a broken or hostile port does, as set at the time.
class TlsPortFront
{
public:
    enum class Mode {
        Through,       // both ways to the TLS port; a connection that starts in plain, to the
                       // plain port, so the one port serves both as a host's 443 and 80 do
        Alert,         // the client's hello answered with a fatal handshake_failure alert
        CutAfterHello, // the TLS port's first record (its ServerHello), then the close
        Plain,         // both ways to a plain HTTP port, which answers the hello in plain
        Reset,         // the client's hello taken, then the connection reset
        Silent,        // the connection taken, and never a byte
    };
    // Ports on 127.0.0.1.
    TlsPortFront(int tlsPort, int plainPort);
    ~TlsPortFront();
    TlsPortFront(const TlsPortFront&) = delete;
    TlsPortFront& operator=(const TlsPortFront&) = delete;

    void setMode(Mode mode) { m_mode = mode; }
    int port() const { return m_port; }
    // The connections taken so far.
    int connections() const { return m_connections; }

private:
    void serve();
    void relay(int client, int upstreamPort);
    void cutAfterHello(int client);
    bool waitReadable(int fd);

    int m_tlsPort;
    int m_plainPort;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<Mode> m_mode{Mode::Through};
    std::atomic<int> m_connections{0};
    std::atomic<bool> m_stopping{false};
    std::thread m_thread;
};

// A port on 127.0.0.1 whose queue of connections is full: a connection to it is never taken,
// as where a firewall drops the packets, and only the connect bound ends the wait.
class UnansweredPort
{
public:
    UnansweredPort();
    ~UnansweredPort();
    UnansweredPort(const UnansweredPort&) = delete;
    UnansweredPort& operator=(const UnansweredPort&) = delete;
    int port() const { return m_port; }

private:
    int m_listener = -1;
    int m_port = 0;
    QList<int> m_queued;
};
