// The job's floor: the bare tray program (bench/floor) that first does what the notifier's job
// cannot do without, with the field's libraries: it reads one secret with QtKeychain and fetches
// the status page once with libcurl ($OSTREL_BENCH_STATUS_URL, https in the bench), then shows
// its icon.

#include <QApplication>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTimer>
#include <curl/curl.h>
#include <qt6keychain/keychain.h>

#include <memory>

namespace
{

const QString kService = QStringLiteral("ostrel-bench-job-floor");

size_t keep(char* data, size_t size, size_t count, void* body)
{
    static_cast<QByteArray*>(body)->append(data, qsizetype(size * count));
    return size * count;
}

QByteArray fetch(const QByteArray& url)
{
    QByteArray body;
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, keep);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
    // The bench's test CA, taken as the notifier takes it (libcurl itself reads no environment).
    const QByteArray trust = qgetenv("SSL_CERT_FILE");
    if (!trust.isEmpty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, trust.constData());
    curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    return body;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    curl_global_init(CURL_GLOBAL_DEFAULT);
    QPixmap picture(16, 16);
    picture.fill(Qt::darkBlue);
    QSystemTrayIcon icon{QIcon(picture)};
    QByteArray answer;
    const auto fetchAndShow = [&](const QString& secret) {
        answer = fetch(qgetenv("OSTREL_BENCH_STATUS_URL") + secret.toUtf8());
        icon.setToolTip(QStringLiteral("job floor"));
        icon.show();
    };

    auto* read = new QKeychain::ReadPasswordJob(kService);
    read->setKey(QStringLiteral("Password"));
    QObject::connect(read, &QKeychain::Job::finished, &app, [&, read] {
        if (read->error() != QKeychain::EntryNotFound) {
            fetchAndShow(read->textData());
            return;
        }
        // The first start of a run stores the secret for the measured ones.
        auto* write = new QKeychain::WritePasswordJob(kService);
        write->setKey(QStringLiteral("Password"));
        write->setTextData(QStringLiteral("pw"));
        QObject::connect(write, &QKeychain::Job::finished, &app,
                         [&] { fetchAndShow(QStringLiteral("pw")); });
        write->start();
    });
    read->start();

    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start(1000);
    return QApplication::exec();
}
