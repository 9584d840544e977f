#include "popup/DisplayPlatform.h"
#include "settings/GlobalVar.h"
#include "settings/KeychainSecretStore.h"
#include "settings/SettingsStore.h"
#include "shell/MainWindow.h"
#include "shell/TerminationSignals.h"
#include "status/CanberraSound.h"
#include "status/CurlHttpGetter.h"
#include "status/SyslogEventLog.h"
#include "tray/QtTrayBackend.h"

#include <QApplication>

#include <unistd.h>

int main(int argc, char** argv)
{
    preferXcbUnderWayland();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ostrel-notifier"));
    QApplication::setDesktopFileName(QStringLiteral("ostrel-notifier"));
    // The program lives in the tray: closing its windows never ends it.
    QApplication::setQuitOnLastWindowClosed(false);

    GlobalVar state;
    KeychainSecretStore keyring;
    SettingsStore settings(keyring);
    SyslogEventLog log;
    CanberraSound sound;
    CurlHttpGetter http;
    QtTrayBackend tray;

    MainWindow mainWindow(Services{state, settings, log, sound, http, tray, [](int status) {
                                       // At once: no window event runs after the icon is gone.
                                       ::fflush(nullptr);
                                       ::_exit(status);
                                   }});
    TerminationSignals signals;
    QObject::connect(&signals, &TerminationSignals::received, &mainWindow,
                     &MainWindow::exitProgram);
    // The session manager ends the application at log-out.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &mainWindow, &MainWindow::exitProgram);

    mainWindow.start();
    return QApplication::exec();
}
