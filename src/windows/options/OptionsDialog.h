#pragma once

#include "core/check/MailChecker.h"
#include "core/settings/AccountStore.h"
#include "core/settings/SecretStore.h"

#include <QDialog>
#include <QPointer>

#include <array>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabBar;

struct GlobalVar;
class SettingsStore;
class EventLog;

// The account and the notification preferences. Nothing typed here takes effect until the
// server has accepted the account. Shown modeless; it deletes itself when closed, and while it
// is open the main window takes no input.
class OptionsDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OptionsDialog)

public:
    OptionsDialog(GlobalVar& state, SettingsStore& settings, MailChecker& checker, EventLog& log,
                  QWidget* mainWindow);

    // What "Show a desktop notification" shows while the person has never set it.
    void setNotificationDefault(bool on);

    // The keyring has not yet answered the read of the stored password or the save of the
    // account; the dialog says so meanwhile.
    bool waitingForKeyring() const { return m_passwordPending || m_saving; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void buildControls();
    void chainFocusOrder();
    void load();
    void centreOnScreen();
    void placePages();
    void keyDown(int key, Qt::KeyboardModifiers modifiers);
    void apply();
    void showConnection(MailChecker::Connection connection);
    void ok();
    // Keeps the account and the preferences (storeAccount of the core) and tells the person
    // what could not be kept.
    void storeAccount();
    void accountStored(const AccountEntry& entry, const AccountStored& stored);
    // The keyring's answer to the read of the stored password.
    void passwordLoaded(const QString& value, SecretStore::Status status);
    // The password box, untouched, stands for a stored password the keyring has not given.
    bool standsForStoredPassword() const;
    QString waitingWords() const;
    // The note beside the password box: what the keyring is doing, or why it failed.
    void showKeyringNote(const QString& text, const QString& details);
    void showUnreadNote();
    void warn(const QString& title, const QString& text, const QString& details);
    void showMessage(const QString& text, const QString& title);

    GlobalVar& m_state;
    SettingsStore& m_settings;
    MailChecker& m_checker;
    EventLog& m_log;
    QPointer<QWidget> m_mainWindow;
    bool m_applyFailed = false;
    bool m_passwordUnread = false; // the keyring could not be read when the dialog loaded
    bool m_passwordEdited = false;
    SecretStore::Status m_readStatus = SecretStore::Status::Ok;
    bool m_passwordPending = false; // asked of the keyring, which has not answered yet
    bool m_saving = false;          // the keyring has the account and has not answered yet
    bool m_closeWhenStored = false; // OK was chosen: the dialog closes once the account is kept

    QTabBar* m_tabStrip = nullptr;
    std::array<QWidget*, 4> m_pages{};
    QGroupBox* m_preferences = nullptr;
    QLabel* m_emailLabel = nullptr;
    QLineEdit* m_email = nullptr;
    QLabel* m_passwordLabel = nullptr;
    QLineEdit* m_password = nullptr;
    QCheckBox* m_rememberMe = nullptr;
    QCheckBox* m_playSound = nullptr;
    QCheckBox* m_showPopup = nullptr;
    QCheckBox* m_showNotification = nullptr;
    bool m_notificationStored = false; // else the box shows the default, which Apply keeps
    int m_notificationShown = 0;
    QLabel* m_serverLabel = nullptr;
    QLineEdit* m_server = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_apply = nullptr;
    QLabel* m_version = nullptr;
    QLabel* m_keyringNote = nullptr;
    QLabel* m_connection = nullptr; // whether the validated account's check was encrypted
};
