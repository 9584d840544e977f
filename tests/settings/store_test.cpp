#include "core/settings/GlobalVar.h"
#include "core/settings/SettingsStore.h"
#include "desktop/keyring/KeychainSecretStore.h"
#include "support/FakeSecretStore.h"
#include "support/TempConfig.h"

#include <QSettings>
#include <gtest/gtest.h>

namespace
{

class SettingsStoreTest : public ::testing::Test
{
protected:
    TempConfig config;
    FakeSecretStore secrets;
    SettingsStore store{secrets, config.settingsPath()};
};

} // namespace

TEST_F(SettingsStoreTest, AbsentKeysAndAbsentFileGiveTheDefaults)
{
    EXPECT_EQ(store.Get("Update Delay", "10"), "10");
    EXPECT_EQ(store.Get("iMinCheckTime", 5), "5");
    EXPECT_EQ(store.GetProtected("Password", ""), "");
}

TEST_F(SettingsStoreTest, EveryKeyRoundTripsInItsSection)
{
    const QStringList keys = {"SrvURL",     "Username",     "Remember me", "PlaySound",
                              "ShowPopup",  "Update Delay", "Update On",   "iMinCheckTime",
                              "bLogErrors", "MinCheckTime", "LogErrors"};
    for (const QString& key : keys)
        ASSERT_TRUE(store.Save(key, key + " value, with = signs; and % marks"));
    SettingsStore reopened(secrets, config.settingsPath());
    for (const QString& key : keys)
        EXPECT_EQ(reopened.Get(key, "default"), key + " value, with = signs; and % marks");

    const QByteArray bytes = config.settingsBytes();
    EXPECT_TRUE(bytes.contains("[Mail%20Notification]")) << bytes.constData();
    EXPECT_TRUE(bytes.contains("Update%20Delay=")) << bytes.constData();
}

TEST_F(SettingsStoreTest, DeletingRemovesTheKeyAndAbsentKeysAreNoError)
{
    store.Save("Username", "jo@example.com");
    EXPECT_TRUE(store.Delete("Username"));
    EXPECT_EQ(store.Get("Username", "none"), "none");
    const QByteArray before = config.settingsBytes();
    EXPECT_TRUE(store.Delete("Username"));
    EXPECT_TRUE(store.Delete("Password"));
    EXPECT_TRUE(store.Delete("Remember me"));
    EXPECT_EQ(config.settingsBytes(), before);
}

TEST_F(SettingsStoreTest, TheFileHoldsOnlyAReferenceToTheKeyringEntry)
{
    ASSERT_EQ(store.SaveProtected("Password", "s3cr3t pass"), SecretStore::Status::Ok);
    EXPECT_FALSE(config.settingsBytes().contains("s3cr3t"));
    EXPECT_EQ(secrets.entries.value("Password"), "s3cr3t pass");
    EXPECT_EQ(store.GetProtected("Password", ""), "s3cr3t pass");

    EXPECT_TRUE(store.Delete("Password"));
    EXPECT_FALSE(secrets.entries.contains("Password"));
    EXPECT_EQ(store.GetProtected("Password", "none"), "none");
}

TEST_F(SettingsStoreTest, AClearValueFromAnEarlierVersionIsReadAndProtectedOnSave)
{
    config.writeSettings("[Mail%20Notification]\nPassword=old clear\n");
    EXPECT_EQ(store.GetProtected("Password", ""), "old clear");
    ASSERT_EQ(store.SaveProtected("Password", store.GetProtected("Password", "")),
              SecretStore::Status::Ok);
    EXPECT_FALSE(config.settingsBytes().contains("old clear"));
    EXPECT_EQ(store.GetProtected("Password", ""), "old clear");
}

TEST_F(SettingsStoreTest, AProtectedValueThatCannotBeUnprotectedReadsEmpty)
{
    ASSERT_EQ(store.SaveProtected("Password", "pw"), SecretStore::Status::Ok);
    secrets.entries.clear();
    EXPECT_EQ(store.GetProtected("Password", "default"), "");
    secrets.failWith = SecretStore::Status::Denied;
    EXPECT_EQ(store.GetProtected("Password", "default"), "");
}

TEST_F(SettingsStoreTest, AFailedProtectedSaveWritesNothingInTheClear)
{
    store.Save("Password", "earlier");
    secrets.failWith = SecretStore::Status::Unavailable;
    EXPECT_EQ(store.SaveProtected("Password", "new secret"), SecretStore::Status::Unavailable);
    EXPECT_FALSE(config.settingsBytes().contains("new secret"));
    EXPECT_EQ(store.Get("Password", ""), "earlier");
}

TEST_F(SettingsStoreTest, AnUnreadableFileGivesTheDefaults)
{
    config.writeSettings("\xff\xfe garbage [[[ \n=\n");
    EXPECT_EQ(store.Get("Update Delay", "10"), "10");
}

TEST_F(SettingsStoreTest, TwoCopiesSharingTheFileKeepEachOthersKeys)
{
    SettingsStore other(secrets, config.settingsPath());
    store.Save("Update Delay", "15");
    other.Save("SrvURL", "mail.example.net");
    store.Save("Update On", "1");
    EXPECT_EQ(other.Get("Update Delay", ""), "15");
    EXPECT_EQ(store.Get("SrvURL", ""), "mail.example.net");
    EXPECT_EQ(other.Get("Update On", ""), "1");
}

TEST(GlobalVar, StartsWithTheZeroDateAndEmptyTexts)
{
    GlobalVar g;
    EXPECT_EQ(g.dLastMailDate, QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
    EXPECT_TRUE(g.sServerName.isEmpty());
    EXPECT_TRUE(g.iMinCheckTime.isEmpty());
    EXPECT_FALSE(g.bPlaySound);
    EXPECT_FALSE(g.bShowPopup);
}

// The real Secret Service of the desktop session.
TEST(KeychainSecretStore, RoundTripsThroughTheSessionKeyring)
{
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        GTEST_SKIP() << "no session bus";
    KeychainSecretStore keyring(std::chrono::seconds(10));
    ASSERT_EQ(keyring.write("Password", "päss wörd"), SecretStore::Status::Ok);
    QString secret;
    ASSERT_EQ(keyring.read("Password", &secret), SecretStore::Status::Ok);
    EXPECT_EQ(secret, QString::fromUtf8("päss wörd"));
    EXPECT_EQ(keyring.remove("Password"), SecretStore::Status::Ok);
    EXPECT_EQ(keyring.read("Password", &secret), SecretStore::Status::NotFound);
}
