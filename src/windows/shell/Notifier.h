#pragma once

#include "core/check/BusyWait.h"
#include "core/check/CheckScheduler.h"
#include "core/check/MailChecker.h"
#include "core/settings/SecretStore.h"
#include "windows/options/OptionsDialog.h"
#include "windows/shell/InputHold.h"
#include "windows/shell/Services.h"
#include "windows/shell/TrayPresenter.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <memory>

class DesktopAnnouncer;
class InboxLauncher;
class MainWindow;
class QMenu;
class QWindow;

// The program's centre: wires the check, its scheduler, the tray, the main window and the
// Options dialog, and keeps the start-up order. The windows are built by the load step, which
// runs once: when the start-up check first touches the tray, or after that check.
class Notifier final
{
    Q_DISABLE_COPY_MOVE(Notifier)
    Q_DECLARE_TR_FUNCTIONS(Notifier)

public:
    explicit Notifier(Services services);
    ~Notifier();

    // Start-up: reads the account, runs the start-up check, loads, then shows or hides.
    void start();

    // Every way out: the tray icon goes first, then the process ends at once.
    void exitProgram();
    void openOptions();
    void openInbox();
    // Restores, shows and activates the main window; during a check, once it is done.
    void restoreWindow();

    // Null until the load step has run.
    MainWindow* mainWindow() const { return m_window.get(); }
    QMenu* trayMenu() const { return m_tray.menu(); }
    OptionsDialog* optionsDialog() const { return m_options; }
    TrayPresenter& tray() { return m_tray; }
    // Null when the program was given no desktop notifications.
    DesktopAnnouncer* announcer() const { return m_announcer.get(); }
    CheckScheduler& scheduler() { return m_scheduler; }
    MailChecker& checker() { return m_checker; }

private:
    void connectDesktop();
    void ensureLoaded();
    void showAtStart();
    void protectClearPassword();
    // Reads the password from the keyring without waiting for it, then runs `then` with it.
    void withStoredPassword(std::function<void()> then);
    void passwordRead(const QString& password, SecretStore::Status status);
    void showKeyringTip(SecretStore::Status status);
    SecretStore::Kind keyringKind() const;
    // A click on the icon, a second start, "Check Mail" ticked: a cancelled keyring prompt may
    // be asked again, now.
    void personActed();
    bool passesDuringCheck(QWindow* window) const;

    Services m_services;
    // The wait during a check, which the checker, the scheduler and the input hold use: built
    // before them and gone after them, with the tasks it still holds.
    BusyWait m_busyWait;
    TrayPresenter m_tray;
    MailChecker m_checker;
    CheckScheduler m_scheduler;
    InputHold m_inputHold;
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<InboxLauncher> m_inbox;
    std::unique_ptr<DesktopAnnouncer> m_announcer;
    QPointer<OptionsDialog> m_options;
    bool m_loaded = false;
    bool m_loading = false;
    // The keyring's answers come here; none once the Notifier is gone.
    QObject m_keyringAnswers;
    // The password is in the keyring and has not been read yet: no check goes out without it.
    bool m_passwordUnread = false;
    bool m_readingPassword = false;
    // The person cancelled the keyring's prompt: timed checks wait for them to act.
    bool m_promptCancelled = false;
    // Tells the person when the keyring has not answered within its bound; the read goes on.
    QTimer m_keyringPatience;
    std::function<void()> m_afterPassword;
};
