#pragma once

#include "support/TempConfig.h"

#include <QProcess>
#include <QRect>
#include <QString>

// The real ostrel-notifier ($OSTREL_NOTIFIER) running on the test desktop with a settings file of
// its own, stopped when this object goes.
class ProgramUnderTest
{
public:
    explicit ProgramUnderTest(const QByteArray& settingsIni);
    ~ProgramUnderTest();

    void start();
    qint64 pid() const { return m_process.processId(); }
    QProcess& process() { return m_process; }
    const TempConfig& config() const { return m_config; }

    // The program's icon window in the tray (a small window on the panel); empty until docked.
    QString trayIconWindow() const;
    // A visible window of the program with this title; empty when there is none.
    QString windowNamed(const QString& title) const;
    // Waits for the process to end; false when it still runs after `timeoutMs`.
    bool waitForExit(int timeoutMs = 10000);

private:
    TempConfig m_config;
    QProcess m_process;
};
