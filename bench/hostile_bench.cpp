// Reads each hostile answer shape with the program's answer reader and prints the time it took
// and how much the peak resident memory grew. Each read runs in a child process of its own, so a
// crash or a runaway read is reported and the next one starts clean.
//   ostrel-hostile-bench [CPU_SECONDS_PER_READ]
#include "HostileAnswers.h"

#include "core/status/StatusDocument.h"

#include <QElapsedTimer>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace
{

// Returns the number after "key:" in /proc/self/status, or 0 when no line starts that way. atol
// skips the blanks after the colon and stops at the unit, so "VmHWM:   5120 kB" gives 5120.
long statusKib(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(key) + ":";
    while (std::getline(status, line)) {
        if (line.rfind(prefix, 0) == 0)
            return std::atol(line.c_str() + prefix.size());
    }
    return 0;
}

struct Reading {
    double milliseconds = 0;
    long peakGrowthKib = 0;
    QString outcome;
};

[[noreturn]] void readInChild(const QByteArray& body, int pipeFd, int cpuSeconds)
{
    // The hard limit lies one second above the soft one because the kernel answers the soft limit
    // with SIGXCPU, which measure() recognises, but the hard one with a plain SIGKILL.
    const rlimit cpu{rlim_t(cpuSeconds), rlim_t(cpuSeconds) + 1};
    setrlimit(RLIMIT_CPU, &cpu);
    // Reset the peak so that it starts from what the process holds now.
    std::ofstream("/proc/self/clear_refs") << "5";
    // Sent before the parse, so that the parent has a baseline even if loadXml never returns.
    const long before = statusKib("VmHWM");
    [[maybe_unused]] ssize_t written = write(pipeFd, &before, sizeof before);
    QElapsedTimer timer;
    timer.start();
    StatusDocument document;
    document.loadXml(body);
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    const long after = statusKib("VmHWM");
    written = write(pipeFd, &ms, sizeof ms);
    written = write(pipeFd, &after, sizeof after);
    // The reason varies in size, so its byte length goes first. The cut to 70 counts UTF-16 units;
    // in UTF-8 the text can take more bytes than that.
    const QByteArray reason = document.parseError().reason.left(70).toUtf8();
    const int length = int(reason.size());
    written = write(pipeFd, &length, sizeof length);
    written = write(pipeFd, reason.constData(), size_t(length));
    // _exit skips the destructors, exit handlers and stdio buffers that fork copied from the
    // parent.
    _exit(0);
}

// Forks a child for one read and takes its figures from the pipe in the order readInChild writes
// them: baseline, time, peak, reason length, reason. Both sides must keep the same order and
// types.
Reading measure(const QByteArray& body, int cpuSeconds)
{
    int fds[2];
    if (pipe(fds) != 0)
        std::abort();
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        readInChild(body, fds[1], cpuSeconds);
    }
    // While the parent held this write end open, read() would block instead of reporting end of
    // file after a child's early death.
    close(fds[1]);
    long before = 0;
    Reading reading;
    long after = 0;
    int length = 0;
    const bool started = read(fds[0], &before, sizeof before) == sizeof before;
    const bool finished =
        started && read(fds[0], &reading.milliseconds, sizeof(double)) == ssize_t(sizeof(double));
    if (finished && read(fds[0], &after, sizeof after) == sizeof after &&
        read(fds[0], &length, sizeof length) == sizeof length) {
        QByteArray reason(length, '\0');
        if (read(fds[0], reason.data(), size_t(length)) == length)
            reading.outcome = reason.isEmpty() ? QStringLiteral("read") : QString(reason);
    }
    close(fds[0]);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    // The time is written only after loadXml returns, so without it the read was cut short. The
    // child's CPU time stands in: 1 s and 500,000 µs give 1,500 ms. ru_maxrss is in KiB on Linux,
    // like VmHWM, so the subtraction below still holds.
    if (!finished) {
        reading.milliseconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000 +
                               double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
        reading.outcome = WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU
                              ? QStringLiteral("stopped at the CPU limit")
                              : QStringLiteral("crashed (signal %1)").arg(WTERMSIG(status));
        after = usage.ru_maxrss;
    }
    reading.peakGrowthKib = after - before;
    return reading;
}

} // namespace

int main(int argc, char** argv)
{
    const int cpuSeconds = argc > 1 ? std::atoi(argv[1]) : 30;
    std::printf("%-36s %12s %14s  %s\n", "answer", "time (ms)", "peak +(MiB)", "outcome");
    for (const HostileAnswer& answer : HostileAnswers::all()) {
        const Reading reading = measure(answer.body, cpuSeconds);
        std::printf("%-36s %12.1f %14.1f  %s\n", answer.name, reading.milliseconds,
                    double(reading.peakGrowthKib) / 1024, qPrintable(reading.outcome));
        std::fflush(stdout);
    }
    return 0;
}
