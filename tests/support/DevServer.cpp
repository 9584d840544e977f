/*
 * Starts the emulator as a child process, learns its addresses from the lines it prints, and talks
 * to it over blocking libcurl requests. The constructor returns only once those lines are read, so
 * host(), port() and tlsHost() are settled from then on. control() posts forms to change the
 * server's state, while requests() reads back through get() what the server has recorded. A
 * startup failure throws, but a refused control request is reported as a test failure and the test
 * runs on.
 */
#include "support/DevServer.h"

#include <QDateTime>
#include <QLocale>
#include <QUrl>
#include <gtest/gtest.h>

#include <curl/curl.h>

#include <stdexcept>

namespace
{

// libcurl aborts a transfer when this returns less than it was handed, so the full size is
// returned.
size_t collect(char* data, size_t size, size_t count, void* target)
{
    static_cast<QByteArray*>(target)->append(data, qsizetype(size * count));
    return size * count;
}

// A blocking request; an empty form means GET.
bool transfer(const QByteArray& url, const QByteArray* form, QByteArray* body, long* status)
{
    CURL* curl = curl_easy_init();
    if (!curl)
        return false;
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, body);
    if (form) {
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, form->constData());
        // The size is given so that libcurl does not measure the text itself. It does not copy the
        // form either, so the form must outlive the transfer. An empty but non-null form is still
        // sent as a POST.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, long(form->size()));
    }
    const CURLcode result = curl_easy_perform(curl);
    if (status)
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, status);
    curl_easy_cleanup(curl);
    // Tells only whether the transfer worked: a 404 answer is a success here, and callers that
    // care must look at the status.
    return result == CURLE_OK;
}

} // namespace

DevServer::DevServer(const QStringList& extraArguments)
{
    const QString program = qEnvironmentVariable("OSTREL_DEVSERVER");
    if (program.isEmpty())
        throw std::runtime_error("OSTREL_DEVSERVER is not set");
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Port 0 lets the system pick a free port, so servers can run side by side; the real number
    // comes from the first output line. If a check below throws, ~DevServer() does not run, but
    // the QProcess member's own destructor kills the child.
    m_process.start(program,
                    QStringList{QStringLiteral("--port"), QStringLiteral("0")} + extraArguments);
    if (!m_process.waitForStarted(10000))
        throw std::runtime_error("ostrel-devserver did not start");
    // Output may arrive in pieces, so one wakeup need not mean a complete line.
    while (!m_process.canReadLine()) {
        if (!m_process.waitForReadyRead(10000))
            throw std::runtime_error("ostrel-devserver said nothing");
    }
    const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
    const QString prefix = QStringLiteral("ostrel-devserver listening on ");
    if (!line.startsWith(prefix))
        throw std::runtime_error("ostrel-devserver said: " + line.toStdString());
    m_host = line.mid(prefix.size());
    m_port = m_host.section(QLatin1Char(':'), 1).toInt();
    // The TLS line comes second, so it can be read only after the plain one has been taken.
    if (extraArguments.contains(QStringLiteral("--tls-cert"))) {
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(10000))
                throw std::runtime_error("ostrel-devserver named no TLS port");
        }
        const QString tlsLine = QString::fromUtf8(m_process.readLine()).trimmed();
        const QString tlsPrefix = QStringLiteral("ostrel-devserver listening for TLS on ");
        if (!tlsLine.startsWith(tlsPrefix))
            throw std::runtime_error("ostrel-devserver said: " + tlsLine.toStdString());
        m_tlsHost = tlsLine.mid(tlsPrefix.size());
    }

    // A proxy of the machine's must not stand between a test and its local server.
    for (const char* name : {"no_proxy", "NO_PROXY"}) {
        QByteArray hosts = qgetenv(name);
        if (!hosts.split(',').contains("127.0.0.1"))
            qputenv(name, hosts.isEmpty() ? QByteArray("127.0.0.1") : hosts + ",127.0.0.1");
    }
}

QStringList DevServer::tlsArguments(const QString& certificate)
{
    const QString dir = qEnvironmentVariable("OSTREL_TEST_TLS");
    if (dir.isEmpty())
        throw std::runtime_error("OSTREL_TEST_TLS is not set");
    // Each certificate is paired with the same server.key.
    return {QStringLiteral("--tls-cert"), dir + QLatin1Char('/') + certificate + ".pem",
            QStringLiteral("--tls-key"), dir + QStringLiteral("/server.key")};
}

QByteArray DevServer::testCa()
{
    return qgetenv("OSTREL_TEST_TLS") + "/ca.pem";
}

DevServer::~DevServer()
{
    m_process.kill();
    m_process.waitForFinished(5000);
}

void DevServer::control(const QString& path, const QList<std::pair<QString, QString>>& params)
{
    QByteArray form;
    for (const auto& [key, value] : params) {
        if (!form.isEmpty())
            form += '&';
        // Both halves are encoded so that "&" or "=" inside a value cannot split the form: key "a"
        // with value "x&y" becomes "a=x%26y".
        form += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
    }
    QByteArray body;
    long status = 0;
    const QByteArray url = "http://" + m_host.toLatin1() + path.toUtf8();
    if (!transfer(url, &form, &body, &status) || status != 200)
        ADD_FAILURE() << "control " << path.toStdString() << " failed (" << status
                      << "): " << body.toStdString();
}

QStringList DevServer::requests()
{
    return QString::fromUtf8(get(QStringLiteral("/control/requests")))
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QByteArray DevServer::get(const QString& pathAndQuery, long* status)
{
    QByteArray body;
    const QByteArray url = "http://" + m_host.toLatin1() + pathAndQuery.toLatin1();
    if (!transfer(url, nullptr, &body, status))
        return QByteArray();
    return body;
}

QString DevServer::mailDate(int secondsFromNow)
{
    // The locale is fixed because the AM/PM text would otherwise follow the machine's language.
    return QLocale(QLocale::English, QLocale::UnitedStates)
        .toString(QDateTime::currentDateTime().addSecs(secondsFromNow), "M/d/yyyy h:mm:ss AP");
}
