#include "app/TerminationSignals.h"
#include "core/settings/GlobalVar.h"
#include "core/settings/SettingsStore.h"
#include "core/status/CurlHttpGetter.h"
#include "desktop/browser/GioBrowserStarter.h"
#include "desktop/display/DisplayPlatform.h"
#include "desktop/keyring/KeychainSecretStore.h"
#include "desktop/sound/CanberraSound.h"
#include "desktop/syslog/SyslogEventLog.h"
#include "desktop/tray/QtTrayBackend.h"
#include "windows/shell/Notifier.h"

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

    GioBrowserStarter browser;

    Notifier notifier(Services{state, settings, log, sound, http, tray, browser, [](int status) {
                                   // At once: no window event runs after the icon is gone.
                                   ::fflush(nullptr);
                                   ::_exit(status);
                               }});
    TerminationSignals signals;
    QObject::connect(&signals, &TerminationSignals::received, &app,
                     [&notifier] { notifier.exitProgram(); });
    // The session manager ends the application at log-out.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &app,
                     [&notifier] { notifier.exitProgram(); });

    notifier.start();
    return QApplication::exec();
}
