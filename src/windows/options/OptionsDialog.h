#pragma once

#include "core/check/MailChecker.h"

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
