/*
 * Exercises a settings store that keeps plain values in an INI file and the password in a keyring,
 * with only a reference to it in the file. Most tests drive one store over a temporary file and a
 * fake keyring whose entries and failure status they set directly. They then compare up to three
 * views: what the store answers, the raw bytes of the file, and the keyring's entries. Steps build
 * on what earlier ones in the same test left behind, so their order matters. The tests at the end
 * cover a plain settings record and the desktop session's real keyring, and the parts that need a
 * session bus are skipped without one.
 */
#include "core/settings/GlobalVar.h"
#include "core/settings/SettingsStore.h"
#include "desktop/keyring/KeychainSecretStore.h"
#include "support/FakeSecretStore.h"
#include "support/TempConfig.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

using namespace SettingsKeys;

namespace
{

// The password with a default of its own, so that a read that gives the empty text is told
// apart from one that gives the default.
constexpr SettingsKey kPasswordOrDefault{"Password", "default", SettingsKey::Form::Secret};

class SettingsStoreTest : public ::testing::Test
{
protected:
    TempConfig config;
    FakeSecretStore secrets;
    // Declared last because members are built in order: the store takes the keyring and the path
    // from the two members above it, and is destroyed before them.
    SettingsStore store{secrets, config.settingsPath()};
};

} // namespace

TEST_F(SettingsStoreTest, AbsentKeysAndAbsentFileGiveTheDefaults)
{
    // Nothing has been saved yet, so these texts come from the defaults the keys carry. GetStored
    // gives no default, which is how a caller can tell an unset key from one set to its default.
    EXPECT_EQ(store.Get(UpdateDelay), "10");
    EXPECT_EQ(store.Get(MinCheckTime), "5");
    EXPECT_EQ(store.GetProtected(Password), "");
    EXPECT_EQ(store.GetStored(UpdateDelay), std::nullopt) << "absent, told apart from the default";
}

TEST_F(SettingsStoreTest, EveryKeyRoundTripsInItsSection)
{
    // The password is left out of this list, since its protected form has tests of its own.
    const SettingsKey keys[] = {ServerName, UserName,           RememberMe,     PlaySound,
                                ShowPopup,  UpdateDelay,        UpdateOn,       MinCheckTime,
                                LogErrors,  PushedMinCheckTime, PushedLogErrors};
    // Each value contains its key's own stored name, so a value that lands under another key shows
    // up as a mismatch. The signs =, ; and % have a meaning in INI files and must come back as
    // plain text.
    for (const SettingsKey& key : keys)
        ASSERT_TRUE(store.Save(key, key.stored() + " value, with = signs; and % marks"));
    // A second store on the same path has to find the values in the file, not in anything the
    // first one holds.
    SettingsStore reopened(secrets, config.settingsPath());
    for (const SettingsKey& key : keys)
        EXPECT_EQ(reopened.GetStored(key), key.stored() + " value, with = signs; and % marks");

    // QSettings writes a space in a group or key name as %20, so the raw file is searched for the
    // escaped names. Changing them would cut existing files off from their values.
    const QByteArray bytes = config.settingsBytes();
    EXPECT_TRUE(bytes.contains("[Mail%20Notification]")) << bytes.constData();
    EXPECT_TRUE(bytes.contains("Update%20Delay=")) << bytes.constData();
}

TEST_F(SettingsStoreTest, DeletingRemovesTheKeyAndAbsentKeysAreNoError)
{
    store.Save(UserName, "jo@example.com");
    EXPECT_TRUE(store.Delete(UserName));
    EXPECT_EQ(store.GetStored(UserName), std::nullopt);
    // Taken after the first removal. The three removals that follow find nothing to remove, so
    // they must succeed and leave the file the same byte for byte.
    const QByteArray before = config.settingsBytes();
    EXPECT_TRUE(store.Delete(UserName));
    EXPECT_TRUE(store.Delete(Password));
    EXPECT_TRUE(store.Delete(RememberMe));
    EXPECT_EQ(config.settingsBytes(), before);
}

TEST_F(SettingsStoreTest, TheFileHoldsOnlyAReferenceToTheKeyringEntry)
{
    ASSERT_TRUE(store.SaveProtected(Password, "s3cr3t pass"));
    EXPECT_FALSE(config.settingsBytes().contains("s3cr3t"));
    // The keyring entry goes by the key's name, and the text the file must not contain is found
    // here instead.
    EXPECT_EQ(secrets.entries.value("Password"), "s3cr3t pass");
    EXPECT_EQ(store.GetProtected(Password), "s3cr3t pass");

    // Removing a protected key clears both places. The last check uses the key with the default
    // "default": a reference left in the file without its entry would read as the empty text
    // instead.
    EXPECT_TRUE(store.Delete(Password));
    EXPECT_FALSE(secrets.entries.contains("Password"));
    EXPECT_EQ(store.GetProtected(kPasswordOrDefault), "default");
}

TEST_F(SettingsStoreTest, AClearValueFromAnEarlierVersionIsReadAndProtectedOnSave)
{
    // Written past the store, as plain text without the reference marker, because SaveProtected
    // would never leave the password in this form.
    config.writeSettings("[Mail%20Notification]\nPassword=old clear\n");
    EXPECT_EQ(store.GetProtected(Password), "old clear");
    // The inner read runs before the save, so the clear text is fetched from the file first and
    // then handed back to be protected under the same key.
    ASSERT_TRUE(store.SaveProtected(Password, store.GetProtected(Password)));
    EXPECT_FALSE(config.settingsBytes().contains("old clear"));
    EXPECT_EQ(store.GetProtected(Password), "old clear");
}

TEST_F(SettingsStoreTest, AProtectedValueThatCannotBeUnprotectedReadsEmpty)
{
    ASSERT_TRUE(store.SaveProtected(Password, "pw"));
    // Only the keyring entry goes; the reference stays in the file. The key is therefore still
    // present, and the answer is the empty text and not the key's default.
    secrets.entries.clear();
    EXPECT_EQ(store.GetProtected(kPasswordOrDefault), "");
    secrets.failWith = SecretStore::Status::Denied;
    EXPECT_EQ(store.GetProtected(kPasswordOrDefault), "");
}

// "No secret stored" and "the keyring could not be read" are different answers: only the
// first means the password is gone.
TEST_F(SettingsStoreTest, AReadThatFailsIsToldApartFromNoSecret)
{
    // Starts as a failure so that a read which forgets to set the status is caught by the check
    // for Ok.
    SecretStore::Status status = SecretStore::Status::Failed;
    EXPECT_EQ(store.GetProtected(kPasswordOrDefault, &status), "default");
    EXPECT_EQ(status, SecretStore::Status::Ok) << "an absent key is no failure";

    // A clear value is read from the file itself, so it comes with the status Ok.
    config.writeSettings("[Mail%20Notification]\nPassword=old clear\n");
    EXPECT_EQ(store.GetProtected(Password, &status), "old clear");
    EXPECT_EQ(status, SecretStore::Status::Ok);

    ASSERT_TRUE(store.SaveProtected(Password, "pw"));
    EXPECT_EQ(store.GetProtected(Password, &status), "pw");
    EXPECT_EQ(status, SecretStore::Status::Ok);

    // Each refusal must reach the caller unchanged, along with an empty text, so that the caller
    // can tell a cancelled prompt from a timeout.
    for (auto refusal : {SecretStore::Status::Denied, SecretStore::Status::TimedOut,
                         SecretStore::Status::Unavailable, SecretStore::Status::Failed}) {
        secrets.failWith = refusal;
        EXPECT_EQ(store.GetProtected(Password, &status), "");
        EXPECT_EQ(status, refusal);
    }
    // The keyring answers again but has lost the entry. A reference without an entry gives
    // NotFound, whereas the absent key at the start of this test gave Ok and the default.
    secrets.failWith = SecretStore::Status::Ok;
    secrets.entries.clear();
    EXPECT_EQ(store.GetProtected(Password, &status), "");
    EXPECT_EQ(status, SecretStore::Status::NotFound);
}

TEST_F(SettingsStoreTest, AClearPasswordMovesIntoTheKeyringWhenTheKeyringWorks)
{
    config.writeSettings("[Mail%20Notification]\nUsername=jo@example.com\nPassword=old clear\n");
    EXPECT_TRUE(store.HoldsClearValue(Password));
    secrets.failWith = SecretStore::Status::Unavailable;
    // The clear text may leave the file only once the keyring has accepted it. With the keyring
    // unavailable the file holds the only copy, and dropping it would lose the password.
    EXPECT_EQ(store.ProtectClearValue(Password).status(), SecretStore::Status::Unavailable);
    EXPECT_TRUE(config.settingsBytes().contains("old clear")) << "kept while nothing else holds it";

    secrets.failWith = SecretStore::Status::Ok;
    EXPECT_EQ(store.ProtectClearValue(Password).status(), SecretStore::Status::Ok);
    EXPECT_FALSE(config.settingsBytes().contains("old clear"));
    EXPECT_FALSE(store.HoldsClearValue(Password));
    EXPECT_EQ(secrets.entries.value("Password"), "old clear");
    EXPECT_EQ(store.GetProtected(Password), "old clear");
    // By now the file holds a reference and no clear text, so a repeated call has nothing to move
    // and still reports Ok.
    EXPECT_EQ(store.ProtectClearValue(Password).status(), SecretStore::Status::Ok);
}

TEST_F(SettingsStoreTest, AFailedRemovalFromTheKeyringIsReportedAndKeepsTheReference)
{
    ASSERT_TRUE(store.SaveProtected(Password, "pw"));
    secrets.failWith = SecretStore::Status::Denied;
    const SaveResult refused = store.Delete(Password);
    EXPECT_EQ(refused.status(), SecretStore::Status::Denied);
    ASSERT_TRUE(refused.failure());
    EXPECT_EQ(refused.failure()->cause, SaveFailure::Cause::Keyring);
    // The result also converts to a plain true or false, and a refused removal counts as false
    // however often it is tried.
    EXPECT_FALSE(store.Delete(Password));
    // Get returns the text stored in the file even for a secret key, so here it shows the
    // reference and not the password.
    EXPECT_EQ(store.Get(Password), SettingsStore::kKeyringReference)
        << "the next removal tries again";
    secrets.failWith = SecretStore::Status::Ok;
    EXPECT_EQ(store.Delete(Password).status(), SecretStore::Status::Ok);
    EXPECT_FALSE(secrets.entries.contains("Password"));
    EXPECT_EQ(store.GetStored(Password), std::nullopt);
}

// A settings path that is a directory: nothing can be written there, not even by root.
TEST_F(SettingsStoreTest, AProtectedSaveWhoseFileWriteFailsPutsTheKeyringBack)
{
    // Put straight into the keyring, so that there is an earlier password which the failed save
    // could overwrite.
    secrets.entries.insert("Password", "before");
    ASSERT_TRUE(QDir().mkpath(config.settingsPath()));
    EXPECT_FALSE(store.Save(UserName, "jo@example.com"));
    EXPECT_EQ(store.SaveProtected(Password, "new").status(), SecretStore::Status::NotSaved);
    EXPECT_EQ(secrets.entries.value("Password"), "before");

    // With no earlier entry, putting the keyring back means that no entry is left at all, not that
    // an empty one remains.
    secrets.entries.clear();
    const SaveResult saved = store.SaveProtected(Password, "new");
    EXPECT_EQ(saved.status(), SecretStore::Status::NotSaved);
    EXPECT_FALSE(secrets.entries.contains("Password"));
    ASSERT_TRUE(saved.failure());
    EXPECT_EQ(saved.failure()->cause, SaveFailure::Cause::System);
    EXPECT_EQ(saved.failure()->error, EISDIR) << "the file's failure, not the keyring's";
}

// Binary bytes before the group make the file fail to parse (an unclosed group header to
// QSettings); the keys after them still read.
TEST_F(SettingsStoreTest, ADamagedFileGivesWhatCanBeReadAndIsKeptBesideTheNewOne)
{
    // The explicit length is needed because the text has a zero byte as its second character,
    // where a length-less construction would stop. The lines add up to 14 + 22 + 24 + 27 + 18 =
    // 105 bytes, so the number must change with the text. The doubled @ is how QSettings escapes a
    // leading one: the value read is @Keyring(Ostrel).
    const QByteArray damaged("[\x00\x01\xff\xfe\x80 binary\n[Mail%20Notification]\n"
                             "Username=jo@example.com\nPassword=@@Keyring(Ostrel)\n"
                             "Update%20Delay=15\n",
                             105);
    config.writeSettings(damaged);
    // Makes sure that QSettings itself reports the file as damaged; otherwise the checks below
    // would only show an ordinary read.
    ASSERT_EQ(QSettings(config.settingsPath(), QSettings::IniFormat).status(),
              QSettings::FormatError);
    EXPECT_EQ(store.Get(UserName), "jo@example.com");
    EXPECT_EQ(store.Get(UpdateDelay), "15");
    // The damaged file already carries the reference, so adding the entry is enough for the
    // password to read.
    secrets.entries.insert("Password", "pw");
    EXPECT_EQ(store.GetProtected(Password), "pw");

    // This save replaces the damaged file. The old bytes must survive unchanged in the copy, and
    // the new file must parse and hold the rescued keys as well as the one just saved.
    EXPECT_TRUE(store.Save(PlaySound, "1"));
    QFile backup(store.damagedFilePath());
    ASSERT_TRUE(backup.open(QIODevice::ReadOnly));
    EXPECT_EQ(backup.readAll(), damaged);
    EXPECT_EQ(store.damagedFilePath(), config.settingsPath() + ".damaged");
    EXPECT_EQ(QSettings(config.settingsPath(), QSettings::IniFormat).status(), QSettings::NoError);
    EXPECT_EQ(store.Get(UserName), "jo@example.com");
    EXPECT_EQ(store.Get(UpdateDelay), "15");
    EXPECT_EQ(store.Get(PlaySound), "1");
    EXPECT_EQ(store.GetProtected(Password), "pw");
}

TEST_F(SettingsStoreTest, ADamagedGroupHeaderLosesNoKeys)
{
    // Stray bytes stand before the opening bracket and a line without an equals sign lies between
    // the two keys. Both keys must still be found, one on each side of that line.
    config.writeSettings("\xff\xfe[Mail%20Notification]\nUsername=jo@example.com\n"
                         "junk without an equals sign\nUpdate%20On=1\n");
    EXPECT_EQ(store.Get(UserName), "jo@example.com");
    EXPECT_EQ(store.Get(UpdateOn), "1");
    EXPECT_TRUE(store.Delete(UpdateOn));
    EXPECT_EQ(store.Get(UserName), "jo@example.com");
    // The key is gone, so this "0" is its default, where the file had held "1".
    EXPECT_EQ(store.Get(UpdateOn), "0");
    EXPECT_TRUE(config.settingsBytes().contains("[Mail%20Notification]"));
    EXPECT_TRUE(QFile::exists(store.damagedFilePath()));
}

TEST_F(SettingsStoreTest, AFailedProtectedSaveWritesNothingInTheClear)
{
    // The plain Save puts the password into the file as clear text, which gives the failed save
    // something to leave untouched.
    store.Save(Password, "earlier");
    secrets.failWith = SecretStore::Status::Unavailable;
    EXPECT_EQ(store.SaveProtected(Password, "new secret").status(),
              SecretStore::Status::Unavailable);
    EXPECT_FALSE(config.settingsBytes().contains("new secret"));
    EXPECT_EQ(store.Get(Password), "earlier");
}

TEST_F(SettingsStoreTest, AnUnreadableFileGivesTheDefaults)
{
    config.writeSettings("\xff\xfe garbage [[[ \n=\n");
    EXPECT_EQ(store.Get(UpdateDelay), "10");
}

TEST_F(SettingsStoreTest, TwoCopiesSharingTheFileKeepEachOthersKeys)
{
    // The two stores take turns writing. If the first wrote back only what it knew from its own
    // earlier save, its second save would drop the server name the other had added in between.
    SettingsStore other(secrets, config.settingsPath());
    store.Save(UpdateDelay, "15");
    other.Save(ServerName, "mail.example.net");
    store.Save(UpdateOn, "1");
    EXPECT_EQ(other.Get(UpdateDelay), "15");
    EXPECT_EQ(store.Get(ServerName), "mail.example.net");
    EXPECT_EQ(other.Get(UpdateOn), "1");
}

// A failed save tells the person where and why in one sentence: the system's own words for
// its error, or the program's.
TEST_F(SettingsStoreTest, AFailedSaveSaysWhereAndWhy)
{
    // Each case gives a result, the reason a person should read and the status a caller should
    // see. An error number of 0 says nothing, so it is told as EIO. Only the keyring's refusal
    // keeps a status of its own; the others are NotSaved.
    const struct {
        SaveResult failed;
        QString reason;
        SecretStore::Status status;
    } cases[] = {
        {SaveResult::systemError(EROFS), QString::fromLocal8Bit(std::strerror(EROFS)),
         SecretStore::Status::NotSaved},
        {SaveResult::systemError(0), QString::fromLocal8Bit(std::strerror(EIO)),
         SecretStore::Status::NotSaved},
        {SaveResult::locked(), "Locked by another copy of the program",
         SecretStore::Status::NotSaved},
        {SaveResult::keyringRefused(SecretStore::Status::Denied),
         "The keyring's prompt was cancelled, so it stayed locked", SecretStore::Status::Denied},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason.toStdString());
        EXPECT_FALSE(c.failed);
        EXPECT_EQ(c.failed.status(), c.status);
        EXPECT_EQ(store.saveFailure(c.failed), QString("The settings could not be saved to %1: %2.")
                                                   .arg(config.settingsPath(), c.reason));
    }

    // Several saves told as one: the first failure stands.
    SaveResult all;
    // A new SaveResult stands for success, and merging another success into it changes nothing.
    // After that the lock is merged before the full disk, so Locked is the cause that remains.
    all &= SaveResult();
    EXPECT_TRUE(all);
    all &= SaveResult::locked();
    all &= SaveResult::systemError(ENOSPC);
    ASSERT_FALSE(all);
    EXPECT_EQ(all.failure()->cause, SaveFailure::Cause::Locked);
}

TEST(GlobalVar, StartsWithTheZeroDateAndEmptyTexts)
{
    GlobalVar g;
    // The zero date is a real point in time, unlike a default-constructed QDateTime, which is null
    // and not valid.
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
    // The letters outside ASCII show whether the text keeps its encoding on the way into the
    // keyring and back.
    ASSERT_EQ(keyring.write("Password", "päss wörd"), SecretStore::Status::Ok);
    QString secret;
    ASSERT_EQ(keyring.read("Password", &secret), SecretStore::Status::Ok);
    EXPECT_EQ(secret, QString::fromUtf8("päss wörd"));
    // Takes the entry out of the session's keyring again, and the read after it shows that a
    // removed entry gives NotFound and not an empty success.
    EXPECT_EQ(keyring.remove("Password"), SecretStore::Status::Ok);
    EXPECT_EQ(keyring.read("Password", &secret), SecretStore::Status::NotFound);
}

TEST(KeychainSecretStore, EachSettingsFileKeepsItsOwnPassword)
{
    // The usual path maps to the bare name and another path is added in brackets. These checks
    // only compare names, so they stand before the skip and run without a session bus.
    const QString usual = QDir::homePath() + "/.config/Ostrel/Ostrel.conf";
    EXPECT_EQ(KeychainSecretStore::serviceFor(usual), "Ostrel");
    EXPECT_EQ(KeychainSecretStore::serviceFor("/tmp/ostrel-demo.x/config/Ostrel/Ostrel.conf"),
              "Ostrel (/tmp/ostrel-demo.x/config/Ostrel/Ostrel.conf)");

    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        GTEST_SKIP() << "no session bus";
    // Both stores use the same key, "Password", so only the service name keeps their entries
    // apart.
    KeychainSecretStore mine(std::chrono::seconds(10), KeychainSecretStore::serviceFor(usual));
    KeychainSecretStore demo(std::chrono::seconds(10),
                             KeychainSecretStore::serviceFor("/tmp/demo/Ostrel/Ostrel.conf"));
    ASSERT_EQ(mine.write("Password", "real one"), SecretStore::Status::Ok);
    ASSERT_EQ(demo.write("Password", "demo"), SecretStore::Status::Ok);
    QString secret;
    ASSERT_EQ(mine.read("Password", &secret), SecretStore::Status::Ok);
    EXPECT_EQ(secret, "real one") << "the demo's password does not replace the user's";
    // Removing one entry must leave the other readable, which the next line checks before that one
    // is removed too.
    EXPECT_EQ(demo.remove("Password"), SecretStore::Status::Ok);
    EXPECT_EQ(mine.read("Password", &secret), SecretStore::Status::Ok);
    EXPECT_EQ(mine.remove("Password"), SecretStore::Status::Ok);
}
