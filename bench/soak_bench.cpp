// Runs many checks in this process against the emulator and prints how resident memory and
// open file descriptors moved between the end of a warm-up and the end: the core should hold
// nothing from one check to the next. Under AddressSanitizer, LeakSanitizer reports any leak at
// exit. Figures only.
//   ostrel-soak-bench DEVSERVER [CHECKS]
#include "core/check/CheckHost.h"
#include "core/check/EventLog.h"
#include "core/check/MailChecker.h"
#include "core/check/NewMailSound.h"
#include "core/settings/GlobalVar.h"
#include "core/settings/SecretStore.h"
#include "core/settings/SettingsStore.h"
#include "core/status/PlainHttpGetter.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <fstream>
#include <string>

namespace
{

// Stands in for the tray so that the checker runs without a GUI. It keeps only the newest tool
// tip, which main prints at the end as a sign of how the checks went.
class CountingHost : public CheckHost
{
public:
    void setTrayIcon(TrayPicture) override { ++calls; }
    void setTrayToolTip(const QString& text) override { lastTip = text; }
    void shutDownNow() override {}
    void showNewMailPopup() override { ++popups; }
    int calls = 0;
    int popups = 0;
    QString lastTip;
};

// Holds nothing: a read reports NotFound and leaves its output argument untouched, and a write is
// accepted but dropped. The password therefore has to come from the state that main fills in.
class NoSecrets : public SecretStore
{
public:
    Status read(const QString&, QString*) override { return Status::NotFound; }
    Status write(const QString&, const QString&) override { return Status::Ok; }
    Status remove(const QString&) override { return Status::Ok; }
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

// Reads the number behind the six characters of "VmRSS:", in KiB: "VmRSS:   20480 kB" gives 20480.
// Returns 0 when no such line is found.
long residentKib()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    }
    return 0;
}

// Listing the directory can itself take a descriptor, in both readings alike, so the difference
// between two calls tells more than either count.
int openFiles()
{
    return int(QDir(QStringLiteral("/proc/self/fd"))
                   .entryList(QDir::NoDotAndDotDot | QDir::System)
                   .size());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s DEVSERVER [CHECKS]\n", argv[0]);
        return 2;
    }
    const int checks = argc > 2 ? std::atoi(argv[2]) : 10000;
    QProcess server;
    server.start(QString::fromLocal8Bit(argv[1]),
                 {QStringLiteral("--account"), QStringLiteral("jo@ex.test:pw")});
    if (!server.waitForReadyRead(10000))
        return 1;
    const QString host = QString::fromUtf8(server.readLine()).trimmed().section(' ', -1);

    QTemporaryDir dir;
    NoSecrets secrets;
    // A settings file in a temporary directory keeps the run away from the user's own
    // configuration. QTemporaryDir removes it when main returns.
    SettingsStore settings(secrets, dir.filePath(QStringLiteral("Ostrel.conf")));
    GlobalVar state;
    state.sServerName = host;
    state.sUserName = QStringLiteral("jo@ex.test");
    state.sPassword = QStringLiteral("pw");
    CountingHost tray;
    NoLog log;
    NoSound sound;
    PlainHttpGetter http;
    MailChecker checker(state, settings, tray, log, sound, http);

    // 10,000 checks warm up for 200, 500 for 50, and fewer than 10 for none, so that a short run
    // still has checks left to measure.
    const int warmUp = std::min(200, checks / 10);
    long residentAfterWarmUp = 0;
    int filesAfterWarmUp = 0;
    QElapsedTimer timer;
    // The password follows i % 3 and the flag i % 2, so the pairs repeat every six checks and each
    // password meets both flag values.
    for (int i = 0; i < checks; ++i) {
        // The baseline is taken before check number warmUp runs, so the timer covers checks -
        // warmUp checks: 9,800 of 10,000.
        if (i == warmUp) {
            residentAfterWarmUp = residentKib();
            filesAfterWarmUp = openFiles();
            timer.start();
        }
        // Every third check fails to read its answer, so both paths are soaked.
        checker.CheckMail(QString(), i % 3 == 2 ? QStringLiteral("x") : QString(), i % 2 == 0);
    }
    // The clock is read before /proc is, which keeps the cost of those readings out of the time
    // per check.
    const qint64 ms = timer.elapsed();
    const long resident = residentKib();
    const int files = openFiles();
    std::printf("checks:                  %d (%d after the warm-up, %.2f ms each)\n", checks,
                checks - warmUp, double(ms) / std::max(1, checks - warmUp));
    std::printf(
        "resident memory:         %ld KiB after the warm-up, %ld KiB at the end (%+ld KiB)\n",
        residentAfterWarmUp, resident, resident - residentAfterWarmUp);
    std::printf("open file descriptors:   %d after the warm-up, %d at the end (%+d)\n",
                filesAfterWarmUp, files, files - filesAfterWarmUp);
    std::printf("last tip:                %s\n", qPrintable(tray.lastTip));
    // Waiting after the kill keeps the QProcess from being destroyed while the emulator still
    // runs.
    server.kill();
    server.waitForFinished();
    return 0;
}
