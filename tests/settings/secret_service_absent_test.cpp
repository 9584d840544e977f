#include "desktop/keyring/KeychainSecretStore.h"
#include "support/PrivateBus.h"

#include <QDBusConnection>
#include <QElapsedTimer>
#include <gtest/gtest.h>

using Status = SecretStore::Status;
using namespace std::chrono_literals;

// These run in a process of their own, in this order, on a bus of their own: the keyring library
// keeps the first bus it reaches.

namespace
{

// A bus on which nobody owns org.freedesktop.secrets and nothing can be started for it.
PrivateBus bus;

} // namespace

TEST(SecretServiceAbsent, ABusWithNoSecretServiceIsUnavailableAtOnce)
{
    ASSERT_FALSE(bus.address().isEmpty());
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
    KeychainSecretStore store(30s, "Ostrel");
    QElapsedTimer clock;
    clock.start();
    QString secret;
    EXPECT_EQ(store.read("Password", &secret), Status::Unavailable);
    EXPECT_EQ(store.write("Password", "canary"), Status::Unavailable);
    EXPECT_EQ(store.remove("Password"), Status::Unavailable);
    EXPECT_LT(clock.elapsed(), 5000) << "failing needs no time bound";
}
