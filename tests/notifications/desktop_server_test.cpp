#include "support/PrivateBus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// The test desktop's session bus starts Xfce's notification server for
// org.freedesktop.Notifications, even on a machine where another desktop's server for that name
// is installed as well (KDE Plasma's, which never answers outside Plasma): the notification
// tests talk to the server they expect. Shown on buses of the test's own, set up as the test
// desktop's (the same environment, so the same service folders), with a stand-in for the other
// desktop's server where the system's services are.

namespace
{

struct Answer {
    QString error; // the D-Bus error, empty when the server answered
    QString name;  // the server's name from GetServerInformation
};

// Asks a bus that starts the desktop's services for the notification server's name; the
// environment is the bus's, which the services it starts see too.
Answer askServerName(const QProcessEnvironment& environment)
{
    PrivateBus bus(PrivateBus::Address::Kept, PrivateBus::Services::Desktop, environment);
    const QString connectionName = QStringLiteral("server-name");
    Answer answer;
    {
        QDBusConnection asker =
            QDBusConnection::connectToBus(QString::fromUtf8(bus.address()), connectionName);
        const QDBusMessage reply =
            asker.call(QDBusMessage::createMethodCall(
                           "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                           "org.freedesktop.Notifications", "GetServerInformation"),
                       QDBus::Block, 30000);
        if (reply.type() == QDBusMessage::ReplyMessage)
            answer.name = reply.arguments().value(0).toString();
        else
            answer.error = reply.errorName() + ": " + reply.errorMessage();
    }
    QDBusConnection::disconnectFromBus(connectionName);
    return answer; // the bus ends here, with the server and what it started
}

} // namespace

TEST(TestDesktopServer, TheBusStartsXfcesServerWhereverAnotherIsInstalled)
{
    if (qEnvironmentVariableIsEmpty("OSTREL_DESKTOP_DIR"))
        GTEST_SKIP() << "not on the test desktop";

    // The other desktop's server, first in the system's service folders: it never takes the
    // name, as Plasma's does not outside Plasma.
    QTemporaryDir other;
    ASSERT_TRUE(QDir().mkpath(other.filePath("dbus-1/services")));
    QFile service(other.filePath("dbus-1/services/org.freedesktop.Notifications.service"));
    ASSERT_TRUE(service.open(QIODevice::WriteOnly));
    service.write("[D-BUS Service]\nName=org.freedesktop.Notifications\nExec=/bin/false\n");
    service.close();
    QTemporaryDir empty;    // a runtime and data folder with no services
    QTemporaryDir settings; // xfconfd's, away from the test desktop's
    const QString systemDirs = other.path() + ":/usr/local/share:/usr/share";

    struct Row {
        const char* what;
        bool rigFolders; // the test desktop's runtime and data folders
        bool xfce;       // Xfce's server answers
    };
    const Row rows[] = {
        {"the test desktop's bus", true, true},
        {"a bus without the test desktop's folders", false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_DATA_DIRS", systemDirs);
        environment.insert("XDG_CONFIG_HOME", settings.path());
        if (!row.rigFolders) {
            environment.insert("XDG_RUNTIME_DIR", empty.path());
            environment.insert("XDG_DATA_HOME", empty.path());
        }
        const Answer answer = askServerName(environment);
        if (row.xfce) {
            EXPECT_EQ(answer.name.toStdString(), "Xfce Notify Daemon")
                << answer.error.toStdString();
        } else {
            EXPECT_TRUE(answer.name.isEmpty()) << "the other server is started instead";
            EXPECT_TRUE(answer.error.startsWith("org.freedesktop.DBus.Error.Spawn"))
                << answer.error.toStdString();
        }
    }
}
