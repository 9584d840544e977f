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
    // The TLS listener's "127.0.0.1:PORT" when started with tlsArguments(), else empty. It
    // serves the same pages from the same state.
    QString tlsHost() const { return m_tlsHost; }

    // The arguments for a TLS listener with one of the test certificates ($OSTREL_TEST_TLS):
    // "server" (127.0.0.1 and localhost, signed by the test CA), "expired", "wronghost" (for
    // another host) or "selfsigned".
    static QStringList tlsArguments(const QString& certificate = QStringLiteral("server"));
    // The test CA, for SSL_CERT_FILE.
    static QByteArray testCa();
    // A mail date as the service writes it, this many seconds from now.
    static QString mailDate(int secondsFromNow = 0);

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
    QString m_tlsHost;
    int m_port = 0;
};
