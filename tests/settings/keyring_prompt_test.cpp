// A locked keyring, unlocked by the person at the desktop's own prompt: the real gnome-keyring
// asks through the real gcr-prompter window, which is answered with real X input.

#include "desktop/keyring/KeychainSecretStore.h"
#include "support/Desktop.h"
#include "support/DevServer.h"
#include "support/KeyringCalls.h"
#include "support/KeyringDesktop.h"
#include "support/ProgramUnderTest.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <future>
#include <thread>

using Status = SecretStore::Status;
using namespace std::chrono_literals;

namespace
{

using namespace KeyringDesktop;

class KeyringPromptTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!QDBusConnection::sessionBus().isConnected())
            GTEST_SKIP() << "no session bus";
        m_collection = defaultCollection();
        ASSERT_NE(m_collection.path(), "/");
        ASSERT_TRUE(unlockWithoutPrompt(m_collection));
        m_daemon = keyringOwner();
    }

    // Every case leaves the keyring as the other tests on this desktop expect it: unlocked.
    void TearDown() override
    {
        if (m_collection.path().isEmpty())
            return;
        EXPECT_TRUE(unlockWithoutPrompt(m_collection));
        Desktop::waitFor([] { return promptWindow().isEmpty(); }, 5000);
    }

    QDBusObjectPath m_collection;
    QString m_daemon;
};

const QString kService = KeychainSecretStore::serviceFor("/tmp/keyring-prompt/Ostrel.conf");

} // namespace

TEST_F(KeyringPromptTest, APersonUnlocksTheKeyringAtItsPrompt)
{
    enum Operation { Read, Write };
    const struct {
        const char* name;
        Operation operation;
        Answer answer;
        std::chrono::milliseconds bound;
        Status expected;
    } cases[] = {
        {"read-password", Read, Answer::KeyringPassword, 60s, Status::Ok},
        // The keyring library tells a cancelled prompt as no entry; the store tells it as such.
        {"read-escape", Read, Answer::Escape, 60s, Status::Denied},
        {"read-nobody", Read, Answer::Nobody, 6s, Status::TimedOut},
        {"write-password", Write, Answer::KeyringPassword, 60s, Status::Ok},
        {"write-escape", Write, Answer::Escape, 60s, Status::Denied},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(unlockWithoutPrompt(m_collection));
        KeychainSecretStore unlockedStore(10s, kService);
        ASSERT_EQ(unlockedStore.write("Password", "stored earlier"), Status::Ok);
        ASSERT_TRUE(lock(m_collection));

        // The call blocks until the person answers, as it does at the program's start.
        KeychainSecretStore store(c.bound, kService);
        QString read;
        QElapsedTimer clock;
        clock.start();
        std::future<Status> call = std::async(std::launch::async, [&] {
            switch (c.operation) {
            case Read:
                return store.read("Password", &read);
            case Write:
                return store.write("Password", "written at the prompt");
            }
            return Status::Failed;
        });

        QString window;
        ASSERT_TRUE(Desktop::waitFor([&] { return !(window = promptWindow()).isEmpty(); }, 20000))
            << "no prompt came";
        // Drawn only once mapped and painted.
        QTest::qWait(500);
        expectPromptShown(window, QStringLiteral("keyring-prompt-") + c.name);
        EXPECT_EQ(call.wait_for(0s), std::future_status::timeout) << "the call waits for it";
        answer(window, c.answer);

        ASSERT_EQ(call.wait_for(c.bound + 10s), std::future_status::ready);
        EXPECT_EQ(call.get(), c.expected);
        EXPECT_EQ(keyringOwner(), m_daemon) << "the keyring daemon still runs";
        EXPECT_EQ(isLocked(m_collection), c.answer != Answer::KeyringPassword);
        if (c.answer == Answer::Nobody) {
            EXPECT_GE(clock.elapsed(), c.bound.count() * 9 / 10) << "the person was given the time";
            EXPECT_LT(clock.elapsed(), c.bound.count() + 3000) << "but no more";
            // The prompt stays for the person, who answers it later: the keyring is unlocked
            // for the next call, which needs no prompt.
            QTest::qWait(1000);
            ASSERT_EQ(promptWindow(), window) << "the prompt is left open";
            answer(window, Answer::KeyringPassword);
            EXPECT_TRUE(Desktop::waitFor([&] { return !isLocked(m_collection); }, 10000));
            QString later;
            EXPECT_EQ(store.read("Password", &later), Status::Ok);
            EXPECT_EQ(later, "stored earlier");
        }
        EXPECT_TRUE(Desktop::waitFor([] { return promptWindow().isEmpty(); }, 5000))
            << "the prompt is gone once answered";
        EXPECT_EQ(keyringOwner(), m_daemon) << "the keyring daemon still runs";

        // What the keyring holds afterwards, seen through an unlocked keyring.
        ASSERT_TRUE(unlockWithoutPrompt(m_collection));
        QString held;
        const Status holds = unlockedStore.read("Password", &held);
        if (c.expected != Status::Ok) {
            EXPECT_EQ(holds, Status::Ok);
            EXPECT_EQ(held, "stored earlier") << "a refused call changes nothing";
        } else if (c.operation == Read) {
            EXPECT_EQ(read, "stored earlier");
        } else {
            EXPECT_EQ(holds, Status::Ok);
            EXPECT_EQ(held, "written at the prompt");
        }
        unlockedStore.remove("Password");
    }
}

// The program started with its password in a locked keyring: the icon docks while the desktop's
// unlock prompt is up, and no check goes out without the password. Unlocked, the start-up check
// runs at once with the stored password; cancelled, no check goes out at all, and the keyring is
// asked again, at a new prompt, when the person clicks the icon. SIGTERM ends the program at once
// while a prompt waits.
TEST_F(KeyringPromptTest, TheIconDocksWhileTheKeyringPromptWaits)
{
    const Answer answers[] = {Answer::KeyringPassword, Answer::Escape, Answer::Nobody};
    for (const Answer person : answers) {
        SCOPED_TRACE(int(person));
        ASSERT_TRUE(unlockWithoutPrompt(m_collection));
        DevServer server;
        server.control("/control/account", {{"email", "jo@example.com"}, {"password", "pw"}});
        // Checked every minute: the check after a cancelled prompt comes within the test.
        ProgramUnderTest program("[Mail%20Notification]\nSrvURL=" + server.host().toUtf8() +
                                 "\nUsername=jo@example.com\nPassword=@@Keyring(Ostrel)\n"
                                 "Update%20On=1\nUpdate%20Delay=1\niMinCheckTime=1\n");
        KeychainSecretStore keyring(
            10s, KeychainSecretStore::serviceFor(program.config().settingsPath()));
        ASSERT_EQ(keyring.write("Password", "pw"), Status::Ok);
        ASSERT_TRUE(lock(m_collection));

        program.start();
        QString window;
        ASSERT_TRUE(Desktop::waitFor([&] { return !(window = promptWindow()).isEmpty(); }, 20000))
            << "the program asks for the keyring at start";
        EXPECT_TRUE(Desktop::waitFor([&] { return !program.trayIconWindow().isEmpty(); }, 10000))
            << "the icon docks while the prompt waits";
        QTest::qWait(500);
        expectPromptShown(window,
                          QStringLiteral("keyring-prompt-program-") + QString::number(int(person)));
        EXPECT_TRUE(server.requests().isEmpty()) << "no check before the password is there";

        if (person == Answer::Nobody) {
            QElapsedTimer clock;
            clock.start();
            ::kill(pid_t(program.pid()), SIGTERM);
            ASSERT_TRUE(program.waitForExit(5000)) << "SIGTERM ends the program at once";
            EXPECT_LT(clock.elapsed(), 3000);
            EXPECT_EQ(program.process().exitCode(), 0);
            EXPECT_TRUE(server.requests().isEmpty());
            // gnome-keyring lets only the connection that asked dismiss a prompt (any other is
            // an "Invalid caller"), and that one is libsecret's own: the prompt stays.
            EXPECT_EQ(promptWindow(), window) << "the prompt stays for the person";
            answer(window, Answer::Escape);
        } else {
            answer(window, person);
            EXPECT_TRUE(Desktop::waitFor([] { return promptWindow().isEmpty(); }, 10000));
        }
        if (person == Answer::KeyringPassword) {
            ASSERT_TRUE(Desktop::waitFor([&] { return !server.requests().isEmpty(); }, 10000))
                << "the start-up check runs as soon as the person answers";
            Desktop::screenshot("keyring-prompt-program-docked");
            const QString first = server.requests().first();
            EXPECT_TRUE(first.endsWith(QLatin1String("VALIDATE=1&EMAIL=jo%40example%2Ecom&PWD=pw")))
                << first.toStdString();
        } else if (person == Answer::Escape) {
            // No timed check asks again: the person's click on the icon does, at a new prompt,
            // answered this time; the next timed check goes out with the password.
            const QString icon = program.trayIconWindow();
            ASSERT_FALSE(icon.isEmpty());
            program.doubleClickIcon(icon);
            ASSERT_TRUE(
                Desktop::waitFor([&] { return !(window = promptWindow()).isEmpty(); }, 20000))
                << "the person's click asks the keyring again";
            EXPECT_TRUE(server.requests().isEmpty()) << "no check went out without the password";
            QTest::qWait(500);
            answer(window, Answer::KeyringPassword);
            ASSERT_TRUE(Desktop::waitFor([&] { return !server.requests().isEmpty(); }, 75000));
            const QString first = server.requests().first();
            EXPECT_TRUE(first.endsWith(QLatin1String("?EMAIL=jo%40example%2Ecom&PWD=pw")))
                << first.toStdString();
        }
        EXPECT_EQ(keyringOwner(), m_daemon) << "the keyring daemon still runs";
        ASSERT_TRUE(unlockWithoutPrompt(m_collection));
        EXPECT_TRUE(Desktop::waitFor([] { return promptWindow().isEmpty(); }, 10000));
        EXPECT_EQ(keyring.remove("Password"), Status::Ok);
    }
}

// As at the program's start: the read blocks the GUI thread while the person answers.
TEST_F(KeyringPromptTest, AReadOnTheGuiThreadSeesThePersonUnlock)
{
    KeychainSecretStore unlockedStore(10s, kService);
    ASSERT_EQ(unlockedStore.write("Password", "stored earlier"), Status::Ok);
    ASSERT_TRUE(lock(m_collection));
    std::future<void> person = std::async(std::launch::async, [] {
        QString window;
        for (int i = 0; i < 200 && (window = promptWindow()).isEmpty(); ++i)
            std::this_thread::sleep_for(100ms);
        std::this_thread::sleep_for(500ms);
        answer(window, Answer::KeyringPassword);
    });
    KeychainSecretStore store(20s, kService);
    QString read;
    EXPECT_EQ(store.read("Password", &read), Status::Ok);
    EXPECT_EQ(read, "stored earlier");
    person.wait();
    unlockedStore.remove("Password");
}

// The Options dialog asks the keyring without waiting for it: it opens and works while the
// keyring's prompt is up, and SIGTERM then ends the program at once.
TEST_F(KeyringPromptTest, TheOptionsDialogOpensWhileTheKeyringPromptWaits)
{
    DevServer server;
    server.control("/control/account", {{"email", "jo@example.com"}, {"password", "pw"}});
    ProgramUnderTest program("[Mail%20Notification]\nSrvURL=" + server.host().toUtf8() +
                             "\nUsername=jo@example.com\nPassword=@@Keyring(Ostrel)\n");
    KeychainSecretStore keyring(10s,
                                KeychainSecretStore::serviceFor(program.config().settingsPath()));
    ASSERT_EQ(keyring.write("Password", "pw"), Status::Ok);
    ASSERT_TRUE(lock(m_collection));

    program.start();
    QString window;
    ASSERT_TRUE(Desktop::waitFor([&] { return !(window = promptWindow()).isEmpty(); }, 20000));
    QString icon;
    ASSERT_TRUE(Desktop::waitFor([&] { return !(icon = program.trayIconWindow()).isEmpty(); }));
    QTest::qWait(500);
    answer(window, Answer::Escape);
    ASSERT_TRUE(Desktop::waitFor([] { return promptWindow().isEmpty(); }, 10000));

    ASSERT_TRUE(program.chooseFromTrayMenu(icon, 1)) << "Options...";
    ASSERT_TRUE(Desktop::waitFor([&] { return !(window = promptWindow()).isEmpty(); }, 20000))
        << "the dialog asks the keyring for the stored password";
    EXPECT_TRUE(Desktop::waitFor([&] {
        return !program.windowNamed(QStringLiteral("Options")).isEmpty();
    })) << "the dialog shows while the prompt waits";
    Desktop::screenshot("keyring-prompt-options-waiting");

    QElapsedTimer clock;
    clock.start();
    ::kill(pid_t(program.pid()), SIGTERM);
    ASSERT_TRUE(program.waitForExit(5000)) << "SIGTERM ends the program at once";
    EXPECT_LT(clock.elapsed(), 3000);
    EXPECT_TRUE(server.requests().isEmpty()) << "no check went out without the password";
    if (!promptWindow().isEmpty())
        answer(promptWindow(), Answer::Escape);
    ASSERT_TRUE(unlockWithoutPrompt(m_collection));
    EXPECT_EQ(keyring.remove("Password"), Status::Ok);
}

// After a cancelled prompt the keyring is read again, with no prompt, as soon as it is unlocked
// elsewhere (the person unlocked it for another program): the program follows its lock state.
TEST_F(KeyringPromptTest, AKeyringUnlockedElsewhereIsReadAtOnce)
{
    ProgramUnderTest program("[Mail%20Notification]\nSrvURL=127.0.0.1:9\nUsername=jo@example.com\n"
                             "Password=@@Keyring(Ostrel)\n");
    KeychainSecretStore keyring(10s,
                                KeychainSecretStore::serviceFor(program.config().settingsPath()));
    ASSERT_EQ(keyring.write("Password", "pw"), Status::Ok);
    ASSERT_TRUE(lock(m_collection));
    QProcessEnvironment environment = program.process().processEnvironment();
    environment.insert("QT_LOGGING_RULES", "ostrel.keyring=true");
    program.process().setProcessEnvironment(environment);
    program.keepErrorOutput();

    program.start();
    QString window;
    ASSERT_TRUE(Desktop::waitFor([&] { return !(window = promptWindow()).isEmpty(); }, 20000));
    QTest::qWait(500);
    answer(window, Answer::Escape);
    ASSERT_TRUE(Desktop::waitFor([&] { return program.errorOutput().contains(": denied"); }))
        << program.errorOutput().toStdString();

    ASSERT_TRUE(unlockWithoutPrompt(m_collection));
    EXPECT_TRUE(Desktop::waitFor([&] { return program.errorOutput().contains(": ok"); }))
        << program.errorOutput().toStdString();
    EXPECT_TRUE(promptWindow().isEmpty()) << "no prompt: the keyring was open";
    EXPECT_EQ(keyring.remove("Password"), Status::Ok);
}
