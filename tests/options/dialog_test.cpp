// The dialog as it opens, looks and answers the keyboard; nothing here reaches a server.
#include "options/OptionsFixture.h"

#include "support/FakeSecretStore.h"
#include "support/MessageBoxAnswerer.h"
#include "support/PostedEvents.h"
#include "support/SpokenLanguage.h"
#include "support/TextFitChecks.h"
#include "windows/toolkit/TextFit.h"
#include "windows/toolkit/Twips.h"

#include "core/Version.h"

#include <QAccessible>
#include <QDir>
#include <QGroupBox>
#include <QScreen>
#include <QTabBar>
#include <QWindow>

using namespace options_test;

namespace
{

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class OptionsDialogTest : public OptionsFixture
{
};

} // namespace

TEST_F(OptionsDialogTest, OpensWithAnEmptyStore)
{
    OptionsDialog* dialog = open();
    EXPECT_EQ(dialog->objectName(), "frmOptions");
    EXPECT_EQ(dialog->windowTitle(), "Options");
    EXPECT_EQ(text(dialog, "Text3")->text(), "");
    EXPECT_EQ(text(dialog, "Text4")->text(), "");
    EXPECT_EQ(box(dialog, "Check2")->checkState(), Qt::Unchecked);
    EXPECT_EQ(box(dialog, "Check1")->checkState(), Qt::Unchecked);
    // With nothing stored this box starts checked, unlike the other two, so a missing value and a
    // stored "0" are different cases for it.
    EXPECT_EQ(box(dialog, "Check3")->checkState(), Qt::Checked);
    EXPECT_FALSE(button(dialog, "cmdApply")->isEnabled());
    EXPECT_EQ(control<QLabel>(dialog, "Label2")->text(), QStringLiteral("V. %1.%2.%3")
                                                             .arg(Version::major)
                                                             .arg(Version::minor)
                                                             .arg(Version::revision));
    // The same label is checked against the three numbers above and against the version macro, so
    // the test also fails when those two sources disagree.
    EXPECT_EQ(control<QLabel>(dialog, "Label2")->text(), QStringLiteral("V. " OSTREL_VERSION));
    EXPECT_TRUE(config.settingsBytes().isEmpty()) << "opening writes nothing";
}

TEST_F(OptionsDialogTest, OpensWithARememberedAccountFromTheKeyring)
{
    remember("jo@example.com", "pa ss");
    // Both values are the opposite of what an empty store gives (Check1 clear, Check3 checked), so
    // the boxes below can only come out right if the stored values were read.
    settings.Save(SettingsKeys::PlaySound, "1");
    settings.Save(SettingsKeys::ShowPopup, "0");
    // Checked before the dialog opens: if the password lay in the settings file as plain text,
    // finding it in the box would say nothing about the keyring.
    ASSERT_FALSE(config.settingsBytes().contains("pa ss"));

    OptionsDialog* dialog = open();
    EXPECT_EQ(text(dialog, "Text3")->text(), "jo@example.com");
    EXPECT_EQ(text(dialog, "Text4")->text(), "pa ss");
    // One asterisk for each character, the space included: "pa ss" gives five.
    EXPECT_EQ(text(dialog, "Text4")->displayText(), "*****");
    EXPECT_EQ(box(dialog, "Check2")->checkState(), Qt::Checked);
    EXPECT_EQ(box(dialog, "Check1")->checkState(), Qt::Checked);
    EXPECT_EQ(box(dialog, "Check3")->checkState(), Qt::Unchecked);
    EXPECT_FALSE(button(dialog, "cmdApply")->isEnabled()) << "loading changed the boxes";
}

// Saves each text, opens a new dialog on it and compares the box. Spaces and a fraction are
// tolerated, so " 1.4 " loads as 1 and checks the box, while numbers other than 0, 1 and 2, words
// and an empty text all load as clear.
TEST_F(OptionsDialogTest, StoredBoxValuesLoadAsClearCheckedOrGrayed)
{
    const struct {
        const char* stored;
        Qt::CheckState expected;
    } cases[] = {
        {"0", Qt::Unchecked},   {"1", Qt::Checked},    {"2", Qt::PartiallyChecked},
        {" 1.4 ", Qt::Checked}, {"7", Qt::Unchecked},  {"abc", Qt::Unchecked},
        {"", Qt::Unchecked},    {"-1", Qt::Unchecked},
    };
    for (const auto& c : cases) {
        settings.Save(SettingsKeys::PlaySound, c.stored);
        OptionsDialog* dialog = open();
        EXPECT_EQ(box(dialog, "Check1")->checkState(), c.expected) << c.stored;
        // Closed before the next value is saved, so that each round reads the store through a
        // dialog of its own.
        dialog->close();
    }

    // A grayed box: the first click checks it, the next ones only toggle.
    settings.Save(SettingsKeys::ShowPopup, "2");
    OptionsDialog* dialog = open();
    QCheckBox* popup = box(dialog, "Check3");
    ASSERT_EQ(popup->checkState(), Qt::PartiallyChecked);
    // Loading a grayed box must not count as an edit; only the click below may enable Apply.
    EXPECT_FALSE(button(dialog, "cmdApply")->isEnabled());
    click(popup);
    EXPECT_EQ(popup->checkState(), Qt::Checked);
    EXPECT_TRUE(button(dialog, "cmdApply")->isEnabled());
    click(popup);
    EXPECT_EQ(popup->checkState(), Qt::Unchecked);
    click(popup);
    EXPECT_EQ(popup->checkState(), Qt::Checked);
}

// Opens a new dialog for each control, since an Apply button already enabled by the control before
// would prove nothing about this one.
TEST_F(OptionsDialogTest, EveryEditAndClickEnablesApply)
{
    const char* boxes[] = {"Check1", "Check2", "Check3"};
    for (const char* name : boxes) {
        OptionsDialog* dialog = open();
        click(box(dialog, name));
        EXPECT_TRUE(button(dialog, "cmdApply")->isEnabled()) << name;
        dialog->close();
    }
    const char* texts[] = {"Text3", "Text4"};
    for (const char* name : texts) {
        OptionsDialog* dialog = open();
        QTest::keyClicks(text(dialog, name), "x");
        EXPECT_TRUE(button(dialog, "cmdApply")->isEnabled()) << name;
        dialog->close();
    }
}

TEST_F(OptionsDialogTest, LaysOutItsControlsInTwipsAndCentresOnTheWholeScreen)
{
    OptionsDialog* dialog = open();
    // At 15 twips a pixel this is 410 by 328 pixels; other resolutions go through the same
    // conversion on both sides.
    EXPECT_EQ(dialog->size(), Twips::toPixels(QSizeF(6150, 4920)));
    EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize()) << "not resizable";
    EXPECT_FALSE(dialog->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(dialog->windowFlags() & Qt::WindowMaximizeButtonHint);

    const QRect screen = dialog->screen()->geometry();
    const QPoint offset = dialog->frameGeometry().center() - screen.center();
    // QRect::center() rounds to whole pixels, so a frame and a screen whose sizes differ by an odd
    // number cannot share an exact centre. One pixel of slack allows for that.
    EXPECT_LE(std::abs(offset.x()), 1);
    EXPECT_LE(std::abs(offset.y()), 1);

    // Positions count from each control's own parent. The pages with x at -20000 are parked far
    // off the left edge, about 1333 pixels at 15 twips a pixel, rather than hidden; only
    // picOptions0 lies where it can be seen.
    const struct {
        const char* name;
        QRect twips;
    } placed[] = {
        {"tbsOptions", {105, 120, 5895, 4245}},     {"picOptions0", {210, 480, 5685, 3780}},
        {"picOptions1", {-20000, 480, 5685, 3780}}, {"picOptions3", {-20000, 480, 5685, 3780}},
        {"fraSample1", {210, 285, 5220, 3315}},     {"Text3", {1725, 330, 2385, 375}},
        {"Text4", {1725, 930, 1590, 375}},          {"cmdOK", {2490, 4455, 1095, 375}},
        {"cmdCancel", {3720, 4455, 1095, 375}},     {"cmdApply", {4920, 4455, 1095, 375}},
    };
    for (const auto& p : placed) {
        const QRect& t = p.twips;
        EXPECT_EQ(control<QWidget>(dialog, p.name)->geometry(),
                  Twips::toPixels(t.x(), t.y(), t.width(), t.height()))
            << p.name;
    }
    EXPECT_TRUE(control<QWidget>(dialog, "picOptions0")->isEnabled());
    // Label1 and Text1 have to exist, since control() looks them up, but the user must not see
    // them.
    EXPECT_FALSE(control<QWidget>(dialog, "Label1")->isVisible());
    EXPECT_FALSE(control<QWidget>(dialog, "Text1")->isVisible());

    auto* tabs = control<QTabBar>(dialog, "tbsOptions");
    ASSERT_EQ(tabs->count(), 1);
    EXPECT_EQ(tabs->tabText(0), "General");
    EXPECT_EQ(tabs->tabToolTip(0), "Set General options");
    for (const char* name : {"Check1", "Check2", "Check3"})
        EXPECT_EQ(box(dialog, name)->toolTip(),
                  "Stores the username and password so you don't have to enter each time.");
    EXPECT_EQ(control<QGroupBox>(dialog, "fraSample1")->title(), "User Preferences");

    // Controls that size themselves to their text still stay clear of the boxes they label.
    const QWidget* email = text(dialog, "Text3");
    // Both edges count from the parent, so this comparison means something only while label and
    // box sit in the same one.
    EXPECT_LE(control<QLabel>(dialog, "Label3")->geometry().right(), email->geometry().left());
    const QWidget* password = text(dialog, "Text4");
    EXPECT_LE(control<QLabel>(dialog, "Label4")->geometry().right(), password->geometry().left());

    const QString shot =
        QDir(QCoreApplication::applicationDirPath()).filePath("options-dialog.png");
    ASSERT_TRUE(dialog->grab().save(shot));
    std::printf("screenshot: %s\n", qPrintable(shot));
}

TEST_F(OptionsDialogTest, TabMovesFocusInTheDialogsOrder)
{
    OptionsDialog* dialog = open();
    QTest::keyClicks(text(dialog, "Text3"), "x"); // so that Apply takes the focus too
    control<QWidget>(dialog, "tbsOptions")->setFocus();
    QStringList order;
    // Ten controls take the focus, and the eleventh round shows that Tab comes back to the first.
    // Each name is noted before the key is sent, so the list starts with the tab strip itself.
    for (int i = 0; i < 11; ++i) {
        order << QApplication::focusWidget()->objectName();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    // "Show a desktop notification" (Check4) comes last, after the boxes it joins.
    EXPECT_EQ(order.join(' ').toStdString(), "tbsOptions Text3 Text4 Check2 cmdOK cmdCancel "
                                             "cmdApply Check1 Check3 Check4 tbsOptions");
}

TEST_F(OptionsDialogTest, CtrlTabSelectsTheNextTabAndItsPage)
{
    OptionsDialog* dialog = open();
    auto* tabs = control<QTabBar>(dialog, "tbsOptions");
    QWidget* page0 = control<QWidget>(dialog, "picOptions0");
    QWidget* page1 = control<QWidget>(dialog, "picOptions1");
    // Where a shown page lies, taken while the first page is up. Later checks use it for whichever
    // page is selected, so the test needs no pixel value of its own.
    const int shownLeft = page0->x();
    QLineEdit* email = text(dialog, "Text3");
    email->setFocus();
    QWindow* window = dialog->windowHandle(); // keys come in as the desktop sends them

    // With the one tab nothing visible changes.
    QTest::keyClick(window, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_EQ(page0->x(), shownLeft);
    EXPECT_TRUE(page0->isEnabled());

    // A second tab shows what the placement does: the pages follow the selection and wrap.
    tabs->addTab("More");
    QTest::keyClick(window, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(tabs->currentIndex(), 1);
    EXPECT_EQ(page1->x(), shownLeft);
    EXPECT_TRUE(page1->isEnabled());
    // A parked page lies at -20000 twips, about -1333 pixels at 15 twips a pixel, so -1000 tells
    // it from a shown one without depending on exact rounding.
    EXPECT_LT(page0->x(), -1000);
    // Being off screen is not enough: an enabled page could still take the focus through Tab, so a
    // parked one must be disabled as well.
    EXPECT_FALSE(page0->isEnabled());

    // Ctrl+Shift+Tab can arrive as Backtab or as Tab with Shift held, so both forms are tried.
    // With two tabs and the second selected, a step in either direction would change the index, so
    // a key that was wrongly accepted shows up.
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } ignored[] = {
        {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier},
        {Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier},
        {Qt::Key_Tab, Qt::ControlModifier | Qt::AltModifier},
    };
    for (const auto& k : ignored) {
        QTest::keyClick(window, k.key, k.modifiers);
        EXPECT_EQ(tabs->currentIndex(), 1);
    }
    // From the tab strip too, and the key then goes on to the control: no focus move here.
    tabs->setFocus();
    // The second of two tabs is selected, so this step wraps round to the first.
    QTest::keyClick(window, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(QApplication::focusWidget(), tabs);
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_EQ(page0->x(), shownLeft);
    EXPECT_TRUE(page0->isEnabled());
}

TEST_F(OptionsDialogTest, TheMainWindowTakesNoInputWhileTheDialogIsOpen)
{
    QWidget mainWindow;
    mainWindow.setWindowTitle("main");
    mainWindow.resize(200, 100);
    mainWindow.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&mainWindow));

    // A QPointer turns null when its dialog is deleted, which lets the last line ask for the
    // deletion without touching a dead object.
    QPointer<OptionsDialog> dialog = open(&mainWindow);
    // The main window itself is disabled, not merely covered by a modal dialog, so closing has to
    // enable it again.
    EXPECT_FALSE(mainWindow.isEnabled());
    EXPECT_TRUE(dialog->isEnabled());
    ASSERT_NE(dialog->focusWidget(), nullptr) << "the dialog takes the keyboard focus";
    EXPECT_EQ(dialog->focusWidget()->objectName(), "tbsOptions");
    // The transient parent is what tells the window manager that the dialog belongs to the main
    // window and should stay above it.
    EXPECT_EQ(dialog->windowHandle()->transientParent(), mainWindow.windowHandle());
    dialog->close();
    // Enabled again by the time close() returns, without waiting for the dialog to be deleted.
    EXPECT_TRUE(mainWindow.isEnabled());
    EXPECT_TRUE(closedAndGone(dialog));
}

TEST_F(OptionsDialogTest, EscapeCancelAndTheCloseBoxCloseWithoutStoring)
{
    QWidget mainWindow;
    mainWindow.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&mainWindow));
    const std::function<void(OptionsDialog*)> ways[] = {
        [](OptionsDialog* d) { QTest::keyClick(text(d, "Text3"), Qt::Key_Escape); },
        [](OptionsDialog* d) { click(button(d, "cmdCancel")); },
        [](OptionsDialog* d) { d->close(); },
    };
    // Each way out gets a dialog with a typed address and a clicked box, so there is something
    // that could be stored by mistake. Afterwards neither the settings file nor the user name in
    // state may have changed.
    for (const auto& closeIt : ways) {
        QPointer<OptionsDialog> dialog = open(&mainWindow);
        QTest::keyClicks(text(dialog, "Text3"), "jo@example.com");
        click(box(dialog, "Check2"));
        closeIt(dialog);
        EXPECT_TRUE(mainWindow.isEnabled());
        // An activation the window system sent before the close can arrive after it, as it
        // does after a refusal box and a quick Cancel: Qt hands it on as it does any other.
        ASSERT_TRUE(dialog) << "deleted later, not at once";
        // Plays the late activation by hand. A dialog that disabled the main window on each
        // activation would lock it here, with no further close to unlock it.
        QApplication::setActiveWindow(dialog);
        EXPECT_TRUE(mainWindow.isEnabled()) << "a late activation of the closed dialog";
        EXPECT_TRUE(closedAndGone(dialog));
        EXPECT_TRUE(config.settingsBytes().isEmpty());
        EXPECT_EQ(state.sUserName, "");
    }
}

TEST_F(OptionsDialogTest, EnterPressesNoButton)
{
    MessageBoxAnswerer answerer;
    QPointer<OptionsDialog> dialog = open();
    QLineEdit* email = text(dialog, "Text3");
    // The address has no @, so if Enter pressed OK a complaint would come up and the answerer
    // would record it.
    QTest::keyClicks(email, "jo.example.com");
    QTest::keyClick(email, Qt::Key_Return);
    QTest::keyClick(email, Qt::Key_Enter);
    // A press or a close may be queued rather than done at once, so the queue is emptied before
    // the test decides that nothing happened.
    ASSERT_TRUE(postedEventsHaveRun());
    EXPECT_TRUE(answerer.seen.isEmpty()) << "OK would have complained about the address";
    ASSERT_FALSE(dialog.isNull());
    EXPECT_TRUE(dialog->isVisible());
    for (const char* name : {"cmdOK", "cmdCancel", "cmdApply"}) {
        // Qt turns autoDefault on for push buttons inside a QDialog, and Enter then presses one of
        // them. Both properties must be off for Enter to do nothing.
        EXPECT_FALSE(button(dialog, name)->autoDefault()) << name;
        EXPECT_FALSE(button(dialog, name)->isDefault()) << name;
    }
}

TEST_F(OptionsDialogTest, EveryCaptionFitsWhateverTheFontAndScale)
{
    // With the note beside the password box too, which shows when the keyring is locked.
    FakeSecretStore lockedKeyring;
    // A second store on the same settings file but with its own keyring, so the locked case does
    // not disturb the fixture's.
    SettingsStore lockedStore(lockedKeyring, config.settingsPath());
    lockedStore.Save(SettingsKeys::UserName, "jo@example.com");
    ASSERT_EQ(lockedStore.SaveProtected(SettingsKeys::Password, "pw").status(),
              SecretStore::Status::Ok);
    lockedStore.Save(SettingsKeys::RememberMe, "1");
    // Set only after the password was saved: the save has to succeed so that there is an entry
    // whose reading can then be refused.
    lockedKeyring.failReadsWith = SecretStore::Status::Denied;

    const QString scale = qEnvironmentVariable("QT_SCALE_FACTOR");
    // German runs longest; French has its own long words.
    for (const char* locale : {"en_US", "de_DE", "fr_FR"}) {
        const SpokenLanguage language(locale);
        for (const NamedFont& desktop : desktopFonts()) {
            for (const bool locked : {false, true}) {
                // In force before the dialog is opened, so the dialog is laid out with this font
                // from the start.
                const DesktopFont font(desktop.font);
                OptionsDialog* dialog = locked ? open(lockedStore) : open();
                EXPECT_EQ(control<QLabel>(dialog, "lblKeyring")->isVisible(), locked);
                expectEveryTextShowsWhole(dialog,
                                          QString("%1 %2").arg(language.code(), desktop.name));
                // Labels and boxes show their whole size hint, a wrapped label all its lines.
                for (const QWidget* control : dialog->findChildren<QWidget*>()) {
                    // isVisibleTo() asks whether the control would show along with the dialog.
                    // Controls without a needed size have no text to measure and are passed over.
                    if (!control->isVisibleTo(dialog) || TextFit::neededSize(control).isEmpty())
                        continue;
                    const QString what =
                        QString("%1 %2: %3")
                            .arg(language.code(), desktop.name, control->objectName());
                    const auto* label = qobject_cast<const QLabel*>(control);
                    // The height of a wrapped label depends on its width, so its size hint would
                    // mislead; the height is asked for at the width it really has.
                    if (label && label->wordWrap()) {
                        EXPECT_LE(label->heightForWidth(label->width()), label->height())
                            << qPrintable(what);
                    } else if (label || qobject_cast<const QCheckBox*>(control)) {
                        const QSize hint = control->sizeHint();
                        EXPECT_LE(hint.width(), control->width()) << qPrintable(what);
                        EXPECT_LE(hint.height(), control->height()) << qPrintable(what);
                    }
                }
                // The labels still end before the boxes they label.
                EXPECT_LE(control<QLabel>(dialog, "Label3")->geometry().right(),
                          text(dialog, "Text3")->geometry().left());
                EXPECT_LE(control<QLabel>(dialog, "Label4")->geometry().right(),
                          text(dialog, "Text4")->geometry().left());
                // Long captions and large fonts may make the dialog grow, but its frame must still
                // fit on the screen.
                EXPECT_TRUE(dialog->screen()->geometry().contains(dialog->frameGeometry()))
                    << desktop.name;
                const QString dir = QCoreApplication::applicationDirPath() + "/../test-screenshots";
                QDir().mkpath(dir);
                // Language, font, keyring state and scale all go into the name, so no picture
                // replaces another. With QT_SCALE_FACTOR at 1.5 it ends in "-scale-1.5.png".
                ASSERT_TRUE(dialog->grab().save(QDir(dir).filePath(
                    QString("options-%1-%2%3%4.png")
                        .arg(language.code(), desktop.name, locked ? "-locked-keyring" : "",
                             scale.isEmpty() ? "" : "-scale-" + scale))));
                dialog->close();
                // A closed dialog is only marked for deletion, and this loop never returns to the
                // event loop that would carry it out. Deleting it here also means it is gone
                // before its font goes out of scope.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            }
        }
    }
}

TEST_F(OptionsDialogTest, AScreenReaderNamesEachBoxByItsLabelAndMissesTheParkedPages)
{
    OptionsDialog* dialog = open();
    // The name a screen reader speaks for each control, and its role.
    const struct {
        const char* control;
        QAccessible::Role role;
        const char* name;
        const char* label; // the label tied to it, if any
    } spoken[] = {
        {"Text3", QAccessible::EditableText, "Email Address:", "Label3"},
        {"Text4", QAccessible::EditableText, "Password:", "Label4"},
        {"Check2", QAccessible::CheckBox, "Remember me", nullptr},
        {"Check1", QAccessible::CheckBox, "Play sound when new mail arrives", nullptr},
        {"Check3", QAccessible::CheckBox, "Show popup notification", nullptr},
        {"Check4", QAccessible::CheckBox, "Show a desktop notification", nullptr},
        {"cmdOK", QAccessible::Button, "OK", nullptr},
        {"cmdCancel", QAccessible::Button, "Cancel", nullptr},
        {"cmdApply", QAccessible::Button, "Apply", nullptr},
    };
    for (const auto& s : spoken) {
        QAccessibleInterface* field =
            QAccessible::queryAccessibleInterface(dialog->findChild<QWidget*>(s.control));
        ASSERT_NE(field, nullptr) << s.control;
        EXPECT_EQ(field->role(), s.role) << s.control;
        EXPECT_EQ(field->text(QAccessible::Name), s.name) << s.control;
        if (!s.label)
            continue;
        // The label says what it labels: a reader that starts from the label finds the box.
        QAccessibleInterface* label =
            QAccessible::queryAccessibleInterface(dialog->findChild<QWidget*>(s.label));
        // Each relation is a pair of an interface and its kind. Asking the label for Labelled
        // gives the objects it labels, and there must be exactly one, the text box from the same
        // row.
        const auto labelled = label->relations(QAccessible::Labelled);
        ASSERT_EQ(labelled.size(), 1) << s.label;
        EXPECT_EQ(labelled.first().first, field) << s.label;
    }
    // The labels look as they did: no accelerator appeared.
    EXPECT_EQ(control<QLabel>(dialog, "Label3")->text(), "Email Address:");
    EXPECT_EQ(control<QLabel>(dialog, "Label4")->text(), "Password:");

    // The pages no tab shows are not shown to assistive tools either; the account's page is.
    for (const char* page : {"picOptions1", "picOptions2", "picOptions3"})
        EXPECT_TRUE(QAccessible::queryAccessibleInterface(control<QWidget>(dialog, page))
                        ->state()
                        .invisible)
            << page;
    // The counterpart to the loop above: without it, a dialog that reported all its pages as
    // invisible would pass.
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(control<QWidget>(dialog, "picOptions0"))
                     ->state()
                     .invisible);
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(control<QWidget>(dialog, "fraSample2"))
                    ->state()
                    .invisible);
}
