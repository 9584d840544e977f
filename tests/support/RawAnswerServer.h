#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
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

private:
    void serve();

    QByteArray m_answer;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::thread m_thread;
};
