/*
 * Binds a datagram socket at /dev/log and checks the bytes that one event log write sends there.
 * The socket has to be bound before the write, so that the entry finds a listener. The test skips
 * itself without root, when the path already exists, or when the bind fails.
 */
#include "desktop/syslog/SyslogEventLog.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{

// Stands where syslog(3) writes, for as long as it lives.
class DevLogSocket
{
public:
    DevLogSocket()
    {
        fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, kPath);
        if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            bound = true;
        } else {
            why = std::strerror(errno);
        }
    }
    ~DevLogSocket()
    {
        // Only a path this object bound is removed; after a failed bind it may belong to another
        // process.
        if (bound)
            unlink(kPath);
        close(fd);
    }
    std::string receive()
    {
        pollfd ready{fd, POLLIN, 0};
        // Waits up to 10 seconds; a timeout or error yields an empty string, which then fails the
        // test's <14> check.
        if (poll(&ready, 1, 10000) != 1)
            return {};
        char buffer[65536];
        const ssize_t size = recv(fd, buffer, sizeof buffer, 0);
        return size > 0 ? std::string(buffer, size_t(size)) : std::string();
    }

    static constexpr const char* kPath = "/dev/log";
    int fd = -1;
    bool bound = false;
    std::string why;
};

TEST(SyslogEventLog, WritesOneEntryWhereSyslogListens)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "binding /dev/log needs root";
    if (access(DevLogSocket::kPath, F_OK) == 0)
        GTEST_SKIP() << "/dev/log belongs to a running syslog";
    DevLogSocket devLog;
    if (!devLog.bound)
        GTEST_SKIP() << "cannot bind /dev/log: " << devLog.why;

    SyslogEventLog log;
    log.write(QStringLiteral("XML Error...\r\nreason:HTTP status 500\r\nurl:é\r\n"));
    const std::string entry = devLog.receive();

    // User facility, informational: <14>, then the time stamp, the tag with our pid, the text.
    EXPECT_EQ(entry.rfind("<14>", 0), 0u) << entry;
    const std::string tag = "ostrel-notifier[" + std::to_string(getpid()) + "]: ";
    // Has to stop here on a missing tag: npos plus the tag's length would wrap round to a small,
    // wrong offset below.
    ASSERT_NE(entry.find(tag), std::string::npos) << entry;
    EXPECT_EQ(entry.substr(entry.find(tag) + tag.size()),
              "XML Error...\r\nreason:HTTP status 500\r\nurl:\xC3\xA9\r\n");
}

} // namespace
