#include "windows/options/OptionsDialog.h"

#include "windows/options/TabStrip.h"

#include "core/check/EventLog.h"
#include "core/check/MailChecker.h"
#include "core/settings/AccountStore.h"
#include "core/settings/GlobalVar.h"
#include "core/settings/SettingsStore.h"
#include "core/text/TextReading.h"
#include "windows/toolkit/MessageBoxes.h"
#include "windows/toolkit/TextFit.h"
#include "windows/toolkit/Twips.h"

#include "core/Version.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <limits>
#include <utility>

namespace
{

const char* const kRememberTip = QT_TRANSLATE_NOOP(
    "OptionsDialog", "Stores the username and password so you don't have to enter each time.");
const char* const kNoAtPrompt = QT_TRANSLATE_NOOP(
    "OptionsDialog", "You must enter a valid e-mail address for your existing mail account.");
const char* const kNoAtTitle = QT_TRANSLATE_NOOP("OptionsDialog", "Invalid e-mail account");
const char* const kRefusedPrompt = QT_TRANSLATE_NOOP(
    "OptionsDialog",
    "Invalid e-mail address or password. Please check to make sure they are correct.");
const char* const kRefusedTitle = QT_TRANSLATE_NOOP("OptionsDialog", "Invalid account information");

// Where a page stands when it is not the selected one: far outside the dialog.
constexpr int kPageLeft = 210;
constexpr int kHiddenPageLeft = -20000;
constexpr int kPageTop = 480;

// Check boxes hold 0 (clear), 1 (checked) or 2 (grayed), as they are stored.
void setBoxValue(QCheckBox* box, int value)
{
    if (value == 2) {
        box->setTristate(true);
        box->setCheckState(Qt::PartiallyChecked);
    } else {
        box->setCheckState(value == 1 ? Qt::Checked : Qt::Unchecked);
        box->setTristate(false);
    }
}

int boxValue(const QCheckBox* box)
{
    switch (box->checkState()) {
    case Qt::Unchecked:
        return 0;
    case Qt::Checked:
        return 1;
    case Qt::PartiallyChecked:
        break;
    }
    return 2;
}

// A stored value that is no box value (written by hand) loads as the key's default.
int storedBoxValue(const SettingsStore& settings, const SettingsKey& key)
{
    const int defaultValue = TextReading::wholeNumber(key.fallback()).value_or(0);
    const auto value = TextReading::wholeNumber(settings.Get(key));
    return value && *value >= 0 && *value <= 2 ? *value : defaultValue;
}

// A label sized to its caption. Labels before a box end where the design ends them, so they
// stay clear of the box whatever the font; where the caption needs more room, they grow
// leftwards (TextFit, once every control is there).
void placeLabel(QLabel* label, double left, double top, double width)
{
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setGeometry(Twips::toPixels(left, top, width, 195));
}

QPushButton* makeButton(const QString& name, const QString& caption, QWidget* parent, double left)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setAutoDefault(false);
    button->setDefault(false);
    button->setGeometry(Twips::toPixels(left, 4455, 1095, 375));
    return button;
}

} // namespace

OptionsDialog::OptionsDialog(GlobalVar& state, SettingsStore& settings, MailChecker& checker,
                             EventLog& log, QWidget* mainWindow)
    : QDialog(nullptr), m_state(state), m_settings(settings), m_checker(checker), m_log(log),
      m_mainWindow(mainWindow)
{
    // Not a child of the main window: disabling that window must not disable this one.
    setObjectName(QStringLiteral("frmOptions"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(tr("Options"));
    setFixedSize(Twips::toPixels(QSizeF(6150, 4920)));

    buildControls();
    chainFocusOrder();

    // Key preview: every key reaches the dialog's window before the control that has the focus.
    winId();
    windowHandle()->installEventFilter(this);

    // A dialog transient for the main window stays out of the task bar, hidden as that window
    // mostly is.
    if (m_mainWindow) {
        m_mainWindow->winId();
        windowHandle()->setTransientParent(m_mainWindow->windowHandle());
    }

    load();
}

void OptionsDialog::buildControls()
{
    m_tabStrip = new TabStrip(this);
    m_tabStrip->setObjectName(QStringLiteral("tbsOptions"));
    m_tabStrip->setFocusPolicy(Qt::TabFocus);
    const int general = m_tabStrip->addTab(tr("General"));
    m_tabStrip->setTabData(general, QStringLiteral("Group1"));
    m_tabStrip->setTabToolTip(general, tr("Set General options"));
    m_tabStrip->setGeometry(Twips::toPixels(105, 120, 5895, 4245));
    connect(m_tabStrip, &QTabBar::tabBarClicked, this, [this] { placePages(); });
    connect(m_tabStrip, &QTabBar::currentChanged, this, [this] { placePages(); });

    for (int i = 0; i < int(m_pages.size()); ++i) {
        m_pages[i] = new QWidget(this);
        m_pages[i]->setObjectName(QStringLiteral("picOptions%1").arg(i));
        m_pages[i]->setGeometry(
            Twips::toPixels(i == 0 ? kPageLeft : kHiddenPageLeft, kPageTop, 5685, 3780));
        // A parked page is hidden as well as far outside: assistive tools list what is not
        // hidden as showing.
        m_pages[i]->setVisible(i == 0);
    }
    // The empty pages that no tab selects.
    const struct {
        double left, top;
    } samples[] = {{645, 300}, {1545, 675}, {2100, 840}};
    for (int i = 1; i < int(m_pages.size()); ++i) {
        auto* frame = new QGroupBox(tr("Sample %1").arg(i + 1), m_pages[i]);
        frame->setObjectName(QStringLiteral("fraSample%1").arg(i + 1));
        frame->setGeometry(Twips::toPixels(samples[i - 1].left, samples[i - 1].top, 2055, 1785));
    }

    m_preferences = new QGroupBox(tr("User Preferences"), m_pages[0]);
    m_preferences->setObjectName(QStringLiteral("fraSample1"));
    m_preferences->setGeometry(Twips::toPixels(210, 285, 5220, 3315));

    m_emailLabel = new QLabel(tr("Email Address:"), m_preferences);
    m_emailLabel->setObjectName(QStringLiteral("Label3"));
    placeLabel(m_emailLabel, 645, 450, 1035);

    m_email = new QLineEdit(m_preferences);
    m_email->setObjectName(QStringLiteral("Text3"));
    m_email->setMaxLength(std::numeric_limits<int>::max());
    m_email->setGeometry(Twips::toPixels(1725, 330, 2385, 375));
    // Its label names it to a screen reader; without it the frame's caption would.
    m_emailLabel->setBuddy(m_email);

    m_passwordLabel = new QLabel(tr("Password:"), m_preferences);
    m_passwordLabel->setObjectName(QStringLiteral("Label4"));
    placeLabel(m_passwordLabel, 960, 1050, 735);

    m_password = new QLineEdit(m_preferences);
    m_password->setObjectName(QStringLiteral("Text4"));
    m_password->setMaxLength(std::numeric_limits<int>::max());
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setStyleSheet(QStringLiteral("lineedit-password-character: 42")); // '*'
    m_password->setGeometry(Twips::toPixels(1725, 930, 1590, 375));
    m_passwordLabel->setBuddy(m_password);

    const struct {
        QCheckBox*& box;
        const char* name;
        const char* caption;
        double top, width;
    } boxes[] = {
        {m_rememberMe, "Check2", QT_TR_NOOP("Remember me"), 1530, 1380},
        {m_playSound, "Check1", QT_TR_NOOP("Play sound when new mail arrives"), 1920, 2775},
        {m_showPopup, "Check3", QT_TR_NOOP("Show popup notification"), 2280, 2100},
        {m_showNotification, "Check4", QT_TR_NOOP("Show a desktop notification"), 2640, 2400},
    };
    for (const auto& entry : boxes) {
        entry.box = new QCheckBox(tr(entry.caption), m_preferences);
        entry.box->setObjectName(QString::fromLatin1(entry.name));
        entry.box->setToolTip(tr(kRememberTip));
        entry.box->setGeometry(Twips::toPixels(1725, entry.top, entry.width, 255));
        QCheckBox* box = entry.box;
        // A grayed box goes to checked on the first click and then only toggles.
        connect(box, &QCheckBox::clicked, this, [box] { box->setTristate(false); });
        connect(box, &QCheckBox::stateChanged, this, [this] { m_apply->setEnabled(true); });
    }

    m_showNotification->setToolTip(tr("Also tells of new mail in the desktop's notifications."));

    m_serverLabel = new QLabel(tr("Server:"), m_preferences);
    m_serverLabel->setObjectName(QStringLiteral("Label1"));
    placeLabel(m_serverLabel, 1155, 2925, 510);
    m_serverLabel->hide();
    m_server = new QLineEdit(m_preferences);
    m_server->setObjectName(QStringLiteral("Text1"));
    m_server->setGeometry(Twips::toPixels(1725, 2805, 2370, 375));
    m_server->hide();
    m_serverLabel->setBuddy(m_server);

    m_ok = makeButton(QStringLiteral("cmdOK"), tr("OK"), this, 2490);
    m_cancel = makeButton(QStringLiteral("cmdCancel"), tr("Cancel"), this, 3720);
    m_apply = makeButton(QStringLiteral("cmdApply"), tr("Apply"), this, 4920);
    m_apply->setEnabled(false);
    connect(m_ok, &QPushButton::clicked, this, [this] { ok(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { close(); });
    connect(m_apply, &QPushButton::clicked, this, [this] { apply(); });

    m_version = new QLabel(QStringLiteral("Label2"), this);
    m_version->setObjectName(QStringLiteral("Label2"));
    m_version->move(Twips::toPixels(150, 4545));
    m_version->adjustSize();

    // Beside the password box, shown only when the keyring could not be read.
    m_keyringNote = new QLabel(m_preferences);
    m_keyringNote->setObjectName(QStringLiteral("lblKeyring"));
    m_keyringNote->setWordWrap(true);
    m_keyringNote->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_keyringNote->setGeometry(Twips::toPixels(3390, 900, 1785, 990));
    m_keyringNote->hide();

    // At the foot of the frame, once an account was validated: whether its check went
    // encrypted. Sized to its text when shown.
    m_connection = new QLabel(m_preferences);
    m_connection->setObjectName(QStringLiteral("lblConnection"));
    m_connection->setWordWrap(true);
    m_connection->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_connection->hide();

    // The sizes above are the design's; where the desktop's font needs more room, controls
    // grow and the dialog with them.
    TextFit::growToFit(m_emailLabel, TextFit::Keep::Right);
    TextFit::growToFit(m_passwordLabel, TextFit::Keep::Right);
    TextFit::growAllToFit(this);

    connect(m_email, &QLineEdit::textChanged, this, [this] { m_apply->setEnabled(true); });
    connect(m_password, &QLineEdit::textChanged, this, [this] { m_apply->setEnabled(true); });
    connect(m_password, &QLineEdit::textEdited, this, [this] { m_passwordEdited = true; });
}

void OptionsDialog::chainFocusOrder()
{
    QWidget* order[] = {m_tabStrip, m_email, m_password,  m_rememberMe, m_ok,
                        m_cancel,   m_apply, m_playSound, m_showPopup,  m_showNotification};
    for (size_t i = 1; i < std::size(order); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

void OptionsDialog::load()
{
    centreOnScreen();
    m_email->setText(m_settings.Get(SettingsKeys::UserName));
    m_passwordUnread = false;
    m_passwordEdited = false;
    m_passwordPending = false;
    if (m_settings.HoldsKeyringReference(SettingsKeys::Password)) {
        // The keyring may wait for a person at its prompt, or never answer: the box fills when
        // it answers, and the dialog works meanwhile.
        m_passwordPending = true;
        m_password->clear();
        showKeyringNote(waitingWords(), QString());
        m_settings.GetProtectedLater(SettingsKeys::Password, this,
                                     [this](const QString& value, SecretStore::Status status) {
                                         passwordLoaded(value, status);
                                     });
    } else {
        m_password->setText(m_settings.GetProtected(SettingsKeys::Password)); // the file's, or none
        m_keyringNote->hide();
    }
    setBoxValue(m_rememberMe, storedBoxValue(m_settings, SettingsKeys::RememberMe));
    setBoxValue(m_playSound, storedBoxValue(m_settings, SettingsKeys::PlaySound));
    setBoxValue(m_showPopup, storedBoxValue(m_settings, SettingsKeys::ShowPopup));
    const QString notification = m_settings.Get(SettingsKeys::ShowNotification);
    m_notificationStored = TextReading::flag(notification).has_value();
    m_notificationShown = TextReading::flag(notification).value_or(false) ? 1 : 0;
    setBoxValue(m_showNotification, m_notificationShown);
    m_version->setText(QStringLiteral("V. %1.%2.%3")
                           .arg(Version::major)
                           .arg(Version::minor)
                           .arg(Version::revision));
    m_version->adjustSize();
    m_apply->setEnabled(false);
}

QString OptionsDialog::waitingWords() const
{
    return m_settings.keyringKind() == SecretStore::Kind::KWallet
               ? tr("Waiting for KWallet to give the password...")
               : tr("Waiting for the keyring to give the password...");
}

void OptionsDialog::showKeyringNote(const QString& text, const QString& details)
{
    m_keyringNote->setText(text);
    m_keyringNote->setToolTip(details);
    m_keyringNote->show();
    const QSize before = size();
    TextFit::growToFit(m_keyringNote);
    if (size() != before)
        centreOnScreen();
}

void OptionsDialog::showUnreadNote()
{
    showKeyringNote(tr("The keyring could not be read. The stored password is kept."),
                    m_settings.describeKeyring(m_readStatus));
}

void OptionsDialog::passwordLoaded(const QString& value, SecretStore::Status status)
{
    m_passwordPending = false;
    if (m_passwordEdited) {
        // What the person typed meanwhile stands.
        if (!m_saving)
            m_keyringNote->hide();
        return;
    }
    const bool applyEnabled = m_apply->isEnabled();
    m_password->setText(value);
    m_apply->setEnabled(applyEnabled);
    // A keyring that could not be read (cancelled, locked, absent) may still hold the password:
    // the empty box must not be taken for it.
    m_passwordUnread = status != SecretStore::Status::Ok && status != SecretStore::Status::NotFound;
    if (m_saving)
        return;
    m_readStatus = status;
    if (m_passwordUnread)
        showUnreadNote();
    else
        m_keyringNote->hide();
}

void OptionsDialog::setNotificationDefault(bool on)
{
    if (m_notificationStored)
        return;
    m_notificationShown = on ? 1 : 0;
    const bool applyEnabled = m_apply->isEnabled();
    setBoxValue(m_showNotification, m_notificationShown);
    m_apply->setEnabled(applyEnabled);
}

void OptionsDialog::centreOnScreen()
{
    // The whole screen, the panel's area included; the halves are taken in twips.
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen->geometry();
    const QSize outer = frameGeometry().size();
    const double left =
        (area.width() * Twips::perPixelX() - outer.width() * Twips::perPixelX()) / 2;
    const double top =
        (area.height() * Twips::perPixelY() - outer.height() * Twips::perPixelY()) / 2;
    move(area.topLeft() + Twips::toPixels(left, top));
}

void OptionsDialog::placePages()
{
    const int selected = m_tabStrip->currentIndex();
    for (int i = 0; i < m_tabStrip->count() && i < int(m_pages.size()); ++i) {
        QWidget* page = m_pages[i];
        const bool shown = selected == i;
        page->move(Twips::toPixelsX(shown ? kPageLeft : kHiddenPageLeft), page->y());
        page->setEnabled(shown);
        page->setVisible(shown);
    }
}

void OptionsDialog::keyDown(int key, Qt::KeyboardModifiers modifiers)
{
    const auto shiftState = modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (key != Qt::Key_Tab || shiftState != Qt::ControlModifier)
        return;
    const int count = m_tabStrip->count();
    if (count == 0)
        return;
    m_tabStrip->setCurrentIndex((m_tabStrip->currentIndex() + 1) % count);
    placePages();
}

bool OptionsDialog::event(QEvent* event)
{
    // The window system may still activate the dialog after it closed (a focus change it sent
    // while the refusal box went away, say): the main window would then stay disabled for good.
    if (event->type() == QEvent::WindowActivate && isVisible()) {
        if (m_mainWindow)
            m_mainWindow->setEnabled(false);
        if (!focusWidget())
            m_tabStrip->setFocus(Qt::ActiveWindowFocusReason);
    }
    return QDialog::event(event);
}

bool OptionsDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == windowHandle() && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        keyDown(key->key(), key->modifiers());
    }
    return QDialog::eventFilter(watched, event);
}

void OptionsDialog::closeEvent(QCloseEvent* event)
{
    if (m_saving) {
        // The keyring has the account: the dialog stays until it answers, and says so; then
        // it closes, as the person asked.
        m_closeWhenStored = true;
        event->ignore();
        return;
    }
    if (m_mainWindow)
        m_mainWindow->setEnabled(true);
    event->accept();
}

void OptionsDialog::reject()
{
    // Escape: the same as Cancel.
    close();
}

void OptionsDialog::apply()
{
    m_applyFailed = false;
    if (m_saving) {
        m_applyFailed = true;
        return;
    }
    const QString email = m_email->text();
    const QString password = m_password->text();
    if (!email.contains(QLatin1Char('@'))) {
        showMessage(tr(kNoAtPrompt), tr(kNoAtTitle));
        m_applyFailed = true;
        return;
    }
    // The box stands for the stored password, which nobody has: the check would go out with
    // none.
    if (password.isEmpty() && standsForStoredPassword() && m_state.sPassword.isEmpty()) {
        showMessage(tr("The stored password has not come from the keyring. Type the password, "
                       "or answer the keyring's prompt and try again."),
                    tr("Password not read"));
        m_applyFailed = true;
        return;
    }

    // The check waits off this thread: the dialog repaints while the cursor says it is busy.
    QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    const bool accepted = m_checker.CheckMail(email, password, CheckMode::Validate);
    QGuiApplication::restoreOverrideCursor();
    showConnection(m_checker.lastConnection());
    if (!accepted) {
        showMessage(tr(kRefusedPrompt), tr(kRefusedTitle));
        if (TextReading::flag(m_state.bLogErrors).value_or(false))
            m_log.write(tr(kRefusedPrompt));
        m_applyFailed = true;
        return;
    }

    storeAccount();
}

void OptionsDialog::showConnection(MailChecker::Connection connection)
{
    switch (connection) {
    case MailChecker::Connection::Encrypted:
        m_connection->setText(tr("Connection: encrypted"));
        break;
    case MailChecker::Connection::Plain:
        m_connection->setText(tr("Connection: not encrypted: the server does not offer HTTPS"));
        break;
    case MailChecker::Connection::None:
        m_connection->hide();
        return;
    }
    // Below the frame's last shown control, as many lines as the frame's width needs; the frame
    // and the dialog grow where the desktop's font leaves no room for them.
    const QRect area = m_preferences->contentsRect();
    const int left = Twips::toPixelsX(210);
    const int width = area.right() - left - left / 2;
    int top = area.top();
    for (const QWidget* control : m_preferences->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (control != m_connection && control->isVisibleTo(m_preferences))
            top = std::max(top, control->geometry().bottom() + 1);
    top += Twips::toPixelsY(60);
    m_connection->setGeometry(left, top, width, m_connection->heightForWidth(width));
    m_connection->show();
    const int frameBelow = m_preferences->height() - 1 - area.bottom();
    TextFit::growTo(m_preferences,
                    QSize(m_preferences->width(), m_connection->geometry().bottom() + 1 +
                                                      Twips::toPixelsY(60) + frameBelow));
}

bool OptionsDialog::standsForStoredPassword() const
{
    return (m_passwordUnread || m_passwordPending) && !m_passwordEdited;
}

void OptionsDialog::storeAccount()
{
    const AccountEntry entry{
        .address = m_email->text(),
        .password = m_password->text(),
        .remember = m_rememberMe->checkState() == Qt::Checked,
        // An untouched box over a keyring that could not be read stands for the stored password.
        .keepStoredPassword = standsForStoredPassword(),
        .playSound = boxValue(m_playSound),
        .showPopup = boxValue(m_showPopup),
        .showNotification = boxValue(m_showNotification),
        .notificationStored = m_notificationStored,
        .notificationDefault = m_notificationShown,
    };

    // The account is used from now on, whatever the keyring does with it.
    m_state.sUserName = entry.address;
    if (!entry.keepStoredPassword)
        m_state.sPassword = entry.password;
    m_state.bPlaySound = entry.playSound != 0;
    m_state.bShowPopup = entry.showPopup != 0;
    m_apply->setEnabled(false);

    // The keyring may show a prompt, or KWallet its set-up, for as long as the person takes:
    // the dialog stays and says what it waits for.
    m_saving = true;
    m_ok->setEnabled(false);
    showKeyringNote(m_settings.keyringKind() == SecretStore::Kind::KWallet
                        ? tr("Saving: waiting for KWallet and its window...")
                        : tr("Saving: waiting for the keyring and its prompt..."),
                    QString());
    QPointer<OptionsDialog> self(this);
    ::storeAccountLater(m_settings, entry, [self, entry](const AccountStored& stored) {
        if (self)
            self->accountStored(entry, stored);
    });
}

void OptionsDialog::accountStored(const AccountEntry& entry, const AccountStored& stored)
{
    m_saving = false;
    m_ok->setEnabled(true);
    if (stored.notificationWritten) {
        m_notificationStored = true;
        m_notificationShown = entry.showNotification;
    }
    if (standsForStoredPassword() && m_passwordPending)
        showKeyringNote(waitingWords(), QString());
    else if (standsForStoredPassword())
        showUnreadNote();
    else
        m_keyringNote->hide();

    if (stored.keyring != SecretStore::Status::Ok) {
        const QString nextStart = stored.earlierAccountKept
                                      ? tr("The account remembered before, %1, is used "
                                           "again at the next start.")
                                            .arg(stored.earlierAddress)
                                      : tr("You will be asked for the account at the next start.");
        warn(tr("Password not stored"),
             tr("The password could not be stored safely, so the "
                "account was not remembered. It is used until the "
                "program ends.") +
                 QLatin1Char(' ') + nextStart,
             m_settings.describeKeyring(stored.keyring));
    }
    if (stored.removal != SecretStore::Status::Ok) {
        warn(tr("Password not removed"),
             tr("The account is no longer remembered, but its password could not be removed "
                "from the keyring. It is removed when you clear \"Remember me\" again."),
             m_settings.describeKeyring(stored.removal));
    }
    if (!stored.file) {
        warn(tr("Settings not saved"), m_settings.saveFailure(stored.file),
             tr("The changes are used until the program ends."));
    }
    if (std::exchange(m_closeWhenStored, false))
        close();
}

void OptionsDialog::warn(const QString& title, const QString& text, const QString& details)
{
    showMessageBox(QMessageBox::Warning, title, text, this, details);
}

void OptionsDialog::ok()
{
    apply();
    if (m_applyFailed)
        return;
    if (m_saving)
        m_closeWhenStored = true; // once the keyring has answered
    else
        close();
}

void OptionsDialog::showMessage(const QString& text, const QString& title)
{
    showMessageBox(QMessageBox::Information, title, text, this);
}
