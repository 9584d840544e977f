#pragma once

#include "browser/InboxLauncher.h"
#include "options/OptionsDialog.h"
#include "popup/PopupAnnouncer.h"
#include "shell/Services.h"
#include "status/CheckHost.h"
#include "status/MailChecker.h"

#include <QMainWindow>
#include <QPointer>
#include <QTimer>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;

class ShellIcon;

// The program's centre, mostly hidden: start-up, the tray icon and its menu, the small
// "Ostrel Mail Check" window where the check interval is set, and the one-second timer that
// makes checks fall due.
class MainWindow : public QMainWindow, public CheckHost
{
public:
    explicit MainWindow(Services services);
    ~MainWindow() override;

    // Start-up: reads the account, runs the start-up check, loads, then shows or hides.
    void start();

    // CheckHost: the first use loads the window.
    void setTrayIcon(TrayPicture picture) override;
    void setTrayToolTip(const QString& text) override;
    void shutDownNow() override;
    void showNewMailPopup() override;

    // Every way out: the tray icon goes first, then the process ends at once.
    void exitProgram();

    void openOptions();
    void openInbox();

    QMenu* trayMenu() const { return m_mnuPopup; }
    OptionsDialog* optionsDialog() const { return m_options; }

    // The scheduler's tick, and its count as the timer's tag holds it.
    void tick();
    QString tickCount() const { return m_tag; }
    bool timerEnabled() const { return m_timer1.isActive(); }

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void ensureLoaded();
    void createControls();
    void createMenus();
    void loadStep();
    void confirmInterval();
    void cancel();
    void restoreFromTray(int button);
    void showTrayMenu(int button);

    Services m_services;
    MailChecker m_checker;
    InboxLauncher m_inbox;
    PopupAnnouncer m_popup;
    bool m_loaded = false;
    bool m_loading = false;
    bool m_placed = false;

    QGroupBox* m_frame1 = nullptr;
    QCheckBox* m_check1 = nullptr;
    QLabel* m_label1 = nullptr;
    QLineEdit* m_text1 = nullptr;
    QPushButton* m_btnOk = nullptr;
    QPushButton* m_btnCancel = nullptr;
    ShellIcon* m_shellIcon1 = nullptr;
    QMenu* m_mnuPopup = nullptr;
    QPointer<OptionsDialog> m_options;
    QTimer m_timer1;
    QString m_tag = QStringLiteral("0");
};
