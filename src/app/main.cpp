#include "app/TerminationSignals.h"
#include "core/Version.h"
#include "core/settings/GlobalVar.h"
#include "core/settings/SettingsStore.h"
#include "core/status/CurlHttpGetter.h"
#include "core/text/Translations.h"
#include "desktop/browser/GioBrowserStarter.h"
#include "desktop/display/DisplayPlatform.h"
#include "desktop/instance/SessionInstanceGuard.h"
#include "desktop/keyring/KeychainSecretStore.h"
#include "desktop/notifications/DesktopDoNotDisturb.h"
#include "desktop/notifications/FreedesktopNotifications.h"
#include "desktop/notifications/QuietSound.h"
#include "desktop/sound/CanberraSound.h"
#include "desktop/syslog/SyslogEventLog.h"
#include "desktop/tray/QtTrayBackend.h"
#include "desktop/tray/TrayIconWindow.h"
#include "windows/shell/Notifier.h"
#include "windows/tray/MailIcons.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QSessionManager>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <optional>

#include <sys/prctl.h>
#include <unistd.h>

namespace
{

const QString kProgram = QStringLiteral("ostrel-notifier");
// The name tray hosts list the item by (Qt gives a StatusNotifierItem's Title and Id as the
// application's name) and screen readers call the program. The same in every language, so that
// a host keeps what the person chose for the item. Not set as the display name: Qt's X11 windows
// add that to every caption.
const QString kApplicationName = QStringLiteral("Ostrel Mail Notifier");
// Also the icon's name in the theme and the AppStream id.
const QString kApplicationId = QStringLiteral("com.ostrel.Notifier");

void print(FILE* stream, const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
}

// What the command line asks for: an answer and an exit status, or a run with a settings file.
struct CommandLine {
    std::optional<int> exitStatus; // set: answered (or refused) and the program ends with it
    QString settingsFile;          // the settings file the run uses
};

// Answers --help and --version, takes --settings FILE and refuses anything else, before any
// window system is touched: the settings stay in the settings file, and only which file it is
// may be given here.
CommandLine readCommandLine(int argc, char** argv)
{
    QCoreApplication core(argc, argv); // for the usage line's program name; needs no display
    Translations::install();
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(
        {QStringLiteral("h"), QStringLiteral("help")},
        QCoreApplication::translate("main", "Displays this help and exits."));
    const QCommandLineOption version(
        {QStringLiteral("v"), QStringLiteral("version")},
        QCoreApplication::translate("main", "Displays the version and exits."));
    const QCommandLineOption settings(
        QStringLiteral("settings"),
        QCoreApplication::translate("main", "Keeps the settings in FILE in place of the usual "
                                            "file, and the password under a keyring entry of "
                                            "its own."),
        QCoreApplication::translate("main", "FILE"));
    parser.addOption(help);
    parser.addOption(version);
    parser.addOption(settings);

    QString error;
    if (!parser.parse(QCoreApplication::arguments()))
        error = parser.errorText();
    else if (!parser.positionalArguments().isEmpty())
        error = QCoreApplication::translate("main", "Unexpected argument '%1'.")
                    .arg(parser.positionalArguments().first());
    else if (parser.isSet(settings) && parser.value(settings).isEmpty())
        error = QCoreApplication::translate("main", "The settings file has no name.");

    CommandLine line;
    // A path of the file itself, whatever folder the program was started from: one copy runs
    // per settings file, and its keyring entry is named by it.
    line.settingsFile = parser.isSet(settings) && !parser.value(settings).isEmpty()
                            ? QFileInfo(parser.value(settings)).absoluteFilePath()
                            : SettingsStore::defaultFilePath();
    parser.setApplicationDescription(
        QCoreApplication::translate("main",
                                    "Shows in the notification area when new mail reaches your "
                                    "Ostrel account.\nIts settings are in %1;\nstarting it again "
                                    "brings up the running copy's window.")
            .arg(line.settingsFile));
    if (!error.isEmpty()) {
        print(stderr,
              kProgram + QStringLiteral(": ") + error + QStringLiteral("\n\n") + parser.helpText());
        line.exitStatus = 2;
        return line;
    }
    // Help also where nothing else is asked for: an empty command line never comes here.
    if (parser.isSet(version) && !parser.isSet(help)) {
        print(stdout, QStringLiteral("%1 %2.%3.%4\n")
                          .arg(kProgram)
                          .arg(Version::major)
                          .arg(Version::minor)
                          .arg(Version::revision));
        line.exitStatus = 0;
    } else if (parser.isSet(help) || !parser.isSet(settings)) {
        print(stdout, parser.helpText());
        line.exitStatus = 0;
    }
    return line;
}

// Gives the application its window icon when its first window shows: the theme's icon when
// installed, else the tray's own envelope. Looking the theme up reads its index and cache, which
// nothing needs before then; most runs show no window at all.
class WindowIconOnFirstShow final : public QObject
{
    // No Q_OBJECT: nothing finds it by class, and moc output included here trips clang-tidy.
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Show || !watched->isWidgetType())
            return false;
        const auto* widget = static_cast<QWidget*>(watched);
        // The tray icon's own window and menus are no window of the program's.
        if (!widget->isWindow() || widget->windowType() == Qt::Popup ||
            widget->windowType() == Qt::ToolTip || isTrayIconWindow(widget))
            return false;
        QApplication::setWindowIcon(
            QIcon::fromTheme(kApplicationId, MailIcons::icon(TrayPicture::NoNewMail)));
        QCoreApplication::instance()->removeEventFilter(this);
        return false;
    }
};

} // namespace

int main(int argc, char** argv)
{
    // The process holds the password: no core file and no debugger of the user's may read it.
    ::prctl(PR_SET_DUMPABLE, 0);
    // Not for people, so not in --help: the program's own helper for the other keyring.
    if (argc > 1 && qstrcmp(argv[1], KeychainSecretStore::kOtherKeyringOption) == 0)
        return KeychainSecretStore::runOtherKeyringHelper(argc, argv);
    QString settingsFile;
    if (argc > 1) {
        const CommandLine line = readCommandLine(argc, argv);
        if (line.exitStatus)
            return *line.exitStatus;
        settingsFile = line.settingsFile;
    }

    preferXcbUnderWayland();
    // Qt sees no arguments: its own options (-platform, -style, ...) are refused above.
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    QApplication::setApplicationName(kApplicationName);
    QApplication::setDesktopFileName(kApplicationId);
    Translations::install();
    WindowIconOnFirstShow windowIcon;
    app.installEventFilter(&windowIcon);
    // The program lives in the tray: closing its windows never ends it.
    QApplication::setQuitOnLastWindowClosed(false);
    // It starts at login from its autostart entry; a session manager that restarted it as well
    // would only bring its window up.
    QObject::connect(&app, &QGuiApplication::saveStateRequest, &app, [](QSessionManager& manager) {
        manager.setRestartHint(QSessionManager::RestartNever);
    });

    GlobalVar state;
    // Each settings file keeps its own password in the keyring (README: the demo's, say).
    if (settingsFile.isEmpty())
        settingsFile = SettingsStore::defaultFilePath();
    KeychainSecretStore keyring(std::chrono::seconds(60),
                                KeychainSecretStore::serviceFor(settingsFile));
    SettingsStore settings(keyring, settingsFile);

    // One copy per session and settings file: a later start brings this one's window up, as a
    // double click on its icon does.
    Notifier* running = nullptr;
    QString guardWarning;
    SessionInstanceGuard instance(settings.filePath());
    switch (instance.claim([&running] {
        if (running)
            running->restoreWindow();
    })) {
    case InstanceGuard::Claim::Held:
        break;
    case InstanceGuard::Claim::HandedOver:
        return 0;
    case InstanceGuard::Claim::AlreadyRunning:
        print(stderr,
              kProgram + QStringLiteral(": ") +
                  QCoreApplication::translate("main", "already running with the settings file %1")
                      .arg(settings.filePath()) +
                  QLatin1Char('\n'));
        return 0;
    case InstanceGuard::Claim::NoAnswer:
        // A second icon is better than none.
        guardWarning = QCoreApplication::translate(
                           "main", "The name that keeps one copy running with the settings file "
                                   "%1 is held by a process that does not answer as a copy of "
                                   "this program: starting all the same.")
                           .arg(settings.filePath());
        print(stderr, kProgram + QStringLiteral(": ") + guardWarning + QLatin1Char('\n'));
        break;
    }

    // What saves of an earlier run, killed midway, left beside the settings file.
    settings.removeLeftovers();

    SyslogEventLog log;
    if (!guardWarning.isEmpty())
        log.write(guardWarning);
    CanberraSound canberra;
    // Do not disturb silences the program's own sound; the desktop's notices follow it anyway.
    DesktopDoNotDisturb doNotDisturb;
    QuietSound sound(canberra, doNotDisturb);
    // The name the menu entry gives the program in the person's language.
    FreedesktopNotifications notifications(
        QCoreApplication::translate("main", "Ostrel Mail Notifier"), kApplicationId);
    CurlHttpGetter http;
    QtTrayBackend tray;

    GioBrowserStarter browser;

    Notifier notifier(Services{state, settings, log, sound, http, tray, browser,
                               [](int status) {
                                   // At once: no window event runs after the icon is gone.
                                   ::fflush(nullptr);
                                   ::_exit(status);
                               },
                               &notifications, &doNotDisturb});
    running = &notifier;
    TerminationSignals signals;
    QObject::connect(&signals, &TerminationSignals::received, &app,
                     [&notifier] { notifier.exitProgram(); });
    // The session manager ends the application at log-out.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &app,
                     [&notifier] { notifier.exitProgram(); });

    notifier.start();
    // Once the event loop runs: nothing is asked of the desktop before the icon docks.
    QTimer::singleShot(0, &doNotDisturb, [&doNotDisturb] { doNotDisturb.start(); });
    return QApplication::exec();
}
