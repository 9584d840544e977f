#pragma once

#include "core/check/CheckScheduler.h"
#include "core/check/MailChecker.h"
#include "windows/options/OptionsDialog.h"
#include "windows/shell/InputHold.h"
#include "windows/shell/Services.h"
#include "windows/shell/TrayPresenter.h"

#include <QPointer>

#include <memory>

class InboxLauncher;
class MainWindow;
class QMenu;
class QWindow;

// The program's centre: wires the check, its scheduler, the tray, the main window and the
// Options dialog, and keeps the start-up order. The windows are built by the load step, which
// runs once: when the start-up check first touches the tray, or after that check.
class Notifier
{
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
    CheckScheduler& scheduler() { return m_scheduler; }
    MailChecker& checker() { return m_checker; }

private:
    void ensureLoaded();
    void protectClearPassword();
    bool passesDuringCheck(QWindow* window) const;

    Services m_services;
    TrayPresenter m_tray;
    MailChecker m_checker;
    CheckScheduler m_scheduler;
    InputHold m_inputHold;
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<InboxLauncher> m_inbox;
    QPointer<OptionsDialog> m_options;
    bool m_loaded = false;
    bool m_loading = false;
};
