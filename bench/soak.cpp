// Runs the notifier's own parts in one process (the checker, the real tray presenter and tray
// icon on QSystemTrayIcon, the main window) against the local emulator, many checks in a row,
// and prints resident memory after 0, 1,000, 5,000 and 10,000 checks and the open files. Every
// third check is the person's and refused (a wrong password), the others are timed checks a minute
// apart, run by the scheduler on a clock that jumps to each due minute; the mail count changes
// every 100 checks, so the failure path, the scheduler, the icon and the tip are all soaked. Under
// AddressSanitizer, LeakSanitizer reports any leak at exit. With --against-curl it then times one
// check, from the request to the tray updated, against curl's time_total for the same URL,
// interleaved, medians. Figures only.
//   ostrel-soak-bench DEVSERVER [CHECKS] [--against-curl]

#include "core/check/EventLog.h"
#include "core/check/NewMailSound.h"
#include "core/settings/GlobalVar.h"
#include "core/settings/SecretStore.h"
#include "core/settings/SettingsKeys.h"
#include "core/settings/SettingsStore.h"
#include "core/status/CurlHttpGetter.h"
#include "desktop/browser/BrowserStarter.h"
#include "desktop/tray/QtTrayBackend.h"
#include "windows/shell/Notifier.h"

#include <httplib.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace
{

class MemorySecrets : public SecretStore
{
public:
    Status read(const QString&, QString* secret) override
    {
        *secret = m_secret;
        return Status::Ok;
    }
    Status write(const QString&, const QString& secret) override
    {
        m_secret = secret;
        return Status::Ok;
    }
    Status remove(const QString&) override { return Status::Ok; }

private:
    QString m_secret;
};

class NoLog : public EventLog
{
public:
    void write(const QString&) override {}
};

class NoSound : public NewMailSound
{
public:
    void play() override {}
};

class NoBrowser : public BrowserStarter
{
public:
    Result start(const QString&) override { return Result::NoBrowser; }
};

double residentMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

qsizetype openFiles()
{
    return QDir(QStringLiteral("/proc/self/fd"))
        .entryList(QDir::NoDotAndDotDot | QDir::System)
        .size();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    const QStringList arguments = QApplication::arguments().mid(1);
    if (arguments.isEmpty()) {
        std::fprintf(stderr, "usage: ostrel-soak-bench DEVSERVER [CHECKS] [--against-curl] "
                             "[--tls CERTIFICATE_DIR]\n");
        return 2;
    }
    const int checks = arguments.value(1, QStringLiteral("10000")).toInt();
    const bool againstCurl = arguments.contains(QStringLiteral("--against-curl"));
    // Over TLS, as the checks of a server that offers it go: the emulator's secure port with
    // the build's test certificates.
    const qsizetype tlsAt = arguments.indexOf(QStringLiteral("--tls"));
    const QString tlsDir = tlsAt > 0 ? arguments.value(tlsAt + 1) : QString();
    const std::string email = "jo@ex.test";

    QProcess server;
    QStringList serverArguments{QStringLiteral("--account"), QStringLiteral("jo@ex.test:pw")};
    if (!tlsDir.isEmpty()) {
        serverArguments << QStringLiteral("--tls-cert") << tlsDir + QStringLiteral("/server.pem")
                        << QStringLiteral("--tls-key") << tlsDir + QStringLiteral("/server.key");
        // The notifier takes SSL_CERT_FILE; curl's command line, CURL_CA_BUNDLE.
        const QByteArray trust = (tlsDir + QStringLiteral("/ca.pem")).toLocal8Bit();
        qputenv("SSL_CERT_FILE", trust);
        qputenv("CURL_CA_BUNDLE", trust);
    }
    server.start(arguments.first(), serverArguments);
    auto nextLine = [&server] {
        while (!server.canReadLine())
            if (!server.waitForReadyRead(10000))
                return QString();
        return QString::fromUtf8(server.readLine()).trimmed().section(' ', -1);
    };
    const QString controlHost = nextLine();
    const QString host = tlsDir.isEmpty() ? controlHost : nextLine();
    if (host.isEmpty())
        return 1;
    const QStringList hostPort = controlHost.split(QLatin1Char(':'));
    httplib::Client control(hostPort.value(0).toStdString(), hostPort.value(1).toInt());

    // The account as a person leaves it, with timed checks every minute and no popup.
    QTemporaryDir dir;
    MemorySecrets secrets;
    SettingsStore settings(secrets, dir.filePath(QStringLiteral("Ostrel.conf")));
    settings.Save(SettingsKeys::ServerName, host);
    settings.Save(SettingsKeys::UserName, QString::fromStdString(email));
    settings.SaveProtected(SettingsKeys::Password, QStringLiteral("pw"));
    settings.Save(SettingsKeys::ShowPopup, QStringLiteral("0"));
    settings.Save(SettingsKeys::UpdateOn, QStringLiteral("1"));
    settings.Save(SettingsKeys::UpdateDelay, QStringLiteral("1"));

    GlobalVar state;
    NoLog log;
    NoSound sound;
    CurlHttpGetter http;
    QtTrayBackend tray;
    NoBrowser browser;
    Notifier notifier(Services{state, settings, log, sound, http, tray, browser, [](int status) {
                                   std::exit(status);
                               }});
    // Hours of timed checks in minutes: the scheduler's clock jumps to each due minute, and the
    // scheduler wakes as its timer would wake it there.
    qint64 clockMs = 0;
    notifier.scheduler().setClock([&clockMs] { return clockMs; });
    notifier.start();
    QApplication::processEvents();

    auto check = [&](const QString& password = QString()) {
        notifier.checker().CheckMail(QString(), password, CheckMode::Normal);
        QApplication::processEvents();
    };
    auto timedCheck = [&] {
        clockMs = notifier.scheduler().wakeAt();
        notifier.scheduler().wake();
        QApplication::processEvents();
    };
    const QDateTime base(QDate(2026, 1, 1), QTime(8, 0));
    int toggles = 0;
    const qsizetype filesAtStart = openFiles();
    std::printf("resident memory over checks (in-process, every third refused):\n");
    std::printf("  %6d checks: %6.1f MiB\n", 0, residentMiB());
    // The growth that counts comes after the first thousand: by then every cache and pool the
    // libraries keep has its size, so what grows later grows with the hours.
    double residentAtThousand = 0, residentAtEnd = 0;
    QElapsedTimer elapsed;
    elapsed.start();
    for (int done = 1; done <= checks; ++done) {
        if (done % 100 == 0) {
            ++toggles;
            const std::string date = base.addSecs(60 * toggles)
                                         .toString(QStringLiteral("M/d/yyyy h:mm:ss AP"))
                                         .toStdString();
            control.Post("/control/mail", httplib::Params{{"email", email},
                                                          {"count", toggles % 2 ? "1" : "0"},
                                                          {"date", date}});
        }
        // Every third is the person's, with a wrong password; the others are timed.
        if (done % 3 == 0)
            check(QStringLiteral("x"));
        else
            timedCheck();
        if (done == 1000 || done == 5000 || done == 10000 || done == checks) {
            const double resident = residentMiB();
            std::printf("  %6d checks: %6.1f MiB\n", done, resident);
            if (done == 1000)
                residentAtThousand = resident;
            residentAtEnd = resident;
        }
        std::fflush(stdout);
    }
    std::printf("%.2f ms a check; open files %lld at the start, %lld at the end\n",
                double(elapsed.elapsed()) / std::max(1, checks), qlonglong(filesAtStart),
                qlonglong(openFiles()));
    const bool encrypted =
        notifier.checker().lastConnection() == MailChecker::Connection::Encrypted;
    std::printf("the checks went %s\n", encrypted ? "over TLS" : "in the clear (no TLS answered)");
    // Each timed check must have reached the server: a scheduler that slept through its due
    // minute would make the soak look cheap.
    const auto requests = control.Get("/control/requests");
    const qsizetype timedSent = requests
                                    ? QByteArray::fromStdString(requests->body).count("PWD=pw") - 1
                                    : -1; // less start-up's
    std::printf("timed checks that reached the server: %lld of %d, over %.1f days of minutes\n",
                qlonglong(timedSent), checks - checks / 3, double(clockMs) / 86400000.0);
    if (checks > 1000)
        std::printf("resident memory grew %+.2f MiB from 1000 to %d checks (goal: within 1 MiB)\n",
                    residentAtEnd - residentAtThousand, checks);

    if (againstCurl) {
        // 10 checks, then one curl, repeated.
        control.Post("/control/mail", httplib::Params{{"email", email}, {"count", "0"}});
        const QString url = notifier.checker().requestUrl(QString(), QString(), CheckMode::Normal);
        std::vector<double> checkMs, curlMs;
        QElapsedTimer timer;
        for (int round = 0; round < 40; ++round) {
            for (int i = 0; i < 10; ++i) {
                timer.start();
                check();
                checkMs.push_back(double(timer.nsecsElapsed()) / 1e6);
            }
            QProcess curl;
            // The same URL the check sent last: https://, or http:// where no TLS answered.
            const QString sent =
                notifier.checker().lastConnection() == MailChecker::Connection::Encrypted
                    ? url
                    : notifier.checker().requestUrl(QString(), QString(), CheckMode::Normal, false);
            curl.start(QStringLiteral("curl"),
                       {QStringLiteral("-s"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                        QStringLiteral("-w"), QStringLiteral("%{time_total}"), sent});
            curl.waitForFinished();
            curlMs.push_back(curl.readAllStandardOutput().trimmed().toDouble() * 1000.0);
        }
        const double ours = median(checkMs), theirs = median(curlMs);
        std::printf("one check, request to tray updated: %.3f ms; curl time_total: %.3f ms; "
                    "ratio %.2f (goal at most 1.1)\n",
                    ours, theirs, ours / theirs);
    }
    std::fflush(stdout);
    server.kill();
    server.waitForFinished();
    return 0;
}
