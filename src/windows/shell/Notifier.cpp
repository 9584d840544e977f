#include "windows/shell/Notifier.h"

#include "core/check/EventLog.h"
#include "core/settings/GlobalVar.h"
#include "core/settings/SettingsStore.h"
#include "core/text/TextReading.h"
#include "desktop/browser/BrowserStarter.h"
#include "desktop/notifications/DesktopNotifications.h"
#include "desktop/tray/TrayIconWindow.h"
#include "windows/browser/InboxLauncher.h"
#include "windows/options/OptionsDialog.h"
#include "windows/shell/DesktopAnnouncer.h"
#include "windows/shell/MainWindow.h"
#include "windows/shell/PreferencesLoader.h"

#include <QApplication>
#include <QMenu>
#include <QWindow>

namespace
{

// Short enough for every tray's tip; whole sentences for each keyring, translated as such.
QString keyringTip(SecretStore::Status status, SecretStore::Kind kind)
{
    const bool wallet = kind == SecretStore::Kind::KWallet;
    switch (status) {
    case SecretStore::Status::NotFound:
        return wallet ? Notifier::tr("KWallet could not be read: no password.")
                      : Notifier::tr("The keyring could not be read: no password.");
    case SecretStore::Status::Denied:
    case SecretStore::Status::Locked:
        // The person cancelled its prompt: no timed check asks again.
        return wallet ? Notifier::tr("KWallet is closed: the check waits for it.")
                      : Notifier::tr("The keyring is locked: the check waits for it.");
    case SecretStore::Status::Unavailable:
        return wallet ? Notifier::tr("KWallet could not be read: not available.")
                      : Notifier::tr("The keyring could not be read: not available.");
    case SecretStore::Status::TimedOut:
        return wallet ? Notifier::tr("KWallet could not be read: no answer yet.")
                      : Notifier::tr("The keyring could not be read: no answer yet.");
    default:
        break;
    }
    return wallet ? Notifier::tr("KWallet could not be read: it reported an error.")
                  : Notifier::tr("The keyring could not be read: it reported an error.");
}

} // namespace

Notifier::Notifier(Services services)
    : m_services(std::move(services)),
      m_tray(m_services.tray, m_services.state.sMailMessage,
             // During a check the tray's choices wait until its outcome is shown, in order,
             // each once; Exit never waits.
             TrayPresenter::Actions{
                 .load = [this] { ensureLoaded(); },
                 .openInbox =
                     [this] {
                         m_busyWait.afterWait([this] { openInbox(); }, QStringLiteral("inbox"));
                     },
                 .openOptions =
                     [this] {
                         m_busyWait.afterWait([this] { openOptions(); }, QStringLiteral("options"));
                     },
                 .restoreWindow = [this] { restoreWindow(); },
                 .exit = [this] { exitProgram(); },
                 .log = [this](const QString& notice) { m_services.log.write(notice); },
             }),
      m_checker(m_services.state, m_services.settings, m_tray, m_services.log, m_services.sound,
                m_services.http, m_busyWait),
      m_scheduler(
          m_busyWait, m_services.state.sUserName,
          [this] { return m_window ? m_window->intervalText() : QString(); },
          [this] {
              // After a cancelled prompt a timed check asks no more: the person's next act does.
              if (m_promptCancelled) {
                  showKeyringTip(SecretStore::Status::Locked);
                  return;
              }
              withStoredPassword([this] { m_checker.CheckMail(CheckMode::Normal); });
          }),
      m_inputHold(
          m_busyWait, [this](QWindow* window) { return passesDuringCheck(window); },
          [this] { exitProgram(); })
{
    m_busyWait.setObserver([this](bool busy) { m_inputHold.setHolding(busy); });
    m_keyringPatience.setSingleShot(true);
    m_keyringPatience.setInterval(std::chrono::seconds(60));
    QObject::connect(&m_keyringPatience, &QTimer::timeout, &m_keyringAnswers, [this] {
        m_tray.setTrayIcon(TrayPicture::CheckFailed);
        m_tray.setTrayToolTip(keyringTip(SecretStore::Status::TimedOut, keyringKind()));
    });
    m_scheduler.setRunningObserver([this](bool running) {
        m_tray.setCheckingOff(!running);
        if (running)
            personActed(); // "Check Mail" ticked
    });
    // Unlocked elsewhere (another program's prompt, the desktop's own): read at once. Asked of
    // the bus once the event loop runs, so not before the icon.
    QTimer::singleShot(0, &m_keyringAnswers, [this] {
        m_services.settings.WatchKeyringUnlock(&m_keyringAnswers, [this] {
            if (std::exchange(m_promptCancelled, false))
                withStoredPassword({});
        });
    });
    if (m_services.notifications && m_services.doNotDisturb)
        connectDesktop();
}

void Notifier::connectDesktop()
{
    m_announcer =
        std::make_unique<DesktopAnnouncer>(m_services.state, m_services.settings, m_services.tray,
                                           *m_services.notifications, *m_services.doNotDisturb);
    DesktopAnnouncer* announcer = m_announcer.get();
    m_tray.setDesktopSide(TrayPresenter::DesktopSide{
        .pictureSet = [announcer](TrayPicture picture) { announcer->pictureSet(picture); },
        .quiet = [announcer] { return announcer->quiet(); },
        .noHost = [this, announcer] { announcer->noTrayHost(m_window.get()); },
        .notifiedInstead =
            [announcer](std::function<void()> popup) {
                return announcer->notifiedInstead(std::move(popup));
            },
        .checkingOff =
            [this, announcer](const QString& note) {
                announcer->checkingOff(note, [this] { restoreWindow(); });
            },
    });
    // A click on the notice opens the inbox as the tray menu's "My Ostrel Inbox" does, with
    // the token the desktop handed for it so the browser may come to the front.
    m_services.notifications->setClickHandler([this](const QString& activationToken) {
        m_busyWait.afterWait([this, activationToken] {
            m_services.browser.setActivationToken(activationToken);
            openInbox();
            m_services.browser.setActivationToken({}); // no later start takes it
        });
    });
}

Notifier::~Notifier()
{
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
            return isTrayIconWindow(widget);
    }
    return false;
}

void Notifier::start()
{
    GlobalVar& state = m_services.state;
    SettingsStore& settings = m_services.settings;
    state.sServerName = settings.Get(SettingsKeys::ServerName);
    state.sUserName = settings.Get(SettingsKeys::UserName);
    if (settings.HoldsKeyringReference(SettingsKeys::Password)) {
        // The keyring may wait for a person at its unlock prompt, or never answer: the icon
        // docks first, and the start-up check runs as soon as the password is there. What that
        // check's answer pushes holds no longer than when it ran before the load step.
        m_passwordUnread = true;
        ensureLoaded();
        showAtStart();
        withStoredPassword([this] {
            GlobalVar& loaded = m_services.state;
            const QString minimum = loaded.iMinCheckTime;
            const QString logErrors = loaded.bLogErrors;
            m_checker.CheckMail(loaded.sUserName, loaded.sPassword, CheckMode::Validate);
            loaded.iMinCheckTime = minimum;
            loaded.bLogErrors = logErrors;
        });
        return;
    }
    state.sPassword = settings.GetProtected(SettingsKeys::Password); // in the file, or none
    // The start-up check runs with whatever account is stored, even none; its verdict is not
    // used. When it touches the tray it loads the windows first, so its state is what shows.
    m_checker.CheckMail(state.sUserName, state.sPassword, CheckMode::Validate);
    ensureLoaded();
    showAtStart();
    protectClearPassword();
}

void Notifier::showAtStart()
{
    if (m_window->windowState() & Qt::WindowMinimized)
        return; // minimised means hidden: only the tray icon shows
    m_window->show();
    if (m_options)
        m_options->raise(); // the dialog that start-up opened stays in front of this window
}

void Notifier::protectClearPassword()
{
    // A password an earlier version stored in the clear moves into the keyring once the icon
    // shows, not at the next save of the account, which may never come. Without a keyring it
    // stays as it is.
    m_services.settings.ProtectClearValueLater(
        SettingsKeys::Password, &m_keyringAnswers, [this](const SaveResult& moved) {
            SettingsStore& settings = m_services.settings;
            if (moved.status() == SecretStore::Status::NotSaved &&
                TextReading::flag(settings.Get(SettingsKeys::LogErrors)).value_or(false))
                m_services.log.write(settings.saveFailure(moved));
        });
}

void Notifier::withStoredPassword(std::function<void()> then)
{
    // Set meanwhile by the Options dialog: that one stands.
    if (!m_passwordUnread || !m_services.state.sPassword.isEmpty()) {
        m_passwordUnread = false;
        then();
        return;
    }
    m_afterPassword = std::move(then);
    if (m_readingPassword)
        return; // the answer runs the latest
    m_readingPassword = true;
    m_keyringPatience.start();
    m_services.settings.GetProtectedLater(
        SettingsKeys::Password, &m_keyringAnswers,
        [this](const QString& password, SecretStore::Status status) {
            passwordRead(password, status);
        });
}

SecretStore::Kind Notifier::keyringKind() const
{
    return m_services.settings.keyringKind();
}

void Notifier::showKeyringTip(SecretStore::Status status)
{
    m_tray.setTrayIcon(TrayPicture::CheckFailed);
    m_tray.setTrayToolTip(keyringTip(status, keyringKind()));
}

void Notifier::personActed()
{
    // The person is here: the keyring may ask them again.
    if (std::exchange(m_promptCancelled, false))
        withStoredPassword({});
}

void Notifier::passwordRead(const QString& password, SecretStore::Status status)
{
    m_readingPassword = false;
    m_keyringPatience.stop();
    const std::function<void()> then = std::exchange(m_afterPassword, {});
    if (!m_services.state.sPassword.isEmpty()) {
        m_passwordUnread = false; // the Options dialog set it meanwhile
    } else if (status == SecretStore::Status::Ok) {
        m_passwordUnread = false;
        m_services.state.sPassword = password;
    } else {
        // Never an empty password in its place: no check goes out, and the next one reads
        // the keyring again; after a cancelled prompt, only once the person acts.
        m_promptCancelled = status == SecretStore::Status::Denied;
        showKeyringTip(status);
        return;
    }
    if (then)
        then();
}

void Notifier::ensureLoaded()
{
    if (m_loaded || m_loading)
        return;
    m_loading = true;
    m_window = std::make_unique<MainWindow>(m_services.state.iMinCheckTime, m_services.settings,
                                            m_scheduler,
                                            MainWindow::Actions{
                                                .openInbox = [this] { openInbox(); },
                                                .openOptions = [this] { openOptions(); },
                                                .exit = [this] { exitProgram(); },
                                            });
    m_inbox = std::make_unique<InboxLauncher>(m_services.state, m_services.browser, m_window.get(),
                                              &m_services.settings);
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
        if (m_announcer)
            m_options->setNotificationDefault(m_announcer->preferenceDefault());
        // The first account a person enters leaves timed checks off: the window where they
        // are turned on comes up once the dialog has closed with the account taken.
        const bool firstSetup = m_services.state.sUserName.isEmpty();
        QObject::connect(m_options, &QObject::destroyed, m_window.get(), [this, firstSetup] {
            if (firstSetup && !m_services.state.sUserName.isEmpty() && !m_scheduler.isRunning())
                restoreWindow();
            // An account taken with timed checks off: said where the tip is not seen.
            if (!m_scheduler.isRunning())
                m_tray.setCheckingOff(true);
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
    personActed();
    // A double click or a second start during a check (the start-up check too) raises the
    // window once the check is done, after the load step.
    m_busyWait.afterWait(
        [this] {
            ensureLoaded();
            m_window->restore();
        },
        QStringLiteral("window"));
}
