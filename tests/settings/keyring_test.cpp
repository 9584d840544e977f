// The password in the real gnome-keyring of the test desktop, through QtKeychain.

#include "desktop/keyring/KeychainSecretStore.h"
#include "support/Desktop.h"
#include "support/KeyringCalls.h"
#include "support/LogCapture.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDir>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

using Status = SecretStore::Status;
using namespace std::chrono_literals;

namespace
{

// serviceFor gives this path the plain service name "Ostrel", and another path gets a name with
// the path in it, as EachSettingsFileKeepsItsOwnPassword checks, so that entries for different
// files stay apart.
const QString kUsualFile = QDir::homePath() + "/.config/Ostrel/Ostrel.conf";

bool haveSessionBus()
{
    // The first call connects and later calls return the same connection; where no bus can be
    // reached it comes back unconnected, and the tests skip themselves.
    return QDBusConnection::sessionBus().isConnected();
}

// Everything the keyring holds for a service and key, as another program reading it sees it.
struct StoredItem {
    QString label;
    QMap<QString, QString> attributes;
    QString contentType;
    QByteArray value;

    bool operator==(const StoredItem& other) const
    {
        return label == other.label && attributes == other.attributes &&
               contentType == other.contentType && value == other.value;
    }
};

// GoogleTest finds this by argument-dependent lookup when a comparison of items fails, so it has
// to stay in StoredItem's namespace; without it the failure would show raw bytes.
std::ostream& operator<<(std::ostream& out, const StoredItem& item)
{
    out << item.label.toStdString() << " {";
    for (auto it = item.attributes.begin(); it != item.attributes.end(); ++it)
        out << it.key().toStdString() << "=" << it.value().toStdString() << " ";
    return out << "} " << item.contentType.toStdString() << " '" << item.value.toStdString() << "'";
}

// Asks the service for matching items, then fetches each one's properties and secret with separate
// calls, going round the store under test. An empty list stands for no match and also for a search
// or session that gave no usable reply.
QList<StoredItem> storedItems(const QString& service, const QString& key)
{
    qDBusRegisterMetaType<QMap<QString, QString>>();
    // SearchItems returns items that carry at least these attributes, so type and xdg:schema need
    // no mention, and items that differ there would be counted too.
    const QMap<QString, QString> query{{"server", service}, {"user", key}};
    const QDBusMessage found =
        askKeyring("/org/freedesktop/secrets", "org.freedesktop.Secret.Service", "SearchItems",
                   {QVariant::fromValue(query)});
    // With the plain algorithm secrets cross the bus unencrypted, so the value fetched below is
    // the password's own bytes.
    const QDBusMessage session =
        askKeyring("/org/freedesktop/secrets", "org.freedesktop.Secret.Service", "OpenSession",
                   {"plain", QVariant::fromValue(QDBusVariant(QString()))});
    // Both calls answer with two arguments: unlocked and locked item paths for the search, output
    // and session path for the session. Another number means an error, and the indexing below
    // could be out of range.
    if (found.arguments().size() != 2 || session.arguments().size() != 2)
        return {};
    QList<StoredItem> items;
    for (const QDBusObjectPath& path : qdbus_cast<QList<QDBusObjectPath>>(found.arguments()[0])) {
        StoredItem item;
        const auto property = [&](const char* name) {
            const QDBusMessage answer = askKeyring(path.path(), "org.freedesktop.DBus.Properties",
                                                   "Get", {"org.freedesktop.Secret.Item", name});
            return answer.arguments().value(0).value<QDBusVariant>().variant();
        };
        item.label = property("Label").toString();
        item.attributes = qdbus_cast<QMap<QString, QString>>(property("Attributes"));
        const QDBusMessage secret = askKeyring(path.path(), "org.freedesktop.Secret.Item",
                                               "GetSecret", {session.arguments()[1]});
        const auto value = secret.arguments().value(0).value<QDBusArgument>();
        QDBusObjectPath secretSession;
        QByteArray parameters;
        value.beginStructure();
        // The fields have to be read in the order the struct sends them, so the session path and
        // parameters are taken out only to reach the value.
        value >> secretSession >> parameters >> item.value >> item.contentType;
        value.endStructure();
        items.append(item);
    }
    // Closed after the loop because every GetSecret above names this session.
    askKeyring(qdbus_cast<QDBusObjectPath>(session.arguments()[1]).path(),
               "org.freedesktop.Secret.Session", "Close");
    return items;
}

// What every earlier version wrote (through QtKeychain, or over the Secret Service in the same
// form), written here behind the program's back.
void writeAsEarlierVersions(const QString& service, const QString& key, const QByteArray& value)
{
    qDBusRegisterMetaType<QMap<QString, QString>>();
    qDBusRegisterMetaType<SecretValue>();
    const QDBusMessage session =
        askKeyring("/org/freedesktop/secrets", "org.freedesktop.Secret.Service", "OpenSession",
                   {"plain", QVariant::fromValue(QDBusVariant(QString()))});
    const auto sessionPath = qdbus_cast<QDBusObjectPath>(session.arguments().value(1));
    const QMap<QString, QString> attributes{{"server", service},
                                            {"user", key},
                                            {"type", "plaintext"},
                                            {"xdg:schema", "org.qt.keychain"}};
    const QVariantMap properties{
        {"org.freedesktop.Secret.Item.Label", service},
        {"org.freedesktop.Secret.Item.Attributes", QVariant::fromValue(attributes)}};
    // The secret names the session it is sent under; its parameters stay empty because a plain
    // session has no encryption to describe.
    const SecretValue secret{sessionPath, {}, value, "text/plain"};
    // The final true asks for an item with the same attributes to be replaced, so a repeated run
    // does not add a second one.
    const QDBusMessage created =
        askKeyring("/org/freedesktop/secrets/aliases/default", "org.freedesktop.Secret.Collection",
                   "CreateItem", {properties, QVariant::fromValue(secret), true});
    ASSERT_EQ(created.type(), QDBusMessage::ReplyMessage) << created.errorMessage().toStdString();
    askKeyring(sessionPath.path(), "org.freedesktop.Secret.Session", "Close");
}

} // namespace

TEST(Keyring, FindsWhatEarlierVersionsStored)
{
    if (!haveSessionBus())
        GTEST_SKIP() << "no session bus";
    // A path of its own gives the test a service of its own, apart from the entry of the usual
    // settings file.
    const QString service = KeychainSecretStore::serviceFor("/tmp/look/Ostrel.conf");
    writeAsEarlierVersions(service, "Password", "päss");
    const QList<StoredItem> earlier = storedItems(service, "Password");
    ASSERT_EQ(earlier.size(), 1);

    KeychainSecretStore keyring(10s, service);
    QString read;
    ASSERT_EQ(keyring.read("Password", &read), Status::Ok);
    EXPECT_EQ(read, "päss");
    ASSERT_EQ(keyring.write("Password", "new one"), Status::Ok);
    const QList<StoredItem> now = storedItems(service, "Password");
    ASSERT_EQ(now.size(), 1) << "written again in its place, not doubled";
    // Only the value is changed in the copy, so the comparison demands that the store's write kept
    // the label, attributes and content type of the earlier item.
    StoredItem expected = earlier.first();
    expected.value = "new one";
    EXPECT_EQ(now.first(), expected);
    EXPECT_EQ(keyring.remove("Password"), Status::Ok);
    EXPECT_TRUE(storedItems(service, "Password").isEmpty());
    const Status again = keyring.remove("Password");
    EXPECT_TRUE(again == Status::Ok || again == Status::NotFound) << "removing nothing is no error";
}

TEST(Keyring, KeepsEveryPasswordAsItWasGiven)
{
    if (!haveSessionBus())
        GTEST_SKIP() << "no session bus";
    const QString service = KeychainSecretStore::serviceFor(kUsualFile);
    KeychainSecretStore keyring(10s, service);
    // Covers two-, three- and four-byte UTF-8 sequences, quotes, a backslash, separators and outer
    // spaces, which careless encoding or trimming would alter.
    const char* const secrets[] = {"päss wörd", "Ünï €uro 𝄞 \"q\" \\ ; = % @@Keyring(x)", "",
                                   " leading and trailing spaces "};
    for (const char* text : secrets) {
        SCOPED_TRACE(text);
        const QString secret = QString::fromUtf8(text);
        ASSERT_EQ(keyring.write("Password", secret), Status::Ok);
        // None of the secrets equals this text, so a read that reports Ok without setting the
        // result fails the comparison.
        QString read = "unset";
        ASSERT_EQ(keyring.read("Password", &read), Status::Ok);
        EXPECT_EQ(read, secret);
        const QList<StoredItem> items = storedItems(service, "Password");
        ASSERT_EQ(items.size(), 1);
        EXPECT_EQ(items.first().label, service);
        EXPECT_EQ(items.first().attributes.value("xdg:schema"), "org.qt.keychain");
        EXPECT_EQ(items.first().contentType, "text/plain");
        EXPECT_EQ(keyring.remove("Password"), Status::Ok);
        EXPECT_EQ(keyring.read("Password", &read), Status::NotFound);
    }
}

TEST(Keyring, EachSettingsFileKeepsItsOwnPassword)
{
    if (!haveSessionBus())
        GTEST_SKIP() << "no session bus";
    EXPECT_EQ(KeychainSecretStore::serviceFor(kUsualFile), "Ostrel");
    EXPECT_EQ(KeychainSecretStore::serviceFor("/tmp/demo/Ostrel/Ostrel.conf"),
              "Ostrel (/tmp/demo/Ostrel/Ostrel.conf)");
    KeychainSecretStore mine(10s, KeychainSecretStore::serviceFor(kUsualFile));
    KeychainSecretStore demo(10s, KeychainSecretStore::serviceFor("/tmp/demo/Ostrel/Ostrel.conf"));
    ASSERT_EQ(mine.write("Password", "real one"), Status::Ok);
    ASSERT_EQ(demo.write("Password", "demo"), Status::Ok);
    QString secret;
    ASSERT_EQ(mine.read("Password", &secret), Status::Ok);
    EXPECT_EQ(secret, "real one") << "the demo's password does not replace the user's";
    EXPECT_EQ(demo.remove("Password"), Status::Ok);
    EXPECT_EQ(demo.read("Password", &secret), Status::NotFound);
    // Read again after the demo's removal, which would have taken this entry too if it went by key
    // alone.
    ASSERT_EQ(mine.read("Password", &secret), Status::Ok);
    EXPECT_EQ(secret, "real one");
    EXPECT_EQ(mine.remove("Password"), Status::Ok);
}

// The calls without waiting answer on the event loop, once, and not to a caller that is gone.
TEST(Keyring, AnswersWithoutWaitingOnTheEventLoop)
{
    if (!haveSessionBus())
        GTEST_SKIP() << "no session bus";
    KeychainSecretStore keyring(10s, KeychainSecretStore::serviceFor("/tmp/later/Ostrel.conf"));
    QObject caller;
    std::optional<Status> written;
    keyring.writeLater("Password", "later", &caller, [&](Status status) {
        EXPECT_FALSE(written) << "answered once";
        written = status;
    });
    EXPECT_FALSE(written) << "not within the call";
    ASSERT_TRUE(Desktop::waitFor([&] { return written.has_value(); }, 10000));
    EXPECT_EQ(*written, Status::Ok);

    // Counts instead of using a flag, and is compared with 1 only after a further wait, so that a
    // second answer would be noticed.
    int answers = 0;
    QString read;
    keyring.readLater("Password", &caller, [&](Status status, const QString& secret) {
        ++answers;
        EXPECT_EQ(status, Status::Ok);
        read = secret;
    });
    auto gone = std::make_unique<QObject>();
    bool goneAnswered = false;
    keyring.readLater("Password", gone.get(), [&](Status, const QString&) { goneAnswered = true; });
    // Destroyed while the answer is still due, as no event loop has run since the call.
    gone.reset();
    ASSERT_TRUE(Desktop::waitFor([&] { return answers > 0; }, 10000));
    EXPECT_EQ(read, "later");
    std::optional<Status> removed;
    // No test here stores this key, so the answer has to be NotFound. The wait for it gives stray
    // answers to the two reads above time to arrive before they are ruled out.
    keyring.readLater("Missing", &caller, [&](Status status, const QString&) { removed = status; });
    ASSERT_TRUE(Desktop::waitFor([&] { return removed.has_value(); }, 10000));
    EXPECT_EQ(*removed, Status::NotFound);
    EXPECT_EQ(answers, 1);
    EXPECT_FALSE(goneAnswered);
    EXPECT_EQ(keyring.remove("Password"), Status::Ok);
}

// With the keyring's diagnostics on, as a developer asks a person to turn them on for a report:
// which keyring answers and how each job ended, and the secret nowhere.
TEST(Keyring, ItsDiagnosticsTellEachJobsStatusAndNeverTheSecret)
{
    if (!haveSessionBus())
        GTEST_SKIP() << "no session bus";
    const QString service = KeychainSecretStore::serviceFor("/tmp/logged/Ostrel.conf");
    const QString secret = "canary-päss-8271";
    KeychainSecretStore keyring(10s, service);
    // Started before the first job, since the line naming the keyring's process is expected as
    // well.
    const LogCapture log("ostrel.*=true");
    ASSERT_EQ(keyring.write("Password", secret), Status::Ok);
    QString read;
    ASSERT_EQ(keyring.read("Password", &read), Status::Ok);
    EXPECT_EQ(read, secret);
    EXPECT_EQ(keyring.remove("Password"), Status::Ok);
    EXPECT_EQ(keyring.read("Password", &read), Status::NotFound);

    const QString of = QString(" \"Password\" of \"%1\": ").arg(service);
    // The first entry stops before the process number, which differs from run to run. The last
    // comes from the read after the removal.
    const QString expected[] = {
        "ostrel.keyring: org.freedesktop.secrets: gnome-keyring-d (pid ",
        "ostrel.keyring: write" + of + "ok",
        "ostrel.keyring: read" + of + "ok",
        "ostrel.keyring: remove" + of + "ok",
        "ostrel.keyring: read" + of + "not found",
    };
    for (const QString& line : expected) {
        SCOPED_TRACE(line.toStdString());
        EXPECT_TRUE(log.has(line)) << log.lines().join('\n').toStdString();
    }
    // Goes through all captured lines, not just the expected ones, so a leak in another message
    // fails too.
    for (const QString& line : log.lines())
        EXPECT_FALSE(line.contains(secret)) << line.toStdString();
}
