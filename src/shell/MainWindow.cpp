/*
 * Runs the main window: the interval form, the tray icon, the menus and the one-second timer
 * behind the repeated mail checks. start() reads the account, runs a first check and shows the
 * window unless it is minimised. ensureLoaded() builds the controls and menus and applies the
 * stored settings once; the tray calls go through it, because a check can reach them before the
 * window is built. From then on tick() counts seconds in m_tag until the interval in Text1 has
 * passed, while confirmInterval() saves the form and cancel() rereads it, both hiding the window.
 * Only exitProgram() ends the process.
 */
#include "shell/MainWindow.h"

#include "options/OptionsDialog.h"
#include "settings/GlobalVar.h"
#include "settings/SettingsStore.h"
#include "settings/TextReading.h"
#include "shell/CaptionFit.h"
#include "shell/MailIcons.h"
#include "shell/Twips.h"
#include "tray/ShellIcon.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCursor>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QValidator>

#include <cmath>

namespace
{

const QString kNoNewMessages = QStringLiteral("No new messages.");

// A person can type at most two characters; text the program sets is never cut. The validator
// sees an edit before the box announces it, so the length it compares with is the one before.
class TypedLengthLimit : public QValidator
{
public:
    // The edit is the parent, so the limit lives as long as the box. The length is taken here once
    // because textChanged reports only later changes.
    TypedLengthLimit(QLineEdit* edit, int limit)
        : QValidator(edit), m_limit(limit), m_lengthBefore(edit->text().size())
    {
        connect(edit, &QLineEdit::textChanged, this,
                [this](const QString& text) { m_lengthBefore = text.size(); });
    }
    State validate(QString& input, int&) const override
    {
        // With a limit of 2, a third character typed after "10" is refused. If the program set
        // "120", deleting one character is still accepted, since the text shrinks.
        const bool grows = input.size() > m_lengthBefore;
        return (grows && input.size() > m_limit) ? Invalid : Acceptable;
    }

private:
    int m_limit;
    qsizetype m_lengthBefore;
};

// The check box from a stored whole number: 0 clears it, 1 checks it; false for other text.
bool setCheckFromText(QCheckBox* box, const QString& text)
{
    const auto value = TextReading::wholeNumber(text);
    // A 2 is turned down just like text that is no number, and the box keeps its state.
    if (!value || (*value != 0 && *value != 1))
        return false;
    box->setChecked(*value == 1);
    return true;
}

} // namespace

// The members after m_services are built from it and not from the parameter, which has been moved
// from by then; m_services therefore has to be initialised first.
MainWindow::MainWindow(Services services)
    : m_services(std::move(services)), m_checker(m_services.state, m_services.settings, *this,
                                                 m_services.log, m_services.sound, m_services.http),
      m_inbox(m_services.state, this), m_popup(m_services.state, [this] { openInbox(); })
{
    setObjectName(QStringLiteral("frmMain"));
    m_timer1.setObjectName(QStringLiteral("Timer1"));
    // One timeout a second, because tick() counts each timeout as one second.
    m_timer1.setInterval(1000);
    connect(&m_timer1, &QTimer::timeout, this, &MainWindow::tick);
}

MainWindow::~MainWindow() = default;

void MainWindow::start()
{
    GlobalVar& state = m_services.state;
    SettingsStore& settings = m_services.settings;
    // The account has to be in the state before the check, which is given it, and before
    // loadStep(), which decides by the user name whether the window starts hidden.
    state.sServerName =
        settings.Get(QStringLiteral("SrvURL"), QLatin1String(SettingsStore::kDefaultServerName));
    state.sUserName = settings.Get(QStringLiteral("Username"), QString());
    state.sPassword = settings.GetProtected(QStringLiteral("Password"), QString());
    // The start-up check runs with whatever account is stored, even none; its verdict is not
    // used. When it touches the tray it loads the window first, so its state is what shows.
    m_checker.CheckMail(state.sUserName, state.sPassword, true);
    // Does nothing if the check has already loaded the window.
    ensureLoaded();

    if (windowState() & Qt::WindowMinimized)
        return; // minimised means hidden: only the tray icon shows
    show();
    if (m_options)
        m_options->raise(); // the dialog that start-up opened stays in front of this window
}

void MainWindow::ensureLoaded()
{
    // m_loading stops a second build from inside the first: loadStep() may call openOptions(),
    // which calls this method again.
    if (m_loaded || m_loading)
        return;
    m_loading = true;
    createControls();
    createMenus();
    loadStep();
    m_loading = false;
    // Set last, so that changeEvent() ignores the minimising done in loadStep() and queues no hide
    // for it.
    m_loaded = true;
}

void MainWindow::createControls()
{
    setWindowTitle(QStringLiteral("Ostrel Mail Check"));
    setWindowIcon(MailIcons::icon(TrayPicture::NoNewMail));
    // A fixed single border: a title bar with its menu and close box, nothing to resize with.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);

    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    client->setFixedSize(Twips::toPixels(QSizeF(3795, 2055)));
    setCentralWidget(client);

    m_frame1 = new QGroupBox(client);
    m_frame1->setObjectName(QStringLiteral("Frame1"));
    m_frame1->setGeometry(Twips::toPixels(945, 255, 1815, 975));

    // The check box sits on the frame's top edge in place of a caption.
    m_check1 = new QCheckBox(QStringLiteral("Check Mail"), m_frame1);
    m_check1->setObjectName(QStringLiteral("Check1"));
    m_check1->setGeometry(Twips::toPixels(120, 0, 1185, 215));
    // The box paints its own background, or the frame's top line would run through its caption.
    m_check1->setAutoFillBackground(true);

    m_label1 = new QLabel(QStringLiteral("Minutes:"), m_frame1);
    m_label1->setObjectName(QStringLiteral("Label1"));
    m_label1->setGeometry(Twips::toPixels(120, 360, 615, 255));

    m_text1 = new QLineEdit(QStringLiteral("0"), m_frame1);
    m_text1->setObjectName(QStringLiteral("Text1"));
    m_text1->setGeometry(Twips::toPixels(840, 360, 735, 285));
    // Two characters are enough for the longest interval confirmInterval() accepts, 60 minutes.
    m_text1->setValidator(new TypedLengthLimit(m_text1, 2));

    m_btnOk = new QPushButton(QStringLiteral("Ok"), client);
    m_btnOk->setObjectName(QStringLiteral("btnOk"));
    m_btnOk->setGeometry(Twips::toPixels(1680, 1560, 855, 375));
    m_btnCancel = new QPushButton(QStringLiteral("Cancel"), client);
    m_btnCancel->setObjectName(QStringLiteral("btnCancel"));
    m_btnCancel->setGeometry(Twips::toPixels(2760, 1560, 855, 375));
    for (QPushButton* button : {m_btnOk, m_btnCancel}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    connect(m_btnOk, &QPushButton::clicked, this, &MainWindow::confirmInterval);
    connect(m_btnCancel, &QPushButton::clicked, this, &MainWindow::cancel);

    // Each call links one pair, so the chain is built from front to back.
    setTabOrder(m_check1, m_text1);
    setTabOrder(m_text1, m_btnOk);
    setTabOrder(m_btnOk, m_btnCancel);

    ShellIcon::Properties properties;
    properties.icon = MailIcons::icon(TrayPicture::NoNewMail);
    properties.visible = true;
    m_shellIcon1 = new ShellIcon(m_services.tray, client, properties);
    // From here on the icon belongs to the window and is deleted with it.
    m_shellIcon1->setParent(this);
    m_shellIcon1->box()->move(Twips::toPixels(120, 1200));
    // Both signals carry a button number: showTrayMenu() acts on 2 only, restoreFromTray() on 1
    // only.
    connect(m_shellIcon1, &ShellIcon::MouseDown, this, &MainWindow::showTrayMenu);
    connect(m_shellIcon1, &ShellIcon::DblClick, this, &MainWindow::restoreFromTray);

    fitFontToCaptions(this);

    // A native window from the start, so the dialogs opened before it shows can belong to it.
    winId();
}

void MainWindow::createMenus()
{
    // The window's menu and the tray's popup menu offer the same three commands through separate
    // actions; a command added to one does not appear in the other.
    QMenu* tools = menuBar()->addMenu(QStringLiteral("&Tools"));
    tools->setObjectName(QStringLiteral("mnuTools"));
    QAction* inbox =
        tools->addAction(QStringLiteral("My Ostrel Inbox"), this, &MainWindow::openInbox);
    inbox->setObjectName(QStringLiteral("mnuInbox"));
    QAction* options =
        tools->addAction(QStringLiteral("Options..."), this, &MainWindow::openOptions);
    options->setObjectName(QStringLiteral("mnuOptions"));
    // Only this action has the shortcut; Qt runs neither of two active actions that share the same
    // keys.
    options->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    QAction* exit = tools->addAction(QStringLiteral("Exit"), this, &MainWindow::exitProgram);
    exit->setObjectName(QStringLiteral("mnuExit"));

    m_mnuPopup = new QMenu(QStringLiteral("mnuPopup"), this);
    m_mnuPopup->setObjectName(QStringLiteral("mnuPopup"));
    m_mnuPopup->addAction(QStringLiteral("My Ostrel Inbox"), this, &MainWindow::openInbox)
        ->setObjectName(QStringLiteral("mnuPopupInbox"));
    m_mnuPopup->addAction(QStringLiteral("Options..."), this, &MainWindow::openOptions)
        ->setObjectName(QStringLiteral("mnuPopupOptions"));
    m_mnuPopup->addAction(QStringLiteral("Exit"), this, &MainWindow::exitProgram)
        ->setObjectName(QStringLiteral("mnuPopupExit"));
}

void MainWindow::loadStep()
{
    // Every step that fails is skipped silently and the next one runs.
    GlobalVar& state = m_services.state;
    SettingsStore& settings = m_services.settings;

    // These are starting values. setTrayIcon() and setTrayToolTip() finish the loading before they
    // apply their own, so a check's result is not overwritten here.
    m_shellIcon1->setToolTipText(kNoNewMessages);
    m_shellIcon1->setIcon(MailIcons::icon(TrayPicture::NoNewMail));
    m_text1->setText(settings.Get(QStringLiteral("Update Delay"), QStringLiteral("10")));
    setCheckFromText(m_check1, settings.Get(QStringLiteral("Update On"), QStringLiteral("0")));
    // m_tag holds the seconds counted since the last check fell due, kept as text.
    m_tag = QStringLiteral("0");
    if (m_check1->isChecked())
        m_timer1.start();
    else
        m_timer1.stop();
    // A stored text that cannot be read as a flag leaves the state's present value; the steps
    // below work the same way.
    if (const auto flag = TextReading::flag(settings.Get(QStringLiteral("PlaySound"), "0")))
        state.bPlaySound = *flag;
    if (const auto flag = TextReading::flag(settings.Get(QStringLiteral("ShowPopup"), "1")))
        state.bShowPopup = *flag;
    // The minimum is read as a number but kept as text, the form in which confirmInterval() tests
    // it again.
    if (const auto minutes = TextReading::wholeNumber(settings.Get("iMinCheckTime", 5)))
        state.iMinCheckTime = QString::number(*minutes);
    if (const auto flag = TextReading::flag(settings.Get(QStringLiteral("bLogErrors"), 1)))
        state.bLogErrors = TextReading::flagText(*flag);

    // With a user name the program starts in the tray: start() finds the minimised state and does
    // not show the window. Without one the options dialog opens.
    if (!state.sUserName.isEmpty())
        setWindowState(windowState() | Qt::WindowMinimized);
    else
        openOptions();
}

void MainWindow::tick()
{
    const double minutes = TextReading::numberPrefix(m_text1->text());
    // An interval of zero or less also leaves the count where it stands, so counting goes on from
    // there once the box holds a usable number.
    if (minutes <= 0)
        return;
    const qint64 count = m_tag.toLongLong() + 1;
    m_tag = QString::number(count);
    // The box is read at every tick, so an edit takes effect before Ok is pressed. With 10 in it
    // the limit is 600: counts 1 to 599 return below, and the 600th goes on to the check.
    const double limit = std::trunc(TextReading::numberPrefix(m_text1->text()) * 60);
    if (limit > count)
        return;
    // The count starts over even when the user name has no @ and the check is skipped; the next
    // attempt is then a whole interval away.
    m_tag = QStringLiteral("0");
    if (m_services.state.sUserName.contains(QLatin1Char('@')))
        m_checker.CheckMail(QString(), QString(), false);
}

void MainWindow::confirmInterval()
{
    GlobalVar& state = m_services.state;
    QString typed = QString::number(TextReading::numberPrefix(m_text1->text()), 'g', 15);
    const qsizetype comma = typed.indexOf(QLatin1Char(','));
    if (comma >= 0)
        typed[comma] = QLatin1Char('.');
    // Shows the person the number that was understood, which is also the text saved below.
    m_text1->setText(typed);

    // Rounding serves only the comparisons below. With a minimum of 5, a value of 4.6 rounds to 5
    // and passes, yet 4.6 is what gets saved.
    const double minutes = TextReading::roundHalfEven(typed.toDouble());
    // A minimum the server sent as something other than a number leaves the usual one.
    const QString minimumText =
        TextReading::number(state.iMinCheckTime) ? state.iMinCheckTime : QStringLiteral("5");
    const double minimum = minimumText.toDouble();
    if (minimum > minutes) {
        QMessageBox::information(this, QStringLiteral("Invalid Interval"),
                                 QStringLiteral("The minimum interval is ") + minimumText +
                                     QStringLiteral(". Please retype a new value."));
        // The correction goes into the box only. Nothing is saved and the window stays open, so Ok
        // has to be pressed again to accept it.
        m_text1->setText(minimumText);
        return;
    }
    // Exactly 60 passes; 61 is refused and replaced in the box.
    if (minutes > 60) {
        QMessageBox::information(
            this, QStringLiteral("Invalid Interval"),
            QStringLiteral("The interval cannot exceed 60 minutes. Please retype a new value."));
        m_text1->setText(QStringLiteral("60"));
        return;
    }
    m_services.settings.Save(QStringLiteral("Update Delay"), typed);
    // Counting restarts here, so the next check comes a full interval after Ok.
    m_tag = QStringLiteral("0");
    if (m_check1->isChecked())
        m_timer1.start();
    else
        m_timer1.stop();
    m_services.settings.Save(QStringLiteral("Update On"),
                             m_check1->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    hide();
}

void MainWindow::cancel()
{
    // Unconfirmed edits are dropped by reading the stored values back. The timer and its count
    // need no reset, since editing the form never starts or stops the timer.
    m_text1->setText(m_services.settings.Get(QStringLiteral("Update Delay"), QStringLiteral("10")));
    // A stored value outside 0 and 1 leaves the box as it is.
    setCheckFromText(m_check1,
                     m_services.settings.Get(QStringLiteral("Update On"), QStringLiteral("0")));
    hide();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // The close box, the window menu and Alt+F4 only put the window away; the end of the
    // session ends the program.
    if (qApp->isSavingSession()) {
        exitProgram();
        return;
    }
    // Ignoring the event keeps Qt from closing the window itself; cancel() then hides it and drops
    // unconfirmed edits.
    event->ignore();
    cancel();
}

void MainWindow::showEvent(QShowEvent* event)
{
    // Spontaneous events come from the window system, not from a show() in the program. Later
    // shows leave the window where the person moved it.
    if (!m_placed && !event->spontaneous()) {
        // In the centre of the screen the first time it shows.
        m_placed = true;
        adjustSize();
        // Needs the final size, so adjustSize() comes first. The window moves by the distance
        // between the two centres: with the screen's centre at x 960, the frame's at 200 and pos()
        // at 100, the new x is 860.
        move(QGuiApplication::primaryScreen()->geometry().center() - frameGeometry().center() +
             pos());
    }
    QMainWindow::showEvent(event);
}

void MainWindow::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // Until loading is done, start() looks at the minimised state itself.
    if (event->type() != QEvent::WindowStateChange || !m_loaded)
        return;
    // Queued: a window cannot be hidden from inside its own state change.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The state is read when the queued call runs, not when the event came, so after a
            // quick minimise and restore the latest state decides.
            if (windowState() & Qt::WindowMinimized)
                hide();
            else
                show();
        },
        Qt::QueuedConnection);
}

void MainWindow::showTrayMenu(int button)
{
    if (button == 2)
        m_mnuPopup->popup(QCursor::pos());
}

void MainWindow::restoreFromTray(int button)
{
    if (button != 1)
        return;
    // The minimised flag has to go before show(), which would otherwise bring the window up
    // minimised.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    // A window that is already visible may lie behind others, where show() alone changes nothing.
    raise();
    activateWindow();
}

void MainWindow::exitProgram()
{
    // Takes the icon out of the tray before the process ends; the test covers an exit before
    // createControls() has made the icon.
    if (m_shellIcon1)
        m_shellIcon1->setVisible(false);
    m_services.exitProcess(0);
}

void MainWindow::setTrayIcon(TrayPicture picture)
{
    // The first check in start() runs before the window is loaded, and without this the icon would
    // not exist yet.
    ensureLoaded();
    m_shellIcon1->setIcon(MailIcons::icon(picture));
}

void MainWindow::setTrayToolTip(const QString& text)
{
    ensureLoaded();
    m_shellIcon1->setToolTipText(text);
}

void MainWindow::shutDownNow()
{
    ensureLoaded();
    exitProgram();
}

void MainWindow::showNewMailPopup()
{
    // Needs no ensureLoaded(): the popup is built from the shared state, not from this window's
    // controls.
    m_popup.announce();
}

void MainWindow::openOptions()
{
    // Returns at once when loadStep() is the caller. Otherwise loading may itself open the dialog,
    // and the test below then finds and reuses it.
    ensureLoaded();
    if (!m_options)
        m_options = new OptionsDialog(m_services.state, m_services.settings, m_checker,
                                      m_services.log, this);
    m_options->show();
    m_options->raise();
    m_options->activateWindow();
}

void MainWindow::openInbox()
{
    // Both menus and the new-mail popup open the inbox through here.
    m_inbox.OpenInbox();
}
