#include "windows/shell/Notifier.h"

#include "core/check/BusyWait.h"
#include "core/check/EventLog.h"
#include "core/settings/GlobalVar.h"
#include "core/settings/SettingsStore.h"
#include "core/text/TextReading.h"
#include "windows/browser/InboxLauncher.h"
#include "windows/options/OptionsDialog.h"
#include "windows/shell/MainWindow.h"
#include "windows/shell/PreferencesLoader.h"

#include <QApplication>
#include <QMenu>
#include <QWindow>

Notifier::Notifier(Services services)
    : m_services(std::move(services)),
      m_tray(
          m_services.tray, m_services.state.sMailMessage,
          // During a check the tray's choices wait until its outcome is shown, in order,
          // each once; Exit never waits.
          TrayPresenter::Actions{
              [this] { ensureLoaded(); },
              [this] { BusyWait::afterWait([this] { openInbox(); }, QStringLiteral("inbox")); },
              [this] { BusyWait::afterWait([this] { openOptions(); }, QStringLiteral("options")); },
              [this] { restoreWindow(); }, [this] { exitProgram(); },
              [this](const QString& notice) {
                  m_services.log.write(notice);
              }}),
      m_checker(m_services.state, m_services.settings, m_tray, m_services.log, m_services.sound,
                m_services.http),
      m_scheduler(
          m_services.state.sUserName,
          [this] { return m_window ? m_window->intervalText() : QString(); },
          [this] { m_checker.CheckMail(QString(), QString(), false); }),
      m_inputHold([this](QWindow* window) { return passesDuringCheck(window); },
                  [this] { exitProgram(); })
{
    BusyWait::setObserver([this](bool busy) { m_inputHold.setHolding(busy); });
    m_scheduler.setRunningObserver([this](bool running) { m_tray.setCheckingOff(!running); });
}

Notifier::~Notifier()
{
    BusyWait::setObserver({});
    BusyWait::dropDeferred();
    if (m_options)
        QObject::disconnect(m_options, &QObject::destroyed, nullptr, nullptr);
    delete m_options;
}

bool Notifier::passesDuringCheck(QWindow* window) const
{
    // The tray icon's own window (its clicks become tray choices, which wait by themselves) and
    // the tray menu, whose Exit must work at once.
    if (QMenu* menu = m_tray.menu(); menu && menu->windowHandle() == window)
        return true;
    const QWidgetList widgets = QApplication::topLevelWidgets();
    for (QWidget* widget : widgets) {
        if (widget->windowHandle() == window)
            return widget->inherits("QSystemTrayIconSys");
    }
    return false;
}

void Notifier::start()
{
    GlobalVar& state = m_services.state;
    SettingsStore& settings = m_services.settings;
    state.sServerName = settings.Get(SettingsKeys::ServerName);
    state.sUserName = settings.Get(SettingsKeys::UserName);
    protectClearPassword();
    state.sPassword = settings.GetProtected(SettingsKeys::Password);
    // The start-up check runs with whatever account is stored, even none; its verdict is not
    // used. When it touches the tray it loads the windows first, so its state is what shows.
    m_checker.CheckMail(state.sUserName, state.sPassword, true);
    ensureLoaded();

    if (m_window->windowState() & Qt::WindowMinimized)
        return; // minimised means hidden: only the tray icon shows
    m_window->show();
    if (m_options)
        m_options->raise(); // the dialog that start-up opened stays in front of this window
}

void Notifier::protectClearPassword()
{
    // A password an earlier version stored in the clear moves into the keyring now, not at the
    // next save of the account, which may never come. Without a keyring it stays as it is.
    SettingsStore& settings = m_services.settings;
    if (settings.ProtectClearValue(SettingsKeys::Password) == SecretStore::Status::NotSaved &&
        TextReading::flag(settings.Get(SettingsKeys::LogErrors)).value_or(false))
        m_services.log.write(settings.saveFailure());
}

void Notifier::ensureLoaded()
{
    if (m_loaded || m_loading)
        return;
    m_loading = true;
    m_window = std::make_unique<MainWindow>(
        m_services.state.iMinCheckTime, m_services.settings, m_scheduler,
        MainWindow::Actions{[this] { openInbox(); }, [this] { openOptions(); },
                            [this] {
                                exitProgram();
                            }});
    m_inbox = std::make_unique<InboxLauncher>(m_services.state, m_services.browser, m_window.get());
    m_tray.create(m_window->client());
    loadPreferences(m_services.state, m_services.settings, m_tray, *m_window, m_scheduler);
    if (!m_services.state.sUserName.isEmpty())
        m_window->minimise();
    else
        openOptions();
    m_loading = false;
    m_loaded = true;
}

void Notifier::exitProgram()
{
    m_tray.removeIcon();
    m_services.exitProcess(0);
}

void Notifier::openOptions()
{
    ensureLoaded();
    if (!m_options) {
        m_options = new OptionsDialog(m_services.state, m_services.settings, m_checker,
                                      m_services.log, m_window.get());
        // The first account a person enters leaves timed checks off: the window where they
        // are turned on comes up once the dialog has closed with the account taken.
        const bool firstSetup = m_services.state.sUserName.isEmpty();
        QObject::connect(m_options, &QObject::destroyed, m_window.get(), [this, firstSetup] {
            if (firstSetup && !m_services.state.sUserName.isEmpty() && !m_scheduler.isRunning())
                restoreWindow();
        });
    }
    m_options->show();
    m_options->raise();
    m_options->activateWindow();
}

void Notifier::openInbox()
{
    ensureLoaded();
    m_inbox->OpenInbox();
}

void Notifier::restoreWindow()
{
    // A double click or a second start during a check (the start-up check too) raises the
    // window once the check is done, after the load step.
    BusyWait::afterWait(
        [this] {
            ensureLoaded();
            m_window->restore();
        },
        QStringLiteral("window"));
}
