#include "support/RawAnswerServer.h"

#include <cctype>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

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
    m_thread = std::thread([this] { serve(); });
}

RawAnswerServer::~RawAnswerServer()
{
    m_stopping = true;
    shutdown(m_listener, SHUT_RDWR); // wakes the accept
    m_thread.join();
    close(m_listener);
}

QString RawAnswerServer::host() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_port);
}

QList<QByteArray> RawAnswerServer::requests() const
{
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
            if (!std::isalpha(static_cast<unsigned char>(request.front())))
                break;
        }
        {
            const std::lock_guard lock(m_mutex);
            const qsizetype end = request.indexOf("\r\n\r\n");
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
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}
