/*
 * Loopback TCP listeners that answer in ways an ordinary server would not. RawAnswerServer and
 * TlsPortFront each open a listener in the constructor and then start a thread that serves one
 * connection at a time, later clients waiting in the listen queue. Their destructors set the stop
 * flag, shut the listener down to end a blocked accept, join the thread and close the listener
 * last. The test and server threads share the recorded requests under a mutex, and the mode,
 * connection count and stop flag as atomics. UnansweredPort and closedLoopbackPort() work without
 * a thread.
 */
#include "support/RawAnswerServer.h"

#include <cctype>
#include <cerrno>

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{

// A listening socket on 127.0.0.1, its port chosen by the system.
int loopbackListener(int backlog, int* port)
{
    // Close-on-exec keeps the socket out of child processes the tests start; an inherited copy
    // would hold the port open after the close here.
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The address goes in with port 0 and getsockname puts the chosen port in its place. If a step
    // fails, the caller's port is left as it was.
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        listen(fd, backlog) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        *port = ntohs(address.sin_port);
    return fd;
}

int connectLoopback(int port, bool blocking = true)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | (blocking ? 0 : SOCK_NONBLOCK), 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    // A non-blocking connect normally reports EINPROGRESS, which counts as success here, so the
    // returned descriptor may not be connected yet.
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 &&
        errno != EINPROGRESS) {
        close(fd);
        return -1;
    }
    return fd;
}

bool sendAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        // May take just part of the data, hence the loop. Without MSG_NOSIGNAL, writing to a peer
        // that has gone would raise SIGPIPE and end the test process.
        const ssize_t put = send(fd, data, size, MSG_NOSIGNAL);
        if (put <= 0)
            return false;
        data += put;
        size -= size_t(put);
    }
    return true;
}

bool receiveAll(int fd, char* data, size_t size)
{
    while (size > 0) {
        const ssize_t got = recv(fd, data, size, 0);
        // An end of stream before the full size counts as failure, like an error.
        if (got <= 0)
            return false;
        data += got;
        size -= size_t(got);
    }
    return true;
}

// Closes with a reset in place of the orderly end.
void resetAndClose(int fd)
{
    // Lingering switched on with a time of zero makes close() drop unsent data and send a reset.
    linger hardClose{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &hardClose, sizeof hardClose);
    close(fd);
}

} // namespace

RawAnswerServer::RawAnswerServer(QByteArray answer) : m_answer(std::move(answer))
{
    m_listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        listen(m_listener, 8) == 0 &&
        getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        m_port = ntohs(address.sin_port); // stays 0, so requests fail, when nothing listens
    // Started last, as serve() uses the listener straight away.
    m_thread = std::thread([this] { serve(); });
}

RawAnswerServer::~RawAnswerServer()
{
    m_stopping = true;
    shutdown(m_listener, SHUT_RDWR); // wakes the accept
    m_thread.join();
    // Closed after the join, so the thread can't call accept on a descriptor number that has been
    // given to something else.
    close(m_listener);
}

QString RawAnswerServer::host() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_port);
}

QList<QByteArray> RawAnswerServer::requests() const
{
    // The list is copied under the lock, so a caller can walk its copy while the server thread
    // appends.
    const std::lock_guard lock(m_mutex);
    return m_requests;
}

void RawAnswerServer::serve()
{
    while (!m_stopping) {
        const int connection = accept(m_listener, nullptr, nullptr);
        if (connection < 0)
            return;
        // Read the request up to its blank line, then answer and close. What does not start
        // as a request (a TLS handshake) is answered at once, as a plain server does.
        QByteArray request;
        char buffer[4096];
        while (!request.contains("\r\n\r\n")) {
            const ssize_t got = recv(connection, buffer, sizeof buffer, 0);
            if (got <= 0)
                break;
            request.append(buffer, qsizetype(got));
            // A TLS handshake starts with byte 22, which is no letter. The cast matters because
            // isalpha is undefined for negative values.
            if (!std::isalpha(static_cast<unsigned char>(request.front())))
                break;
        }
        {
            const std::lock_guard lock(m_mutex);
            const qsizetype end = request.indexOf("\r\n\r\n");
            // Keeps the blank line and drops what follows: in "GET / HTTP/1.1" with its blank
            // line, end is 14 and 18 bytes stay. Without a blank line all that came is kept, even
            // if empty. Recording comes before the answer, so a client that has its answer finds
            // its request listed.
            m_requests.append(end < 0 ? request : request.left(end + 4));
        }
        qsizetype sent = 0;
        while (sent < m_answer.size()) {
            const ssize_t put = send(connection, m_answer.constData() + sent,
                                     size_t(m_answer.size() - sent), MSG_NOSIGNAL);
            if (put <= 0)
                break;
            sent += put;
        }
        // Ends the sending side alone: the client sees the end of the answer, while its own
        // remaining bytes can still be read.
        shutdown(connection, SHUT_WR);
        // Let the client read everything before the close, so it sees no reset.
        while (recv(connection, buffer, sizeof buffer, 0) > 0) {
        }
        close(connection);
    }
}

int closedLoopbackPort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // Bound to port 0, the system picks a free port; closed unheard, it stays free.
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    // The port has to be read while the socket is still open.
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

TlsPortFront::TlsPortFront(int tlsPort, int plainPort) : m_tlsPort(tlsPort), m_plainPort(plainPort)
{
    m_listener = loopbackListener(8, &m_port);
    m_thread = std::thread([this] { serve(); });
}

TlsPortFront::~TlsPortFront()
{
    // Set before the join: waitReadable() and relay() look at it at least every 100 ms while they
    // wait for data.
    m_stopping = true;
    shutdown(m_listener, SHUT_RDWR); // wakes the accept
    m_thread.join();
    close(m_listener);
}

bool TlsPortFront::waitReadable(int fd)
{
    // In short steps, so the destructor is never held up by a client that says nothing.
    pollfd one{fd, POLLIN, 0};
    while (!m_stopping) {
        // Zero means the step ran out, and the loop looks at the stop flag again. A hangup also
        // counts as readable; the caller's recv then reports the end.
        const int ready = poll(&one, 1, 100);
        if (ready > 0)
            return true;
        if (ready < 0 && errno != EINTR)
            return false;
    }
    return false;
}

void TlsPortFront::serve()
{
    while (!m_stopping) {
        const int client = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            return;
        ++m_connections;
        // Read once per connection, so setMode() affects connections taken afterwards and not the
        // one being served.
        switch (m_mode.load()) {
        case Mode::Through: {
            // A TLS hello starts with a handshake record (22); anything else is asked in plain.
            char first = 0;
            // Peeking leaves the byte queued, so relay() still passes on the complete hello. A
            // client that closes without a byte goes to the plain port.
            const bool tls =
                waitReadable(client) && recv(client, &first, 1, MSG_PEEK) == 1 && first == 0x16;
            relay(client, tls ? m_tlsPort : m_plainPort);
            break;
        }
        case Mode::Plain:
            relay(client, m_plainPort);
            break;
        case Mode::Alert: {
            // Level 2 (fatal), description 40 (handshake_failure), in a TLS 1.2 record.
            static const char alert[] = {0x15, 0x03, 0x03, 0x00, 0x02, 0x02, 0x28};
            char hello[16384];
            if (waitReadable(client) && recv(client, hello, sizeof hello, 0) > 0)
                sendAll(client, alert, sizeof alert);
            shutdown(client, SHUT_WR);
            // Bytes left unread at the close would cause a reset, which could cost the client the
            // alert.
            while (waitReadable(client) && recv(client, hello, sizeof hello, 0) > 0) {
            }
            close(client);
            break;
        }
        case Mode::CutAfterHello:
            cutAfterHello(client);
            break;
        case Mode::Reset: {
            char hello[16384];
            // Waiting for the hello puts the reset inside the handshake, after the connection has
            // been made.
            if (waitReadable(client))
                recv(client, hello, sizeof hello, 0);
            resetAndClose(client);
            break;
        }
        case Mode::Silent: {
            char buffer[4096];
            // What the client sends is read and dropped until it gives up or the front is stopped.
            while (waitReadable(client) && recv(client, buffer, sizeof buffer, 0) > 0) {
            }
            close(client);
            break;
        }
        }
    }
}

void TlsPortFront::relay(int client, int upstreamPort)
{
    const int upstream = connectLoopback(upstreamPort);
    if (upstream < 0) {
        resetAndClose(client);
        return;
    }
    pollfd ends[2] = {{client, POLLIN, 0}, {upstream, POLLIN, 0}};
    char buffer[16384];
    bool open = true;
    while (open && !m_stopping) {
        // The 100 ms limit lets the loop notice m_stopping when both ends are quiet.
        if (poll(ends, 2, 100) <= 0)
            continue;
        for (int from = 0; from < 2 && open; ++from) {
            // Hangups and errors go on to recv too, which tells an orderly end from a reset.
            if (!(ends[from].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            const int to = ends[1 - from].fd;
            const ssize_t got = recv(ends[from].fd, buffer, sizeof buffer, 0);
            if (got > 0) {
                open = sendAll(to, buffer, size_t(got));
                continue;
            }
            // The end that closed is passed on as it came: a reset as a reset.
            if (got < 0 && errno == ECONNRESET) {
                resetAndClose(to);
                close(ends[from].fd);
                return;
            }
            // An orderly end from either side, or a failed read, ends the relay in both
            // directions.
            open = false;
        }
    }
    close(upstream);
    shutdown(client, SHUT_WR);
    close(client);
}

void TlsPortFront::cutAfterHello(int client)
{
    char buffer[16384];
    const int upstream = connectLoopback(m_tlsPort);
    ssize_t got = 0;
    // The steps run in order, and the first that fails skips the rest, leaving the client with a
    // close and no data. The hello is taken to be what one read returns.
    if (upstream >= 0 && waitReadable(client) &&
        (got = recv(client, buffer, sizeof buffer, 0)) > 0 &&
        sendAll(upstream, buffer, size_t(got))) {
        // The record's five-byte header gives its length.
        char header[5];
        if (receiveAll(upstream, header, sizeof header)) {
            // The length is big-endian: bytes 0x01 0x02 give 258. Without the casts, a byte from
            // 0x80 up could turn negative and spoil the sum.
            const size_t length = size_t(static_cast<unsigned char>(header[3])) << 8 |
                                  static_cast<unsigned char>(header[4]);
            // The buffer is reused once the hello has been passed on. The client gets the record
            // after it has arrived whole; one longer than the buffer is not forwarded.
            if (length <= sizeof buffer && receiveAll(upstream, buffer, length)) {
                sendAll(client, header, sizeof header);
                sendAll(client, buffer, length);
            }
        }
    }
    if (upstream >= 0)
        close(upstream);
    shutdown(client, SHUT_WR);
    while (waitReadable(client) && recv(client, buffer, sizeof buffer, 0) > 0) {
    }
    close(client);
}

UnansweredPort::UnansweredPort()
{
    // A backlog of none still queues one connection; once that is queued, and never taken,
    // the system drops every later attempt unanswered.
    m_listener = loopbackListener(0, &m_port);
    // Non-blocking, because a blocking connect would hang here as soon as the queue is full.
    for (int i = 0; i < 3; ++i)
        if (const int fd = connectLoopback(m_port, false); fd >= 0)
            m_queued.append(fd);
}

UnansweredPort::~UnansweredPort()
{
    for (const int fd : m_queued)
        close(fd);
    close(m_listener);
}
