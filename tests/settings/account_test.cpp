#include "core/settings/AccountStore.h"
#include "core/settings/SettingsStore.h"
#include "support/FakeSecretStore.h"
#include "support/TempConfig.h"

#include <QDir>
#include <QTest>
#include <gtest/gtest.h>

#include <cerrno>
#include <optional>

// What the Options dialog's Apply keeps of an account, over every answer the keyring can give:
// the file's keys afterwards, the keyring's entry, and what the step reports.

using namespace SettingsKeys;

namespace
{

using Status = SecretStore::Status;

// An account remembered earlier, with its password in the keyring or, as an earlier version
// stored it, in the clear.
const QByteArray kInTheKeyring("[Mail%20Notification]\nUsername=old@example.com\n"
                               "Password=@@Keyring(Ostrel)\nRemember%20me=1\n");
const QByteArray kInTheClear("[Mail%20Notification]\nUsername=old@example.com\n"
                             "Password=old clear\nRemember%20me=1\n");
const char* const kAbsent = "<absent>";
const char* const kReference = SettingsStore::kKeyringReference;

AccountEntry typed(bool remember, bool keepStoredPassword)
{
    AccountEntry entry;
    entry.address = QStringLiteral("new@example.com");
    entry.password = QStringLiteral("new pass");
    entry.remember = remember;
    entry.keepStoredPassword = keepStoredPassword;
    entry.playSound = 1;
    entry.showPopup = 0;
    return entry;
}

class AccountStoreTest : public ::testing::Test
{
protected:
    QString inFile(const SettingsKey& key) const
    {
        return store.GetStored(key).value_or(QString::fromLatin1(kAbsent));
    }
    QString inKeyring() const
    {
        return secrets.entries.value(QStringLiteral("Password"), QString::fromLatin1(kAbsent));
    }
    // The rule the whole step keeps: no password stands in the file itself.
    bool passwordInTheClear() const
    {
        const QByteArray bytes = config.settingsBytes();
        return bytes.contains("old clear") || bytes.contains("new pass");
    }

    // The step as the Options dialog runs it, without waiting for the keyring (later), or
    // waiting.
    AccountStored storeWith(bool later, const AccountEntry& entry)
    {
        if (!later)
            return storeAccount(store, entry);
        std::optional<AccountStored> stored;
        storeAccountLater(store, entry, [&](const AccountStored& done) { stored = done; });
        EXPECT_FALSE(stored) << "the keyring answers later";
        EXPECT_TRUE(QTest::qWaitFor([&] { return stored.has_value(); }, 10000));
        return stored.value_or(AccountStored());
    }

    TempConfig config;
    FakeSecretStore secrets;
    SettingsStore store{secrets, config.settingsPath()};
};

} // namespace

// Each row: an account remembered before (its password in the keyring or in the clear), the
// person's choices, and a keyring that works or refuses (each way it can refuse) while Apply
// stores. The new account was accepted by the server before.
TEST_F(AccountStoreTest, WhatIsKeptForEachKeyringAnswerAndChoice)
{
    const struct {
        const char* what;
        bool keyringWorks;
        bool remember;
        bool keepStoredPassword;
        bool earlierInTheClear;
        // Afterwards: the file's keys, the keyring's entry, the report.
        const char* username;
        const char* rememberMe;
        const char* password;
        const char* secret;
        bool newPasswordRefused;
        bool removalRefused;
        const char* earlierAccountKept;
        bool passwordInTheClear;
    } cases[] = {
        // The keyring works.
        {"a new password", true, true, false, false, "new@example.com", "1", kReference, "new pass",
         false, false, nullptr, false},
        {"a new password over a clear one", true, true, false, true, "new@example.com", "1",
         kReference, "new pass", false, false, nullptr, false},
        {"the stored password kept", true, true, true, false, "new@example.com", "1", kReference,
         "old", false, false, nullptr, false},
        {"the stored password kept, in the clear: it moves", true, true, true, true,
         "new@example.com", "1", kReference, "old clear", false, false, nullptr, false},
        {"not remembered", true, false, false, false, kAbsent, kAbsent, kAbsent, kAbsent, false,
         false, nullptr, false},
        {"not remembered, a clear password", true, false, false, true, kAbsent, kAbsent, kAbsent,
         kAbsent, false, false, nullptr, false},
        {"not remembered, the box untouched", true, false, true, false, kAbsent, kAbsent, kAbsent,
         kAbsent, false, false, nullptr, false},
        {"not remembered, the box untouched, a clear password", true, false, true, true, kAbsent,
         kAbsent, kAbsent, kAbsent, false, false, nullptr, false},
        // The keyring refuses: the new account is not remembered; the earlier one stays only
        // with its password in the keyring.
        {"a new password", false, true, false, false, "old@example.com", "1", kReference, "old",
         true, false, "old@example.com", false},
        {"a new password over a clear one", false, true, false, true, kAbsent, kAbsent, kAbsent,
         kAbsent, true, false, nullptr, false},
        {"the stored password kept", false, true, true, false, "new@example.com", "1", kReference,
         "old", false, false, nullptr, false},
        {"the stored password kept, in the clear: it cannot move", false, true, true, true, kAbsent,
         kAbsent, kAbsent, kAbsent, true, false, nullptr, false},
        {"not remembered", false, false, false, false, kAbsent, kAbsent, kReference, "old", false,
         true, nullptr, false},
        {"not remembered, a clear password", false, false, false, true, kAbsent, kAbsent, kAbsent,
         kAbsent, false, false, nullptr, false},
        {"not remembered, the box untouched", false, false, true, false, kAbsent, kAbsent,
         kReference, "old", false, true, nullptr, false},
        {"not remembered, the box untouched, a clear password", false, false, true, true, kAbsent,
         kAbsent, kAbsent, kAbsent, false, false, nullptr, false},
    };
    const Status refusals[] = {Status::Unavailable, Status::Denied, Status::Locked,
                               Status::TimedOut, Status::Failed};
    for (const bool later : {false, true}) {
        for (const auto& c : cases) {
            for (const Status refusal : refusals) {
                const Status keyring = c.keyringWorks ? Status::Ok : refusal;
                SCOPED_TRACE(QString("%1, keyring %2%3")
                                 .arg(c.what)
                                 .arg(int(keyring))
                                 .arg(later ? ", without waiting" : "")
                                 .toStdString());
                secrets = FakeSecretStore();
                config.writeSettings(c.earlierInTheClear ? kInTheClear : kInTheKeyring);
                if (!c.earlierInTheClear)
                    secrets.entries.insert("Password", "old");
                secrets.failWith = keyring;

                const AccountStored stored =
                    storeWith(later, typed(c.remember, c.keepStoredPassword));

                EXPECT_EQ(inFile(UserName), c.username);
                EXPECT_EQ(inFile(RememberMe), c.rememberMe);
                EXPECT_EQ(inFile(Password), c.password);
                EXPECT_EQ(inKeyring(), c.secret);
                EXPECT_EQ(passwordInTheClear(), c.passwordInTheClear);
                EXPECT_TRUE(stored.file);
                EXPECT_EQ(stored.keyring, c.newPasswordRefused ? keyring : Status::Ok);
                EXPECT_EQ(stored.removal, c.removalRefused ? keyring : Status::Ok);
                EXPECT_EQ(stored.earlierAccountKept, c.earlierAccountKept != nullptr);
                if (c.earlierAccountKept) {
                    EXPECT_EQ(stored.earlierAddress, c.earlierAccountKept);
                }
                EXPECT_EQ(inFile(PlaySound), "1") << "the boxes are saved in every case";
                EXPECT_EQ(inFile(ShowPopup), "0");
                EXPECT_EQ(inFile(ShowNotification), kAbsent);
                if (c.keyringWorks)
                    break; // one row is enough
            }
        }
    }
}

// "Show a desktop notification" follows the desktop until the person sets it: an untouched
// default is not stored; once the person's own, it is stored at every Apply.
TEST_F(AccountStoreTest, TheNotificationChoiceIsStoredOnlyOnceItIsThePersons)
{
    const struct {
        bool storedBefore;
        int shownDefault;
        int box;
        const char* inFileAfter;
    } cases[] = {
        {false, 0, 0, kAbsent}, {false, 1, 1, kAbsent}, {false, 1, 0, "0"},
        {false, 0, 1, "1"},     {true, 1, 1, "1"},      {true, 0, 0, "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString("stored %1, default %2, box %3")
                         .arg(c.storedBefore)
                         .arg(c.shownDefault)
                         .arg(c.box)
                         .toStdString());
        config.writeSettings("");
        AccountEntry entry = typed(true, false);
        entry.notificationStored = c.storedBefore;
        entry.notificationDefault = c.shownDefault;
        entry.showNotification = c.box;
        const AccountStored stored = storeAccount(store, entry);
        EXPECT_EQ(inFile(ShowNotification), c.inFileAfter);
        EXPECT_EQ(stored.notificationWritten, QString(c.inFileAfter) != kAbsent);
    }
}

// A settings path that is a directory cannot be written, not even by root: the step says why,
// and the keyring is left as it was.
TEST_F(AccountStoreTest, AFileThatCannotBeWrittenIsReportedWithItsReason)
{
    for (const bool remember : {true, false}) {
        SCOPED_TRACE(remember ? "remembered" : "not remembered");
        secrets = FakeSecretStore();
        secrets.entries.insert("Password", "old");
        ASSERT_TRUE(QDir().mkpath(config.settingsPath()));

        const AccountStored stored = storeAccount(store, typed(remember, false));
        EXPECT_FALSE(stored.file);
        ASSERT_TRUE(stored.file.failure());
        EXPECT_EQ(stored.file.failure()->cause, SaveFailure::Cause::System);
        EXPECT_EQ(stored.file.failure()->error, EISDIR);
        EXPECT_EQ(stored.keyring, Status::Ok) << "the keyring took it; the file failed";
        EXPECT_EQ(stored.removal, Status::Ok);
        EXPECT_EQ(inKeyring(), "old");
    }
}
