// Apply and OK against the service emulator over real HTTP, with the desktop's real keyring.
#include "options/OptionsFixture.h"

#include "support/DevServer.h"
#include "support/FakeSecretStore.h"
#include "support/MessageBoxAnswerer.h"

#include <QDir>

using namespace options_test;

namespace
{

const QString kAccount = QStringLiteral("jo@example.com");
// The space makes the password depend on correct URL encoding when it is sent as a query
// parameter.
const QString kPassword = QStringLiteral("s3cret pass");
const QString kRefused = QStringLiteral(
    "Invalid e-mail address or password. Please check to make sure they are correct.");

// Adds an emulator that knows one account and an answerer that keeps each message box in seen, so
// a test can tell what was asked of the server and what the person was told.
class OptionsApplyTest : public OptionsFixture
{
protected:
    void SetUp() override
    {
        // This override replaces the base version, which must be called by name or the keyring
        // entry of an earlier run would stay.
        OptionsFixture::SetUp();
        server.control("/control/account", {{"email", kAccount}, {"password", kPassword}});
        // The checker takes its server from state, so this one assignment sends its requests to
        // the emulator. A test can put another address here to make the server unreachable.
        state.sServerName = server.host();
    }

    // Types an account and the preferences into a freshly opened dialog.
    OptionsDialog* openAndType(const QString& email, const QString& password, bool rememberMe,
                               bool playSound = false)
    {
        // The two text boxes are replaced whole, but the check boxes are clicked and so toggled.
        // Passing true therefore assumes a box that starts clear; over a store with RememberMe
        // set, it would clear the box instead.
        OptionsDialog* dialog = open();
        retype(text(dialog, "Text3"), email);
        retype(text(dialog, "Text4"), password);
        if (rememberMe)
            click(box(dialog, "Check2"));
        if (playSound)
            click(box(dialog, "Check1"));
        return dialog;
    }

    // The marker keeps a missing key apart from a key stored with an empty value, a difference
    // several tests depend on.
    QString stored(const SettingsKey& key) { return settings.GetStored(key).value_or("<absent>"); }

    DevServer server;
    MessageBoxAnswerer answerer;
};

} // namespace

TEST_F(OptionsApplyTest, AnAddressWithoutAtSignIsRefusedBeforeAnyRequest)
{
    QPointer<OptionsDialog> dialog = openAndType("jo.example.com", kPassword, true);
    click(button(dialog, "cmdApply"));
    ASSERT_EQ(answerer.seen.size(), 1);
    EXPECT_EQ(answerer.seen[0].title, "Invalid e-mail account");
    EXPECT_EQ(answerer.seen[0].text,
              "You must enter a valid e-mail address for your existing mail account.");
    EXPECT_EQ(answerer.seen[0].icon, QMessageBox::Information);
    EXPECT_TRUE(button(dialog, "cmdApply")->isEnabled());

    // The list of boxes is not cleared in between, so the second refusal brings the count from 1
    // to 2.
    click(button(dialog, "cmdOK"));
    EXPECT_EQ(answerer.seen.size(), 2);
    EXPECT_FALSE(closedAndGone(dialog)) << "OK leaves the dialog open";
    EXPECT_TRUE(dialog->isVisible());

    // The refusal has to come before all side effects: no request, no settings file content, no
    // log entry and no adopted account.
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_TRUE(config.settingsBytes().isEmpty());
    EXPECT_TRUE(log.entries.isEmpty());
    EXPECT_EQ(state.sUserName, "");
}

TEST_F(OptionsApplyTest, AnAtSignAloneIsSentToTheServer)
{
    // The local check asks for no more than an at sign, so this one passes it and goes out encoded
    // as %40. The emulator was given another account, so the refusal comes from the server and has
    // a different title from the local one.
    OptionsDialog* dialog = openAndType("@", "x", false);
    click(button(dialog, "cmdApply"));
    const QStringList requests = server.requests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0], "/webmail2/library/getMailInfo.asp?VALIDATE=1&EMAIL=%40&PWD=x");
    ASSERT_EQ(answerer.seen.size(), 1);
    EXPECT_EQ(answerer.seen[0].title, "Invalid account information");
}

TEST_F(OptionsApplyTest, ARememberedAccountIsStoredWithThePasswordInTheKeyring)
{
    QPointer<OptionsDialog> dialog = openAndType(kAccount, kPassword, true, true);
    click(button(dialog, "cmdApply"));
    EXPECT_TRUE(answerer.seen.isEmpty());

    EXPECT_EQ(stored(SettingsKeys::UserName), kAccount);
    EXPECT_EQ(stored(SettingsKeys::RememberMe), "1");
    EXPECT_EQ(stored(SettingsKeys::PlaySound), "1");
    // Check3 was not clicked, so this is the value a new dialog starts with, stored along with the
    // boxes that were.
    EXPECT_EQ(stored(SettingsKeys::ShowPopup), "1");
    // Looks at the raw bytes instead of asking the store, so a clear copy of the password under
    // any key would be found.
    EXPECT_FALSE(config.settingsBytes().contains(kPassword.toUtf8()));
    QString secret;
    // Reads the keyring directly, past the settings store, to show where the password really went.
    ASSERT_EQ(keyring.read("Password", &secret), SecretStore::Status::Ok);
    EXPECT_EQ(secret, kPassword);

    EXPECT_EQ(state.sUserName, kAccount);
    EXPECT_EQ(state.sPassword, kPassword);
    EXPECT_TRUE(state.bPlaySound);
    EXPECT_TRUE(state.bShowPopup);
    // A disabled Apply button means that the dialog holds no change that is still to be stored.
    EXPECT_FALSE(button(dialog, "cmdApply")->isEnabled());
    EXPECT_TRUE(dialog->isVisible()) << "Apply keeps the dialog open";

    // Cancel keeps what the Apply stored; the next opening shows it.
    click(button(dialog, "cmdCancel"));
    // The first dialog has to be gone before the next opens, so that the values checked below come
    // from the store and the keyring.
    ASSERT_TRUE(closedAndGone(dialog));
    EXPECT_EQ(stored(SettingsKeys::UserName), kAccount);
    OptionsDialog* again = open();
    EXPECT_EQ(text(again, "Text3")->text(), kAccount);
    EXPECT_EQ(text(again, "Text4")->text(), kPassword);
    EXPECT_EQ(box(again, "Check2")->checkState(), Qt::Checked);
    EXPECT_EQ(box(again, "Check1")->checkState(), Qt::Checked);
}

TEST_F(OptionsApplyTest, TheDesktopNotificationBoxFollowsTheDesktopUntilThePersonSetsIt)
{
    QPointer<OptionsDialog> dialog = openAndType(kAccount, kPassword, true, true);
    // Applying first disables the button. If the default set below counted as a change, the button
    // would become enabled again and the check would catch it.
    click(button(dialog, "cmdApply"));
    EXPECT_EQ(box(dialog, "Check4")->checkState(), Qt::Unchecked) << "a tray host: off";
    dialog->setNotificationDefault(true);
    EXPECT_EQ(box(dialog, "Check4")->text(), "Show a desktop notification");
    EXPECT_EQ(box(dialog, "Check4")->checkState(), Qt::Checked) << "no tray host: on";
    EXPECT_FALSE(button(dialog, "cmdApply")->isEnabled()) << "a default is no change";
    click(button(dialog, "cmdOK"));
    ASSERT_TRUE(closedAndGone(dialog));
    // OK stored the other preferences, but this key stays out of the file, so a later desktop with
    // another default can still decide.
    EXPECT_EQ(stored(SettingsKeys::ShowNotification), "<absent>")
        << "an untouched default is not stored";

    dialog = open();
    dialog->setNotificationDefault(true);
    // The default has ticked the box, so one click clears it and Apply stores "0", which is a
    // choice and no longer a missing key.
    click(box(dialog, "Check4"));
    click(button(dialog, "cmdApply"));
    EXPECT_EQ(stored(SettingsKeys::ShowNotification), "0") << "the person's choice is kept";
    click(button(dialog, "cmdCancel"));
    ASSERT_TRUE(closedAndGone(dialog));

    dialog = open();
    // The default is on again, but the stored "0" wins over it. Without a stored value the box
    // would be ticked here, as in the first dialog.
    dialog->setNotificationDefault(true);
    EXPECT_EQ(box(dialog, "Check4")->checkState(), Qt::Unchecked) << "and holds from then on";
}

TEST_F(OptionsApplyTest, AnAccountNotRememberedIsAdoptedAsTypedAndForgottenByTheStore)
{
    // The blanks and capitals must come through unchanged: state.sUserName is compared with this
    // exact text, so trimming or lowering the case would fail the test.
    const QString typed = QStringLiteral(" Ann@Example.com ");
    server.control("/control/account", {{"email", typed}, {"password", "pw"}});
    // Puts an account in the store and the keyring first, so that there is something to forget.
    remember(kAccount, kPassword);

    OptionsDialog* dialog = open();
    retype(text(dialog, "Text3"), typed);
    retype(text(dialog, "Text4"), "pw");
    click(box(dialog, "Check2")); // clears "Remember me"
    click(box(dialog, "Check3")); // no popup
    click(button(dialog, "cmdOK"));
    EXPECT_TRUE(answerer.seen.isEmpty());

    // Forgetting removes the three keys altogether. RememberMe is absent and not "0", unlike the
    // preferences checked below, which are stored as "0" when off.
    for (const SettingsKey& key :
         {SettingsKeys::UserName, SettingsKeys::Password, SettingsKeys::RememberMe})
        EXPECT_EQ(stored(key), "<absent>") << key.name;
    QString secret;
    EXPECT_EQ(keyring.read("Password", &secret), SecretStore::Status::NotFound);
    // The preferences are stored even though the account is not.
    EXPECT_EQ(stored(SettingsKeys::PlaySound), "0");
    EXPECT_EQ(stored(SettingsKeys::ShowPopup), "0");
    // Not remembering concerns the store alone: the running program still takes over the account.
    EXPECT_EQ(state.sUserName, typed);
    EXPECT_EQ(state.sPassword, "pw");
    EXPECT_FALSE(state.bShowPopup);

    OptionsDialog* again = open();
    EXPECT_EQ(text(again, "Text3")->text(), "");
    EXPECT_EQ(text(again, "Text4")->text(), "");
    EXPECT_EQ(box(again, "Check2")->checkState(), Qt::Unchecked);

    // Deleting keys that are not there is no error, and the next Apply goes through.
    retype(text(again, "Text3"), typed);
    retype(text(again, "Text4"), "pw");
    click(button(again, "cmdApply"));
    EXPECT_TRUE(answerer.seen.isEmpty());
    EXPECT_FALSE(button(again, "cmdApply")->isEnabled());
}

TEST_F(OptionsApplyTest, ARefusedAccountIsReportedAndLoggedOnlyWhenLoggingIsOn)
{
    // The logging switch is text. "True" and "1" turn it on, while "False", "0" and an unknown
    // word such as "maybe" leave it off.
    const struct {
        const char* bLogErrors;
        bool logged;
    } cases[] = {{"True", true}, {"1", true}, {"False", false}, {"0", false}, {"maybe", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bLogErrors);
        state.bLogErrors = QString::fromLatin1(c.bLogErrors);
        // The log and the answerer live as long as the whole test, so both are emptied to let the
        // sizes below count this round alone.
        log.clear();
        answerer.seen.clear();
        QPointer<OptionsDialog> dialog = openAndType(kAccount, "wrong", true);

        click(button(dialog, "cmdOK"));
        ASSERT_EQ(answerer.seen.size(), 1);
        EXPECT_EQ(answerer.seen[0].title, "Invalid account information");
        EXPECT_EQ(answerer.seen[0].text, kRefused);
        EXPECT_EQ(answerer.seen[0].icon, QMessageBox::Information);
        if (c.logged) {
            ASSERT_EQ(log.entries.size(), 1);
            EXPECT_EQ(log.entries[0], kRefused);
            // The recorder notes separately what was logged while a message box was open, which
            // shows the order of the two: first the box, then the entry.
            EXPECT_FALSE(log.whileBoxOpen.contains(kRefused)) << "written once the box is closed";
        } else {
            EXPECT_TRUE(log.entries.isEmpty());
        }
        EXPECT_FALSE(closedAndGone(dialog));
        EXPECT_TRUE(button(dialog, "cmdApply")->isEnabled());
        // A refused account leaves the file empty, which also lets the next round start with clear
        // boxes, as openAndType needs.
        EXPECT_TRUE(config.settingsBytes().isEmpty());
        EXPECT_EQ(state.sUserName, "");

        // Pressing Apply again repeats the check.
        const qsizetype before = server.requests().size();
        click(button(dialog, "cmdApply"));
        EXPECT_EQ(server.requests().size(), before + 1);
        dialog->close();
    }
}

TEST_F(OptionsApplyTest, OkWithNothingChangedChecksWithTheServerAndCloses)
{
    // The account is stored before the dialog opens, so the dialog loads it and starts with
    // nothing changed.
    remember(kAccount, kPassword);
    QPointer<OptionsDialog> dialog = open();
    ASSERT_FALSE(button(dialog, "cmdApply")->isEnabled());
    click(button(dialog, "cmdOK"));
    const QStringList requests = server.requests();
    // OK does not skip the check when Apply is disabled: one request goes out before the dialog
    // closes.
    ASSERT_EQ(requests.size(), 1);
    EXPECT_TRUE(
        requests[0].startsWith("/webmail2/library/getMailInfo.asp?VALIDATE=1&EMAIL=jo%40example"))
        << requests[0].toStdString();
    EXPECT_TRUE(closedAndGone(dialog));
    EXPECT_EQ(state.sUserName, kAccount);
}

TEST_F(OptionsApplyTest, AnEmptyPasswordBoxStandsForTheAdoptedPassword)
{
    // Stands for a password adopted earlier in the run. It is in state but not in the store, so
    // the box opens empty.
    state.sPassword = kPassword;
    OptionsDialog* dialog = openAndType(kAccount, "", true);
    click(button(dialog, "cmdApply"));
    EXPECT_TRUE(answerer.seen.isEmpty()) << "checked with the adopted password";
    // The adopted password serves for the check alone. What is then adopted and stored is the
    // content of the box, here the empty string.
    EXPECT_EQ(state.sPassword, "");
    // Starts with a text that is not empty, so that finding it empty afterwards proves that the
    // read filled it in.
    QString secret = "unread";
    ASSERT_EQ(keyring.read("Password", &secret), SecretStore::Status::Ok);
    EXPECT_EQ(secret, "");
}

TEST_F(OptionsApplyTest, AnUnreachableServerCountsAsValid)
{
    // No server is expected on this port, so the connection fails at once instead of running into
    // a timeout.
    state.sServerName = "127.0.0.1:1";
    OptionsDialog* dialog = openAndType(kAccount, "anything", true);
    click(button(dialog, "cmdApply"));
    EXPECT_TRUE(answerer.seen.isEmpty());
    ASSERT_FALSE(host.icons.isEmpty());
    // The icon shows that a check was tried and failed. Without this, the test would also pass if
    // the check had been left out.
    EXPECT_EQ(host.icons.last(), TrayPicture::CheckFailed);
    // The emulator would have refused this password, but with no verdict from a server the account
    // is stored and adopted as if it were valid.
    EXPECT_EQ(stored(SettingsKeys::UserName), kAccount);
    EXPECT_EQ(stored(SettingsKeys::RememberMe), "1");
    EXPECT_EQ(state.sUserName, kAccount);
    EXPECT_EQ(state.sPassword, "anything");
    EXPECT_FALSE(button(dialog, "cmdApply")->isEnabled());
}

TEST_F(OptionsApplyTest, WithoutAKeyringNoPartOfTheAccountIsStoredInTheClear)
{
    FakeSecretStore noKeyring;
    noKeyring.failWith = SecretStore::Status::Unavailable;
    SettingsStore store(noKeyring, config.settingsPath());
    // The fixture's checker is tied to the real keyring, so a test with a store of its own needs a
    // checker over that same store.
    MailChecker checkerWithoutKeyring(state, store, host, log, sound, http, wait);
    // Written by hand because the file must hold a clear password, which SaveProtected is not
    // asked to produce here. Spaces in the names are written as %20.
    config.writeSettings("[Mail%20Notification]\nUsername=old@example.com\nPassword=old\n"
                         "Remember%20me=1\n");

    QPointer<OptionsDialog> dialog = open(store, checkerWithoutKeyring, nullptr);
    retype(text(dialog, "Text3"), kAccount);
    retype(text(dialog, "Text4"), kPassword);
    // Check2 needs no click, since the file already says to remember the account. The sound is
    // switched on to show that a preference is still stored when the account is not.
    click(box(dialog, "Check1"));
    click(button(dialog, "cmdOK"));

    ASSERT_EQ(answerer.seen.size(), 1);
    EXPECT_EQ(answerer.seen[0].icon, QMessageBox::Warning);
    EXPECT_TRUE(answerer.seen[0].text.contains("could not be stored safely"))
        << answerer.seen[0].text.toStdString();
    // What the next start does: the earlier account had only a clear password, which is gone.
    EXPECT_TRUE(answerer.seen[0].text.contains("asked for the account at the next start"))
        << answerer.seen[0].text.toStdString();
    EXPECT_TRUE(closedAndGone(dialog)) << "the account is in use for this run";

    // The raw file is searched for the address as well as the password: an account is stored whole
    // or not at all.
    const QByteArray file = config.settingsBytes();
    EXPECT_FALSE(file.contains(kPassword.toUtf8()));
    EXPECT_FALSE(file.contains(kAccount.toUtf8()));
    EXPECT_EQ(store.GetStored(SettingsKeys::Password).value_or("<absent>"), "<absent>")
        << "no clear password is left";
    EXPECT_EQ(store.GetStored(SettingsKeys::UserName).value_or("<absent>"), "<absent>");
    EXPECT_EQ(store.GetStored(SettingsKeys::RememberMe).value_or("<absent>"), "<absent>");
    EXPECT_EQ(store.GetStored(SettingsKeys::PlaySound).value_or(""), "1");
    EXPECT_EQ(state.sUserName, kAccount);
    EXPECT_EQ(state.sPassword, kPassword);
}

TEST_F(OptionsApplyTest, WithoutAKeyringAnAccountRememberedInTheKeyringBeforeIsNamed)
{
    FakeSecretStore keyringGone;
    SettingsStore store(keyringGone, config.settingsPath());
    // The old account is saved while the keyring still works, so its password lies in the keyring
    // and not in the file. Then the keyring goes away.
    store.Save(SettingsKeys::UserName, "old@example.com");
    ASSERT_EQ(store.SaveProtected(SettingsKeys::Password, "old").status(), SecretStore::Status::Ok);
    keyringGone.failWith = SecretStore::Status::Unavailable;
    MailChecker checkerWithoutKeyring(state, store, host, log, sound, http, wait);

    QPointer<OptionsDialog> dialog = open(store, checkerWithoutKeyring, nullptr);
    retype(text(dialog, "Text3"), kAccount);
    retype(text(dialog, "Text4"), kPassword);
    // RememberMe was not saved above. setChecked gives a ticked box whatever it was before, where
    // a click would toggle it.
    box(dialog, "Check2")->setChecked(true);
    click(button(dialog, "cmdOK"));
    ASSERT_EQ(answerer.seen.size(), 1);
    EXPECT_TRUE(answerer.seen[0].text.contains(
        "The account remembered before, old@example.com, is used again at the next start"))
        << answerer.seen[0].text.toStdString();
    // Here the old address stays, unlike in the test before: its password is out of reach but not
    // lost, so the pair can be used again.
    EXPECT_EQ(store.GetStored(SettingsKeys::UserName).value_or(""), "old@example.com");
}

// A keyring that refuses the read when the dialog loads (locked with no prompt answered, no
// answer in time, a D-Bus error) still holds the password: OK must not store the empty box
// over it.
TEST_F(OptionsApplyTest, AKeyringThatCannotBeReadKeepsTheStoredPassword)
{
    FakeSecretStore lockedKeyring;
    SettingsStore store(lockedKeyring, config.settingsPath());
    store.Save(SettingsKeys::UserName, kAccount);
    ASSERT_EQ(store.SaveProtected(SettingsKeys::Password, kPassword).status(),
              SecretStore::Status::Ok);
    store.Save(SettingsKeys::RememberMe, "1");
    state.sUserName = kAccount;
    state.sPassword = kPassword; // read at start-up, when the keyring still answered
    // Reads alone are refused. Writes still work, which is why the new password at the end can be
    // stored while this setting stands.
    lockedKeyring.failReadsWith = SecretStore::Status::Denied;
    MailChecker lockedChecker(state, store, host, log, sound, http, wait);

    QPointer<OptionsDialog> dialog = open(store, lockedChecker, nullptr);
    // The box is empty because of the failed read, not because the password is. The note is what
    // tells the person the difference.
    EXPECT_EQ(text(dialog, "Text4")->text(), "");
    EXPECT_EQ(box(dialog, "Check2")->checkState(), Qt::Checked);
    auto* note = control<QLabel>(dialog, "lblKeyring");
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->text(), "The keyring could not be read. The stored password is kept.");

    click(box(dialog, "Check1")); // only the sound changes
    // The check passes because the empty box stands for the password in state, which the emulator
    // accepts.
    click(button(dialog, "cmdOK"));
    EXPECT_TRUE(answerer.seen.isEmpty()) << answerer.seen.value(0).text.toStdString();
    EXPECT_TRUE(closedAndGone(dialog));
    // Looks into the fake's own entries, because a read through the store would be refused.
    EXPECT_EQ(lockedKeyring.entries.value("Password"), kPassword);
    EXPECT_EQ(state.sPassword, kPassword);
    EXPECT_EQ(store.GetStored(SettingsKeys::PlaySound).value_or(""), "1");
    EXPECT_EQ(store.GetStored(SettingsKeys::UserName).value_or(""), kAccount);

    // A password typed over the note is what the person wants stored.
    QPointer<OptionsDialog> again = open(store, lockedChecker, nullptr);
    // The emulator has to learn the new password before Apply, or the check would refuse the
    // account and nothing would be stored.
    server.control("/control/account", {{"email", kAccount}, {"password", "new pass"}});
    retype(text(again, "Text4"), "new pass");
    click(button(again, "cmdApply"));
    EXPECT_EQ(lockedKeyring.entries.value("Password"), "new pass");
    EXPECT_EQ(state.sPassword, "new pass");
}

TEST_F(OptionsApplyTest, AKeyringThatReadsHidesTheNote)
{
    remember(kAccount, kPassword);
    OptionsDialog* dialog = open();
    EXPECT_EQ(text(dialog, "Text4")->text(), kPassword);
    auto* note = control<QLabel>(dialog, "lblKeyring");
    ASSERT_NE(note, nullptr);
    // The dialog itself is on screen, so a false answer means that the note is hidden and not
    // merely that its window is.
    EXPECT_FALSE(note->isVisible());
}

TEST_F(OptionsApplyTest, AFailedRemovalFromTheKeyringIsReported)
{
    FakeSecretStore refusingKeyring;
    SettingsStore store(refusingKeyring, config.settingsPath());
    store.Save(SettingsKeys::UserName, kAccount);
    ASSERT_EQ(store.SaveProtected(SettingsKeys::Password, kPassword).status(),
              SecretStore::Status::Ok);
    store.Save(SettingsKeys::RememberMe, "1");
    // Removal alone fails, so the dialog loads the account and its password normally and the
    // trouble starts with Apply.
    refusingKeyring.failRemovesWith = SecretStore::Status::Denied;
    MailChecker storeChecker(state, store, host, log, sound, http, wait);

    QPointer<OptionsDialog> dialog = open(store, storeChecker, nullptr);
    click(box(dialog, "Check2")); // clears "Remember me"
    click(button(dialog, "cmdApply"));
    ASSERT_EQ(answerer.seen.size(), 1);
    EXPECT_EQ(answerer.seen[0].title, "Password not removed");
    EXPECT_EQ(answerer.seen[0].icon, QMessageBox::Warning);
    // The two halves part here: the password is still in the keyring, while the address has
    // already left the settings file.
    EXPECT_EQ(refusingKeyring.entries.value("Password"), kPassword);
    EXPECT_EQ(store.GetStored(SettingsKeys::UserName).value_or("<absent>"), "<absent>");

    refusingKeyring.failRemovesWith = SecretStore::Status::Ok;
    // The box is already clear, so it is ticked and cleared again. This repeats the person's act
    // of forgetting, and Apply then tries the removal once more.
    click(box(dialog, "Check2"));
    click(box(dialog, "Check2"));
    click(button(dialog, "cmdApply"));
    // The list was not emptied, so a count that is still 1 means that no second warning came.
    EXPECT_EQ(answerer.seen.size(), 1) << "the second clearing removes it";
    EXPECT_FALSE(refusingKeyring.entries.contains("Password"));
}

// A settings path that is a directory cannot be written, not even by root.
TEST_F(OptionsApplyTest, AFailedSaveIsToldWhereThePersonActed)
{
    ASSERT_TRUE(QDir().mkpath(config.settingsPath()));
    QPointer<OptionsDialog> dialog = openAndType(kAccount, kPassword, true, true);
    // The account passes the server's check, so the failure comes from writing the settings alone.
    click(button(dialog, "cmdOK"));
    ASSERT_EQ(answerer.seen.size(), 1);
    EXPECT_EQ(answerer.seen[0].title, "Settings not saved");
    EXPECT_TRUE(answerer.seen[0].text.contains(config.settingsPath()))
        << answerer.seen[0].text.toStdString();
    QString secret;
    // SetUp removed the entry, so NotFound is the state before the click. A password left in the
    // keyring without its address in the file would belong to no account.
    EXPECT_EQ(keyring.read("Password", &secret), SecretStore::Status::NotFound)
        << "the keyring is left as it was";
    EXPECT_EQ(state.sPassword, kPassword) << "used for this run";
}

// A keyring that takes its time (a prompt the person reads, KWallet's set-up) never holds the
// dialog: it says it waits, the box fills when the keyring answers, what the person typed
// meanwhile stands, and no check goes out with a password nobody has.
TEST_F(OptionsApplyTest, ThePasswordBoxFillsWhenTheKeyringAnswersAndTypingMeanwhileStands)
{
    FakeSecretStore slowKeyring;
    SettingsStore store(slowKeyring, config.settingsPath());
    store.Save(SettingsKeys::UserName, kAccount);
    ASSERT_TRUE(store.SaveProtected(SettingsKeys::Password, kPassword));
    store.Save(SettingsKeys::RememberMe, "1");
    // Set after SaveProtected, whose answer is needed at once. From here on the fake keeps its
    // answers back until answerHeld is called.
    slowKeyring.holdAnswers = true;
    MailChecker slowChecker(state, store, host, log, sound, http, wait);

    // The untouched round stores nothing, so the round with typing begins with the same account in
    // the store.
    for (const bool typed : {false, true}) {
        SCOPED_TRACE(typed ? "typed meanwhile" : "untouched");
        answerer.seen.clear();
        // Built by hand because open waits for the keyring, which stays silent here. The dialog
        // therefore has to be added to opened here, or TearDown would not know of it.
        QPointer<OptionsDialog> dialog = new OptionsDialog(state, store, slowChecker, log, nullptr);
        opened.append(dialog);
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        EXPECT_TRUE(dialog->waitingForKeyring());
        auto* note = control<QLabel>(dialog, "lblKeyring");
        EXPECT_TRUE(note->isVisible());
        EXPECT_EQ(note->text(), "Waiting for the keyring to give the password...");
        EXPECT_EQ(text(dialog, "Text4")->text(), "");
        if (typed) {
            retype(text(dialog, "Text4"), "typed meanwhile");
        } else {
            // Uses mouseClick without the fixture's wait, since the keyring will not answer before
            // answerHeld below.
            QTest::mouseClick(button(dialog, "cmdOK"), Qt::LeftButton);
            ASSERT_EQ(answerer.seen.size(), 1);
            EXPECT_TRUE(answerer.seen[0].text.contains("has not come from the keyring"));
            EXPECT_TRUE(server.requests().isEmpty()) << "no check without the password";
            EXPECT_TRUE(dialog->isVisible());
        }
        // Loading asks the keyring once, and neither typing nor the refused OK has asked again.
        ASSERT_EQ(slowKeyring.heldAnswers(), 1);
        slowKeyring.answerHeld();
        EXPECT_FALSE(dialog->waitingForKeyring());
        // The late answer fills an untouched box with kPassword but must not overwrite what was
        // typed. In both rounds it ends the waiting and hides the note.
        EXPECT_EQ(text(dialog, "Text4")->text(), typed ? "typed meanwhile" : kPassword);
        EXPECT_FALSE(note->isVisible());
        dialog->close();
    }
}

// Saving may wait minutes for the person at the keyring's prompt or in KWallet's set-up: the
// dialog stays (closing it waits for the keyring too) and says what it waits for; once the
// keyring answers the account is kept, or the person is told that it was not.
TEST_F(OptionsApplyTest, ASaveWaitsForTheKeyringAsLongAsThePersonTakes)
{
    const struct {
        const char* what;
        SecretStore::Status answer;
        bool kept;
    } cases[] = {
        {"the person answers", SecretStore::Status::Ok, true},
        {"the person cancels", SecretStore::Status::Denied, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Empties the file the rounds share. Otherwise the account kept in the first round would
        // be loaded in the second, and the click on Check2 would clear the box.
        config.writeSettings("");
        answerer.seen.clear();
        FakeSecretStore slowKeyring;
        SettingsStore store(slowKeyring, config.settingsPath());
        MailChecker slowChecker(state, store, host, log, sound, http, wait);
        QPointer<OptionsDialog> dialog = open(store, slowChecker, nullptr);
        retype(text(dialog, "Text3"), kAccount);
        retype(text(dialog, "Text4"), kPassword);
        click(box(dialog, "Check2"));

        // Held from this point and not earlier, because open and click above wait for the keyring
        // and need it to answer.
        slowKeyring.holdAnswers = true;
        const qsizetype before = server.requests().size();
        QTest::mouseClick(button(dialog, "cmdOK"), Qt::LeftButton);
        // The server is asked before the keyring, so the person is not prompted to store an
        // account that would be refused.
        EXPECT_EQ(server.requests().size(), before + 1) << "validated first";
        EXPECT_TRUE(dialog->waitingForKeyring());
        EXPECT_EQ(control<QLabel>(dialog, "lblKeyring")->text(),
                  "Saving: waiting for the keyring and its prompt...");
        EXPECT_FALSE(button(dialog, "cmdOK")->isEnabled());
        // Tries to close during the wait and carries out pending deletions. A dialog that gave in
        // would be gone, and the answer would find nobody to report to.
        dialog->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_FALSE(dialog.isNull());
        EXPECT_TRUE(dialog->isVisible()) << "the dialog stays while the keyring has the account";
        // The fixture's own store reads the same file. The address is not written until the
        // keyring has taken the password, so a refusal leaves no half account.
        EXPECT_EQ(stored(SettingsKeys::UserName), "<absent>");
        EXPECT_EQ(state.sPassword, kPassword) << "used at once";

        // Minutes later, the person answers.
        slowKeyring.failWith = c.answer;
        // Goes on until nothing is held, so that a further request made in reply to an answer is
        // answered too.
        while (slowKeyring.heldAnswers() > 0)
            slowKeyring.answerHeld();
        EXPECT_TRUE(closedAndGone(dialog)) << "it closes once the keyring has answered";
        EXPECT_EQ(stored(SettingsKeys::UserName), c.kept ? kAccount : "<absent>");
        // Both places must agree: the address in the file and the password in the keyring are
        // either both there or both absent.
        EXPECT_EQ(slowKeyring.entries.value("Password", "<absent>"),
                  c.kept ? kPassword : "<absent>");
        // ASSERT guards the index below. In the kept round the list is empty, and the || stops
        // before looking at its first entry.
        ASSERT_EQ(answerer.seen.size(), c.kept ? 0 : 1);
        EXPECT_TRUE(c.kept || answerer.seen[0].title == "Password not stored");
    }
}
