// Runs the notifier's own parts in one process (the check, the real tray presenter and tray
// icon control on QSystemTrayIcon, the main window) against the local emulator, and prints:
//  - resident memory after 0, 1,000, 5,000 and 10,000 checks (the mail toggles between none
//    and one new message every 100 checks, so the icon changes too);
//  - one check's time, from the request to the tray updated, against curl's time_total for the
//    same URL, interleaved, medians.
//   ostrel-bench-soak EMULATOR_HOST [CHECKS]   (settings come from $XDG_CONFIG_HOME as usual)

#include "core/check/EventLog.h"
#include "core/check/NewMailSound.h"
#include "core/settings/GlobalVar.h"
#include "core/settings/SecretStore.h"
#include "core/settings/SettingsStore.h"
#include "desktop/browser/BrowserStarter.h"
#include "desktop/tray/QtTrayBackend.h"
#include "windows/shell/Notifier.h"

#include BENCH_HTTP_HEADER

#include <httplib.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace
{

// One slot serves every key, since the key argument is ignored: a read returns the value written
// last under whichever key. Before the first write it gives an empty string, still with
// Status::Ok.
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

// Reports that there is no browser, so that a start request launches no process during the run.
class NoBrowser : public BrowserStarter
{
public:
    Result start(const QString&) override { return Result::NoBrowser; }
};

// Takes the first word after "VmRSS:", which the kernel gives in KiB, and converts it: "VmRSS:
// 51200 kB" becomes 50.0. Returns 0 when the line is not found.
double residentMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// Sorts its own copy, so the caller's samples keep their order. An even count gives the upper of
// the two middle values: 400 samples give index 200, the 201st smallest. An empty list gives 0.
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
    if (argc < 2) {
        std::fprintf(stderr, "usage: ostrel-bench-soak EMULATOR_HOST [CHECKS]\n");
        return 2;
    }
    const QString host = QString::fromLatin1(argv[1]);
    const int checks = argc > 2 ? std::atoi(argv[2]) : 10000;
    const QStringList hostPort = host.split(QLatin1Char(':'));
    httplib::Client control(hostPort.value(0).toStdString(), hostPort.value(1).toInt());

    GlobalVar state;
    MemorySecrets secrets;
    SettingsStore settings(secrets);
    NoLog log;
    NoSound sound;
    BENCH_HTTP_CLASS http;
    QtTrayBackend tray;
    NoBrowser browser;
    Notifier notifier(Services{state, settings, log, sound, http, tray, browser, [](int status) {
                                   std::exit(status);
                               }});
    notifier.start();
    // Nothing in main fills in the user name, so it is read only after start(). The control
    // requests below name the emulator's account with it.
    const std::string email = state.sUserName.toStdString();
    QApplication::processEvents();

    // The application's exec() is never called here, so processEvents() must deliver what a check
    // leaves in the event queue. Being part of the lambda, that work also counts in the times
    // measured below.
    auto check = [&] {
        notifier.checker().CheckMail(QString(), QString(), false);
        QApplication::processEvents();
    };
    // Each toggle dates the mail one minute later than the last: the first, at check 100, posts
    // count 1 at 8:01:00 AM, the second count 0 at 8:02:00 AM. Ten thousand checks make 100
    // toggles and end at 9:40:00 AM with no new mail.
    const QDateTime base(QDate(2026, 1, 1), QTime(8, 0));
    int toggles = 0;
    std::printf("resident memory over checks (in-process, %s):\n", BENCH_HTTP_NAME);
    std::printf("  %6d checks: %6.1f MiB\n", 0, residentMiB());
    for (int done = 1; done <= checks; ++done) {
        if (done % 100 == 0) {
            ++toggles;
            const std::string date = base.addSecs(60 * toggles)
                                         .toString(QStringLiteral("M/d/yyyy h:mm:ss AP"))
                                         .toStdString();
            const std::string count = (toggles % 2) ? "1" : "0";
            control.Post("/control/mail",
                         httplib::Params{{"email", email}, {"count", count}, {"date", date}});
        }
        check();
        // The last check is printed whatever its number, and just once if it is also a milestone:
        // 2,500 checks give lines at 0, 1,000 and 2,500.
        if (done == 1000 || done == 5000 || done == 10000 || done == checks)
            std::printf("  %6d checks: %6.1f MiB\n", done, residentMiB());
        std::fflush(stdout);
    }

    // One check against curl on the same URL, interleaved: 10 checks, then one curl, repeated.
    control.Post("/control/mail", httplib::Params{{"email", email}, {"count", "0"}});
    const QString url = notifier.checker().requestUrl(QString(), QString(), false);
    std::vector<double> checkMs, curlMs;
    QElapsedTimer timer;
    // Forty rounds give 400 check times and 40 curl times. Alternating them spreads a slow spell
    // of the machine over both sides of the ratio.
    for (int round = 0; round < 40; ++round) {
        for (int i = 0; i < 10; ++i) {
            timer.start();
            check();
            checkMs.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        QProcess curl;
        // With the body sent to /dev/null, standard output holds only time_total in seconds, so
        // "0.001250" becomes 1.25 ms. curl measures it itself, so the cost of starting its process
        // stays out.
        curl.start(QStringLiteral("curl"),
                   {QStringLiteral("-s"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                    QStringLiteral("-w"), QStringLiteral("%{time_total}"), url});
        curl.waitForFinished();
        curlMs.push_back(curl.readAllStandardOutput().trimmed().toDouble() * 1000.0);
    }
    const double ours = median(checkMs), theirs = median(curlMs);
    std::printf("one check, request to tray updated: %.3f ms; curl time_total: %.3f ms; ratio "
                "%.2f (goal at most 1.1)\n",
                ours, theirs, ours / theirs);
    std::fflush(stdout);
    // _Exit runs no destructors and flushes no stdio, so the fflush above must come first for the
    // figures to reach a redirected output.
    std::_Exit(0);
}
