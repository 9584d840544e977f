#pragma once

#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <utility>

// The service emulator ($OSTREL_DEVSERVER) running on a free port of 127.0.0.1 for as long as
// this object lives. Throws when it cannot start.
class DevServer
{
public:
    explicit DevServer(const QStringList& extraArguments = {});
    ~DevServer();
    DevServer(const DevServer&) = delete;
    DevServer& operator=(const DevServer&) = delete;

    // "127.0.0.1:PORT", as GlobalVar::sServerName holds it.
    QString host() const { return m_host; }
    int port() const { return m_port; }

    // POSTs the parameters as a form to a control path such as "/control/mail"; a refusal
    // fails the running test.
    void control(const QString& path, const QList<std::pair<QString, QString>>& params = {});
    // The request targets the status and inbox pages received, oldest first, bytes as sent.
    QStringList requests();
    // A GET of any path on the server; the body, or an empty array on failure.
    QByteArray get(const QString& pathAndQuery, long* status = nullptr);

private:
    QProcess m_process;
    QString m_host;
    int m_port = 0;
};
