#include "windows/shell/MainWindow.h"

#include "core/check/CheckScheduler.h"
#include "core/settings/SettingsStore.h"
#include "core/text/TextReading.h"
#include "desktop/display/WindowHints.h"
#include "windows/toolkit/MessageBoxes.h"
#include "windows/toolkit/TextFit.h"
#include "windows/toolkit/Twips.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QValidator>
#include <QWindow>

#include <optional>

namespace
{

// A person can type at most two characters; text the program sets is never cut. Pasted text
// is cut as typing it would be: its characters go in until the box holds two. The validator
// sees an edit before the box announces it, so the text it compares with is the one before.
class TypedLengthLimit final : public QValidator
{
    // No Q_OBJECT: nothing finds it by class, and moc output included here trips clang-tidy.
public:
    TypedLengthLimit(QLineEdit* edit, int limit)
        : QValidator(edit), m_edit(edit), m_limit(limit), m_before(edit->text())
    {
        connect(edit, &QLineEdit::textChanged, this,
                [this](const QString& text) { m_before = text; });
    }

    State validate(QString& input, int& position) const override
    {
        // Setting the text clears the box's undo history before it is validated; an edit by
        // the person is always on it.
        const bool byPerson = m_edit->isUndoAvailable();
        if (!byPerson || input.size() <= m_before.size() || input.size() <= m_limit)
            return Acceptable;
        // What the edit kept of the text before: a common start and a common end.
        qsizetype head = 0;
        while (head < m_before.size() && head < input.size() && m_before[head] == input[head])
            ++head;
        qsizetype tail = 0;
        while (tail < m_before.size() - head &&
               m_before[m_before.size() - 1 - tail] == input[input.size() - 1 - tail])
            ++tail;
        const qsizetype room = std::max<qsizetype>(0, m_limit - head - tail);
        const QString inserted = input.mid(head, input.size() - head - tail);
        input = input.left(head) + inserted.left(room) + input.right(tail);
        position = int(head + std::min(room, inserted.size()));
        return Acceptable;
    }

private:
    QLineEdit* m_edit;
    int m_limit;
    QString m_before;
};

// The check box's state from a stored whole number: 0 clears it, 1 checks it; nothing for
// other text.
std::optional<bool> checkStateFromText(const QString& text)
{
    const auto value = TextReading::wholeNumber(text);
    if (!value || (*value != 0 && *value != 1))
        return std::nullopt;
    return *value == 1;
}

} // namespace

MainWindow::MainWindow(const QString& iMinCheckTime, SettingsStore& settings,
                       CheckScheduler& scheduler, Actions actions)
    : m_minCheckTime(iMinCheckTime), m_settings(settings), m_scheduler(scheduler),
      m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(tr("Ostrel Mail Check"));
    // A fixed single border: a title bar with its menu and close box, nothing to resize with.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);

    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    client->setFixedSize(Twips::toPixels(QSizeF(3795, 2055)));
    setCentralWidget(client);
    // Not resizable, by the person or the window manager: the window's smallest and largest
    // sizes are both its size with the menu bar, which also keeps the maximise button away.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    // A native window from the start, so the dialogs opened before it shows can belong to it.
    winId();
}

MainWindow::~MainWindow() = default;

void MainWindow::ensureControls()
{
    if (controlsBuilt())
        return;
    createControls();
    createMenus();
}

void MainWindow::setVisible(bool visible)
{
    if (visible)
        ensureControls();
    QMainWindow::setVisible(visible);
}

void MainWindow::createControls()
{
    QWidget* client = centralWidget();
    m_frame1 = new QGroupBox(client);
    m_frame1->setObjectName(QStringLiteral("Frame1"));
    m_frame1->setGeometry(Twips::toPixels(945, 255, 1815, 975));

    // The check box sits on the frame's top edge in place of a caption.
    m_check1 = new QCheckBox(tr("Check Mail"), m_frame1);
    m_check1->setObjectName(QStringLiteral("Check1"));
    m_check1->setGeometry(Twips::toPixels(120, 0, 1185, 215));
    m_check1->setAutoFillBackground(true);
    m_check1->setChecked(m_checkMail);

    m_label1 = new QLabel(tr("Minutes:"), m_frame1);
    m_label1->setObjectName(QStringLiteral("Label1"));
    m_label1->setGeometry(Twips::toPixels(120, 360, 615, 255));

    // The text first: what the validator sees as the text before the person's first edit.
    m_text1 = new QLineEdit(m_intervalText, m_frame1);
    m_text1->setObjectName(QStringLiteral("Text1"));
    m_text1->setGeometry(Twips::toPixels(840, 360, 735, 285));
    m_text1->setValidator(new TypedLengthLimit(m_text1, 2));
    // The scheduler sleeps between due checks: an edit counts from the next tick on.
    connect(m_text1, &QLineEdit::textChanged, this, [this] { m_scheduler.intervalEdited(); });
    // "Minutes:" names the box to a screen reader; without it the box has no name at all.
    m_label1->setBuddy(m_text1);

    m_btnOk = new QPushButton(tr("Ok"), client);
    m_btnOk->setObjectName(QStringLiteral("btnOk"));
    m_btnOk->setGeometry(Twips::toPixels(1680, 1560, 855, 375));
    m_btnCancel = new QPushButton(tr("Cancel"), client);
    m_btnCancel->setObjectName(QStringLiteral("btnCancel"));
    m_btnCancel->setGeometry(Twips::toPixels(2760, 1560, 855, 375));
    for (QPushButton* button : {m_btnOk, m_btnCancel}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    connect(m_btnOk, &QPushButton::clicked, this, &MainWindow::confirmInterval);
    connect(m_btnCancel, &QPushButton::clicked, this, &MainWindow::cancel);

    setTabOrder(m_check1, m_text1);
    setTabOrder(m_text1, m_btnOk);
    setTabOrder(m_btnOk, m_btnCancel);

    // A longer caption (another language, a larger font) grows its control and the window.
    TextFit::growAllToFit(this);
}

void MainWindow::createMenus()
{
    QMenu* tools = menuBar()->addMenu(tr("&Tools"));
    tools->setObjectName(QStringLiteral("mnuTools"));
    tools->addAction(tr("My Ostrel Inbox"), this, [this] { m_actions.openInbox(); })
        ->setObjectName(QStringLiteral("mnuInbox"));
    QAction* options =
        tools->addAction(tr("Options..."), this, [this] { m_actions.openOptions(); });
    options->setObjectName(QStringLiteral("mnuOptions"));
    options->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    tools->addAction(tr("Exit"), this, [this] { m_actions.exit(); })
        ->setObjectName(QStringLiteral("mnuExit"));
}

QString MainWindow::intervalText() const
{
    return m_text1 ? m_text1->text() : m_intervalText;
}

void MainWindow::setIntervalText(const QString& text)
{
    if (m_text1) {
        m_text1->setText(text);
    } else {
        m_intervalText = text;
        m_scheduler.intervalEdited();
    }
}

bool MainWindow::setCheckMailFromText(const QString& text)
{
    const std::optional<bool> checked = checkStateFromText(text);
    if (!checked)
        return false;
    if (m_check1)
        m_check1->setChecked(*checked);
    else
        m_checkMail = *checked;
    return true;
}

bool MainWindow::checkMail() const
{
    return m_check1 ? m_check1->isChecked() : m_checkMail;
}

void MainWindow::minimise()
{
    setWindowState(windowState() | Qt::WindowMinimized);
}

void MainWindow::restore()
{
    // Minimised while hidden (as the load step leaves it), its native window still asks to come
    // up iconic: a window manager may take that hint as the restore maps the window.
    if (!isVisible() && windowHandle() && (windowHandle()->windowStates() & Qt::WindowMinimized))
        clearIconicStartHint(this);
    // The widget and its native window may disagree (a minimise the window system reported
    // while the widget was hidden): both are set, or the window would show minimised and be
    // hidden again at once.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    if (QWindow* handle = windowHandle())
        handle->setWindowStates(handle->windowStates() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void MainWindow::confirmInterval()
{
    QString typed = QString::number(TextReading::numberPrefix(intervalText()), 'g', 15);
    const qsizetype comma = typed.indexOf(QLatin1Char(','));
    if (comma >= 0)
        typed[comma] = QLatin1Char('.');
    setIntervalText(typed);

    const double minutes = TextReading::roundHalfEven(typed.toDouble());
    // A minimum the server sent as something other than a number leaves the usual one.
    const QString minimumText = TextReading::number(m_minCheckTime)
                                    ? m_minCheckTime
                                    : SettingsKeys::MinCheckTime.fallback();
    const double minimum = minimumText.toDouble();
    if (minimum > minutes) {
        showMessageBox(
            QMessageBox::Information, tr("Invalid Interval"),
            tr("The minimum interval is %1. Please retype a new value.").arg(minimumText), this);
        setIntervalText(minimumText);
        return;
    }
    if (minutes > 60) {
        showMessageBox(QMessageBox::Information, tr("Invalid Interval"),
                       tr("The interval cannot exceed 60 minutes. Please retype a new value."),
                       this);
        setIntervalText(QStringLiteral("60"));
        return;
    }
    SaveResult saved = m_settings.Save(SettingsKeys::UpdateDelay, typed);
    m_scheduler.resetCount();
    m_scheduler.setRunning(checkMail());
    saved &= m_settings.Save(SettingsKeys::UpdateOn,
                             checkMail() ? QStringLiteral("1") : QStringLiteral("0"));
    if (!saved) {
        showMessageBox(QMessageBox::Warning, tr("Settings not saved"),
                       m_settings.saveFailure(saved), this,
                       tr("The interval is used until the program ends."));
    }
    hide();
}

void MainWindow::cancel()
{
    setIntervalText(m_settings.Get(SettingsKeys::UpdateDelay));
    // A stored value outside 0 and 1 leaves the box as it is.
    setCheckMailFromText(m_settings.Get(SettingsKeys::UpdateOn));
    hide();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // The close box, the window menu and Alt+F4 only put the window away; the end of the
    // session ends the program.
    if (qApp->isSavingSession()) {
        m_actions.exit();
        return;
    }
    event->ignore();
    cancel();
}

void MainWindow::showEvent(QShowEvent* event)
{
    if (!m_placed && !event->spontaneous()) {
        // In the centre of the screen the first time it shows.
        m_placed = true;
        adjustSize();
        move(QGuiApplication::primaryScreen()->geometry().center() - frameGeometry().center() +
             pos());
    }
    QMainWindow::showEvent(event);
}

void MainWindow::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // A hidden window (the load step minimises it before it ever shows) stays as it is.
    if (event->type() != QEvent::WindowStateChange || !isVisible())
        return;
    // Queued: a window cannot be hidden from inside its own state change. What counts is the
    // state when the queued call runs: a restore in between (a double click, a second start)
    // must not be undone by a minimise that came before it.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!isVisible())
                return; // hidden in between (Ok, Cancel): it stays hidden
            if (isMinimized())
                hide();
            else
                show();
        },
        Qt::QueuedConnection);
}
