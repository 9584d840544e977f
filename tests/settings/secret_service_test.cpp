/*
 * Runs the Secret Service store and the QtKeychain store on the same entries of the session's real
 * keyring, to check that one can read and remove what the other wrote. storedItems fetches the
 * entries over D-Bus without going through a store, so label, attributes and content type are
 * compared too. Real entries outlive a test, so the tests that write them remove them at the end,
 * and skip themselves without a session bus. DesktopKeyring is tried on fakes instead, made anew
 * for each table row, where tables for reads, writes and removals fix when the fallback takes
 * part.
 */
#include "desktop/keyring/DesktopKeyring.h"
#include "desktop/keyring/KeychainSecretStore.h"
#include "desktop/keyring/SecretServiceStore.h"
#include "support/FakeSecretStore.h"
#include "support/KeyringCalls.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDir>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <memory>

using Status = SecretStore::Status;
using namespace std::chrono_literals;

namespace
{

const QString kUsualFile = QDir::homePath() + "/.config/Ostrel/Ostrel.conf";

bool haveSessionBus()
{
    return QDBusConnection::sessionBus().isConnected();
}

// Everything the keyring holds for a service and key, as another program reading it sees it.
struct StoredItem {
    QString label;
    QMap<QString, QString> attributes;
    QString contentType;
    QByteArray value;

    // Compares all four fields, so that a difference in label, attributes or content type counts
    // as much as one in the password.
    bool operator==(const StoredItem& other) const
    {
        return label == other.label && attributes == other.attributes &&
               contentType == other.contentType && value == other.value;
    }
};

std::ostream& operator<<(std::ostream& out, const StoredItem& item)
{
    out << item.label.toStdString() << " {";
    for (auto it = item.attributes.begin(); it != item.attributes.end(); ++it)
        out << it.key().toStdString() << "=" << it.value().toStdString() << " ";
    return out << "} " << item.contentType.toStdString() << " '" << item.value.toStdString() << "'";
}

QList<StoredItem> storedItems(const QString& service, const QString& key)
{
    // QtDBus can marshal a string map only once its type is registered, and registering it again
    // does no harm.
    qDBusRegisterMetaType<QMap<QString, QString>>();
    const QMap<QString, QString> query{{"server", service}, {"user", key}};
    const QDBusMessage found =
        askKeyring("/org/freedesktop/secrets", "org.freedesktop.Secret.Service", "SearchItems",
                   {QVariant::fromValue(query)});
    const QDBusMessage session =
        askKeyring("/org/freedesktop/secrets", "org.freedesktop.Secret.Service", "OpenSession",
                   {"plain", QVariant::fromValue(QDBusVariant(QString()))});
    if (found.arguments().size() != 2 || session.arguments().size() != 2)
        return {};
    QList<StoredItem> items;
    for (const QDBusObjectPath& path : qdbus_cast<QList<QDBusObjectPath>>(found.arguments()[0])) {
        StoredItem item;
        // The reply holds a D-Bus variant around the property, so it takes value<QDBusVariant>()
        // and then variant() to reach the property itself.
        const auto property = [&](const char* name) {
            const QDBusMessage answer = askKeyring(path.path(), "org.freedesktop.DBus.Properties",
                                                   "Get", {"org.freedesktop.Secret.Item", name});
            return answer.arguments().value(0).value<QDBusVariant>().variant();
        };
        item.label = property("Label").toString();
        // A dictionary inside a variant arrives undecoded as a QDBusArgument, so it needs
        // qdbus_cast, where toString is enough for the label.
        item.attributes = qdbus_cast<QMap<QString, QString>>(property("Attributes"));
        const QDBusMessage secret = askKeyring(path.path(), "org.freedesktop.Secret.Item",
                                               "GetSecret", {session.arguments()[1]});
        // The const matters: it selects QDBusArgument's reading overloads of beginStructure and
        // endStructure, where a non-const object would pick the writing ones.
        const auto value = secret.arguments().value(0).value<QDBusArgument>();
        QDBusObjectPath secretSession;
        QByteArray parameters;
        value.beginStructure();
        value >> secretSession >> parameters >> item.value >> item.contentType;
        value.endStructure();
        items.append(item);
    }
    askKeyring(qdbus_cast<QDBusObjectPath>(session.arguments()[1]).path(),
               "org.freedesktop.Secret.Session", "Close");
    return items;
}

} // namespace

// The items written look, to any program reading the keyring, exactly like QtKeychain's, and
// writing again replaces the item.
TEST(SecretServiceStore, WritesTheItemQtKeychainWrites)
{
    if (!haveSessionBus())
        GTEST_SKIP() << "no session bus";
    const QString service = DesktopKeyring::serviceFor("/tmp/look/Ostrel.conf");
    // Both stores are given the same service, so they work on one and the same item.
    KeychainSecretStore qtKeychain(10s, service);
    SecretServiceStore secretService(10s, service);

    ASSERT_EQ(qtKeychain.write("Password", "päss"), Status::Ok);
    const QList<StoredItem> theirs = storedItems(service, "Password");
    ASSERT_EQ(theirs.size(), 1);
    // Removed before the other store writes, so that its item is created from nothing and cannot
    // inherit a label or attributes from QtKeychain's.
    ASSERT_EQ(qtKeychain.remove("Password"), Status::Ok);
    ASSERT_TRUE(storedItems(service, "Password").isEmpty());

    // Two writes with different values: one item holding "päss" at the end shows that the second
    // replaced the first.
    ASSERT_EQ(secretService.write("Password", "earlier"), Status::Ok);
    ASSERT_EQ(secretService.write("Password", "päss"), Status::Ok);
    const QList<StoredItem> ours = storedItems(service, "Password");
    ASSERT_EQ(ours.size(), 1) << "written again, not doubled";
    EXPECT_EQ(ours.first(), theirs.first());
    EXPECT_EQ(ours.first().label, service);
    EXPECT_EQ(ours.first().attributes.value("xdg:schema"), "org.qt.keychain");
    EXPECT_EQ(ours.first().contentType, "text/plain");
    EXPECT_EQ(secretService.remove("Password"), Status::Ok);
    EXPECT_EQ(secretService.remove("Password"), Status::NotFound);
}

// Passwords stored by earlier versions (through QtKeychain) are found, and QtKeychain can read
// and remove what the Secret Service store writes.
TEST(SecretServiceStore, RoundTripsWithQtKeychain)
{
    if (!haveSessionBus())
        GTEST_SKIP() << "no session bus";
    const QString service = DesktopKeyring::serviceFor(kUsualFile);
    KeychainSecretStore qtKeychain(10s, service);
    SecretServiceStore secretService(10s, service);
    // Side's values index stores and names, QtKeychain being 0 and SecretService 1, so the three
    // must keep the same order.
    SecretStore* const stores[] = {&qtKeychain, &secretService};
    const char* const names[] = {"QtKeychain", "the Secret Service store"};
    enum Side { QtKeychain, SecretService };

    // The roles are shared out so that each store reads and removes what the other wrote. The
    // first row, for example, writes through QtKeychain, then reads and removes through the Secret
    // Service store.
    const struct {
        Side writer, reader, remover;
        const char* secret;
    } cases[] = {
        {QtKeychain, SecretService, SecretService, "päss wörd"},
        {SecretService, QtKeychain, QtKeychain, "Ünï €uro 𝄞 \"q\" \\ ; = % @@Keyring(x)"},
        {SecretService, SecretService, QtKeychain, ""},
        {QtKeychain, SecretService, QtKeychain, ""},
        {SecretService, QtKeychain, SecretService, " leading and trailing spaces "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("written by ") + names[c.writer] + ", read by " + names[c.reader] +
                     ", removed by " + names[c.remover] + ": '" + c.secret + "'");
        const QString secret = QString::fromUtf8(c.secret);
        ASSERT_EQ(stores[c.writer]->write("Password", secret), Status::Ok);
        QString read = "unset";
        ASSERT_EQ(stores[c.reader]->read("Password", &read), Status::Ok);
        EXPECT_EQ(read, secret);
        EXPECT_EQ(stores[c.remover]->remove("Password"), Status::Ok);
        // Both stores are asked, since a removal by one has to count for the other, and the next
        // row must start without an entry.
        for (SecretStore* store : stores)
            EXPECT_EQ(store->read("Password", &read), Status::NotFound);
    }
}

TEST(SecretServiceStore, EachSettingsFileKeepsItsOwnPassword)
{
    if (!haveSessionBus())
        GTEST_SKIP() << "no session bus";
    SecretServiceStore mine(10s, DesktopKeyring::serviceFor(kUsualFile));
    SecretServiceStore demo(10s, DesktopKeyring::serviceFor("/tmp/demo/Ostrel/Ostrel.conf"));
    // Gets its service from the other class's serviceFor, so reading "demo" through it shows that
    // both functions give the same name for a path.
    KeychainSecretStore demoThroughQtKeychain(
        10s, KeychainSecretStore::serviceFor("/tmp/demo/Ostrel/Ostrel.conf"));
    ASSERT_EQ(mine.write("Password", "real one"), Status::Ok);
    ASSERT_EQ(demo.write("Password", "demo"), Status::Ok);
    QString secret;
    ASSERT_EQ(mine.read("Password", &secret), Status::Ok);
    EXPECT_EQ(secret, "real one") << "the demo's password does not replace the user's";
    ASSERT_EQ(demoThroughQtKeychain.read("Password", &secret), Status::Ok);
    EXPECT_EQ(secret, "demo");
    EXPECT_EQ(demo.remove("Password"), Status::Ok);
    EXPECT_EQ(demo.read("Password", &secret), Status::NotFound);
    ASSERT_EQ(mine.read("Password", &secret), Status::Ok);
    EXPECT_EQ(secret, "real one");
    EXPECT_EQ(mine.remove("Password"), Status::Ok);
}

TEST(SecretServiceStore, WithNoBusEveryCallIsUnavailableAtOnce)
{
    // A named connection to a socket that does not exist stays unconnected and leaves the shared
    // session bus alone, so the test needs no desktop.
    QDBusConnection none =
        QDBusConnection::connectToBus("unix:path=/nonexistent/ostrel-test-bus", "none");
    ASSERT_FALSE(none.isConnected());
    SecretServiceStore store(30s, "Ostrel", none);
    QElapsedTimer clock;
    clock.start();
    QString secret;
    EXPECT_EQ(store.read("Password", &secret), Status::Unavailable);
    EXPECT_EQ(store.write("Password", "canary"), Status::Unavailable);
    EXPECT_EQ(store.remove("Password"), Status::Unavailable);
    // One call that waited out its 30 s bound would already exceed these 5 s for three calls.
    EXPECT_LT(clock.elapsed(), 5000) << "failing needs no time bound";
    QDBusConnection::disconnectFromBus("none");
}

// The composition, with a stand-in for each side: QtKeychain is asked only where the Secret
// Service cannot answer for the desktop.
TEST(DesktopKeyring, ReadsFallBackOnlyWhereTheSecretServiceCannotAnswer)
{
    // Each row gives what the two stores would answer, what the composition must answer and
    // whether it may ask the fallback. On KDE with NotFound from the Secret Service, a fallback
    // that is Unavailable leaves the answer NotFound, but one that is Denied makes it Denied,
    // since the password may still be in there.
    const struct {
        bool kde;
        Status secretService; // Ok: it holds "new"
        Status fallback;      // Ok: it holds "old"
        Status expected;
        const char* secret;
        bool fallbackAsked;
    } cases[] = {
        {false, Status::Ok, Status::Ok, Status::Ok, "new", false},
        // Elsewhere QtKeychain reads the same Secret Service: nothing more to find there.
        {false, Status::NotFound, Status::Ok, Status::NotFound, "", false},
        {false, Status::Unavailable, Status::Ok, Status::Ok, "old", true},
        {false, Status::Unavailable, Status::NotFound, Status::NotFound, "", true},
        {false, Status::Unavailable, Status::Unavailable, Status::Unavailable, "", true},
        // A locked or silent keyring is no empty one: no other store's copy stands in.
        {false, Status::Denied, Status::Ok, Status::Denied, "", false},
        {false, Status::TimedOut, Status::Ok, Status::TimedOut, "", false},
        {true, Status::Ok, Status::Ok, Status::Ok, "new", false},
        // KDE's wallet, where earlier versions kept the password.
        {true, Status::NotFound, Status::Ok, Status::Ok, "old", true},
        {true, Status::NotFound, Status::NotFound, Status::NotFound, "", true},
        {true, Status::NotFound, Status::Unavailable, Status::NotFound, "", true},
        {true, Status::NotFound, Status::Denied, Status::Denied, "", true},
        {true, Status::Unavailable, Status::Ok, Status::Ok, "old", true},
        {true, Status::Denied, Status::Ok, Status::Denied, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "KDE " << c.kde << ", Secret Service " << int(c.secretService)
                     << ", fallback " << int(c.fallback));
        FakeSecretStore secretService;
        FakeSecretStore fallback;
        // Turns a status into the state of a fake: Ok stores an entry, NotFound leaves the fake
        // empty, and the rest are set as the failure to report.
        if (c.secretService == Status::Ok)
            secretService.entries.insert("Password", "new");
        else if (c.secretService != Status::NotFound)
            secretService.failWith = c.secretService;
        // A different secret from the one above, so the text read back tells which store it came
        // from.
        if (c.fallback == Status::Ok)
            fallback.entries.insert("Password", "old");
        else if (c.fallback != Status::NotFound)
            fallback.failWith = c.fallback;
        DesktopKeyring keyring(secretService, fallback, c.kde);
        QString secret;
        EXPECT_EQ(keyring.read("Password", &secret), c.expected);
        if (c.expected == Status::Ok) {
            EXPECT_EQ(secret, c.secret);
        }
        EXPECT_EQ(fallback.calls > 0, c.fallbackAsked);
    }
}

TEST(DesktopKeyring, WritesGoToTheSecretServiceUnlessItIsUnavailable)
{
    // Only Unavailable sends the write on. After Denied or TimedOut nothing is stored in the
    // fallback, where a later read would not look as long as the Secret Service answers that way.
    const struct {
        bool kde;
        Status secretService;
        Status fallback;
        Status expected;
        bool inSecretService, inFallback;
    } cases[] = {
        {false, Status::Ok, Status::Ok, Status::Ok, true, false},
        {true, Status::Ok, Status::Ok, Status::Ok, true, false},
        {false, Status::Unavailable, Status::Ok, Status::Ok, false, true},
        {true, Status::Unavailable, Status::Ok, Status::Ok, false, true},
        {false, Status::Unavailable, Status::Unavailable, Status::Unavailable, false, false},
        {false, Status::Denied, Status::Ok, Status::Denied, false, false},
        {false, Status::TimedOut, Status::Ok, Status::TimedOut, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "KDE " << c.kde << ", Secret Service " << int(c.secretService)
                     << ", fallback " << int(c.fallback));
        FakeSecretStore secretService;
        FakeSecretStore fallback;
        secretService.failWith = c.secretService;
        fallback.failWith = c.fallback;
        DesktopKeyring keyring(secretService, fallback, c.kde);
        EXPECT_EQ(keyring.write("Password", "pw"), c.expected);
        // Shows where the password ended up, which the status alone does not: with Unavailable and
        // Ok it must be in the fallback only.
        EXPECT_EQ(secretService.entries.contains("Password"), c.inSecretService);
        EXPECT_EQ(fallback.entries.contains("Password"), c.inFallback);
    }
}

// Removed from QtKeychain's store too wherever a later read could find the stale copy there.
TEST(DesktopKeyring, RemovalsLeaveNoCopyALaterReadWouldFind)
{
    // What a store is like before the removal. Fails is Unavailable for the Secret Service and the
    // row's fallbackFailure for the fallback.
    enum Holds { Nothing, Password, Fails };
    // With KDE both stores are cleared, and NotFound is the answer only when neither held the
    // password. A fallback that is Unavailable does not spoil a removal that worked, while Denied
    // is passed on, because a copy may remain there that the next read would find.
    const struct {
        bool kde;
        Holds secretService;
        Holds fallback;
        // Read only in rows whose fallback is Fails; elsewhere its Ok has no effect.
        Status fallbackFailure;
        Status expected;
        bool fallbackKeepsIt;
    } cases[] = {
        // Elsewhere QtKeychain's copy is the Secret Service's own, removed with it.
        {false, Password, Password, Status::Ok, Status::Ok, true},
        {false, Fails, Password, Status::Ok, Status::Ok, false}, // Secret Service unavailable
        {true, Password, Password, Status::Ok, Status::Ok, false},
        {true, Nothing, Password, Status::Ok, Status::Ok, false},
        {true, Password, Nothing, Status::Ok, Status::Ok, false},
        {true, Nothing, Nothing, Status::Ok, Status::NotFound, false},
        {true, Password, Fails, Status::Unavailable, Status::Ok, false},
        {true, Password, Fails, Status::Denied, Status::Denied, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "KDE " << c.kde << ", Secret Service " << c.secretService
                                        << ", fallback " << c.fallback);
        FakeSecretStore secretService;
        FakeSecretStore fallback;
        if (c.secretService == Password)
            secretService.entries.insert("Password", "new");
        else if (c.secretService == Fails)
            secretService.failWith = Status::Unavailable;
        if (c.fallback == Password)
            fallback.entries.insert("Password", "old");
        else if (c.fallback == Fails)
            fallback.failWith = c.fallbackFailure;
        DesktopKeyring keyring(secretService, fallback, c.kde);
        EXPECT_EQ(keyring.remove("Password"), c.expected);
        EXPECT_FALSE(secretService.entries.contains("Password"));
        // In the first row the fake still holds "old", which shows that the fallback was not asked
        // to remove it; the fakes share nothing, unlike the real stores there.
        EXPECT_EQ(fallback.entries.contains("Password"), c.fallbackKeepsIt);
    }
}

TEST(DesktopKeyring, KnowsAKdeSessionByItsDesktopNames)
{
    const QByteArray before = qgetenv("XDG_CURRENT_DESKTOP");
    // The variable is a list separated by colons, compared name by name and without regard to
    // case: "Unity:KDE" counts through its second name, while "KDEx" merely begins like one.
    const struct {
        const char* desktops;
        bool kde;
    } cases[] = {{"KDE", true},       {"kde", true},   {"XFCE", false}, {"ubuntu:GNOME", false},
                 {"Unity:KDE", true}, {"KDEx", false}, {"", false}};
    for (const auto& c : cases) {
        qputenv("XDG_CURRENT_DESKTOP", c.desktops);
        EXPECT_EQ(DesktopKeyring::isKdeSession(), c.kde) << c.desktops;
    }
    qputenv("XDG_CURRENT_DESKTOP", before);
}
