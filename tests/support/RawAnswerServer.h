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
