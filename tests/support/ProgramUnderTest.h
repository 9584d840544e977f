#pragma once

#include "support/TempConfig.h"

#include <QProcess>
#include <QRect>
#include <QString>

class DevServer;

// The real ostrel-notifier ($OSTREL_NOTIFIER) running on the test desktop with a settings file of
// its own, stopped when this object goes.
class ProgramUnderTest
{
public:
    explicit ProgramUnderTest(const QByteArray& settingsIni);
    ~ProgramUnderTest();

    void start();
    // Keeps what the program writes to standard error for errorOutput(), in place of passing it
    // on; call before start().
    void keepErrorOutput();
    QString errorOutput();
    qint64 pid() const { return m_process.processId(); }
    QProcess& process() { return m_process; }
    const TempConfig& config() const { return m_config; }

    // The program's icon window in the tray (a small window on the panel); empty until docked.
    QString trayIconWindow() const;
    // A visible window of the program with this title; empty when there is none.
    QString windowNamed(const QString& title) const;
    // Whether the program's popup ("Form1") was up at any time while `server` took `checks`
    // more checks.
    bool popupDuringChecks(DevServer& server, int checks) const;
    // A person's double click on the tray icon's window; the "Ostrel Mail Check" window it
    // brought up, or empty when none came.
    QString doubleClickIcon(const QString& icon) const;
    // The program's windows that showed up since `before` was taken, once they have settled:
    // after a right click on the icon, the menus it opened.
    QStringList newWindowsSince(const QStringList& before) const;
    // Clicks the last of the three items of a menu window ("Exit" in the tray menu).
    static void chooseLastOfThreeItems(const QString& menuWindow);
    // Clicks item 0, 1 or 2 of a three-item menu window ("My Ostrel Inbox", "Options...",
    // "Exit" in the tray menu).
    static void chooseItemOfThree(const QString& menuWindow, int item);
    // A right click on the tray icon and a click on item 0, 1 or 2 of the menu it opens; false
    // when no menu came.
    bool chooseFromTrayMenu(const QString& icon, int item) const;
    // Waits for the process to end; false when it still runs after `timeoutMs`.
    bool waitForExit(int timeoutMs = 10000);

private:
    TempConfig m_config;
    QProcess m_process;
    QByteArray m_errors;
};
