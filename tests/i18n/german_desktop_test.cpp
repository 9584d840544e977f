/*
 * Starts the real program against a DevServer and an Xfce panel, once per Desk row, and compares
 * its tip, menu labels and window titles with the wording of the repository's catalogue. The
 * language reaches the program through its environment alone, which is set before it starts. The
 * steps form one chain: the mail must be on the server before the first check, the icon must be on
 * the panel before it can be clicked, and the menu must be open before its middle can be. Results
 * that arrive in their own time are polled for with a limit.
 */
#include "i18n/Catalogue.h"
#include "support/Desktop.h"
#include "support/DevServer.h"
#include "support/ItemReader.h"
#include "support/PopupWindow.h"
#include "support/ProgramUnderTest.h"
#include "support/TrayHosts.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDateTime>
#include <QLocale>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

// A person whose desktop speaks German (or French) uses the real program on a panel: new mail
// raises the popup and the tip with the notice in that language, a left click brings the
// window up, a right click opens the program's menu, and its middle item the Options dialog,
// all titled and labelled as the language's catalogue words them. The screenshots are what the
// person sees.

namespace
{

struct Desk {
    const char* name; // for the screenshots
    const char* language;
    const char* languageList; // $LANGUAGE
    const char* lang;         // $LANG
    // Written out here and not read from the catalogue: the other expectations come from the
    // catalogue and would agree with a wrong wording in it.
    const char* inboxItem;    // the menu's first item, as a native reads it
};

void PrintTo(const Desk& desk, std::ostream* out)
{
    *out << desk.name;
}

class PersonOnADesktopIn : public ::testing::TestWithParam<Desk>
{
};

// One xdotool call moves the pointer and then clicks, in that order. Buttons are X's numbers: "1"
// is left, "3" is right.
void click(const QPoint& at, const char* button)
{
    Desktop::xdotool(
        {"mousemove", QString::number(at.x()), QString::number(at.y()), "click", button});
}

} // namespace

TEST_P(PersonOnADesktopIn, SeesTheNoticeTheWindowTheMenuAndTheOptionsInTheLanguage)
{
    // Comes before anything is started, so a machine without the panel skips the test and does not
    // fail it.
    if (!StatusNotifierPanel::installed(StatusNotifierPanel::Kind::Xfce))
        GTEST_SKIP() << "xfce4-panel is not installed";
    const Desk desk = GetParam();
    const Catalogue catalogue = Catalogue::shipped(QLatin1String(desk.language));
    ASSERT_TRUE(catalogue.error.isEmpty()) << catalogue.error.toStdString();
    // Returns a value, so it cannot use ASSERT, which needs a void function. A missing or plural
    // entry gives a null text: the failure is recorded and the test goes on.
    const auto translation = [&](const char* context, const char* source) {
        const QString text = catalogue.translation(QLatin1String(context), QLatin1String(source));
        EXPECT_FALSE(text.isEmpty()) << context << " | " << source << " is translated";
        return text;
    };
    // Points into the catalogue's list, so the catalogue must outlive it unchanged. Both forms
    // must be there before forms[1] is read.
    const CatalogueEntry* notice =
        catalogue.find(QStringLiteral("MailChecker"), QStringLiteral("You have %n new messages."));
    ASSERT_TRUE(notice && notice->forms.size() == 2);
    // The second form serves 3 in German and in French. The copy is needed because replace() edits
    // in place and the catalogue's text is const.
    const QString threeNew = QString(notice->forms[1]).replace(QStringLiteral("%n"), "3");

    StatusNotifierPanel panel(StatusNotifierPanel::Kind::Xfce, StatusNotifierPanel::Edge::Top);
    ASSERT_TRUE(panel.ready());
    DevServer server;
    // The account is set up before mail is put in it, and both before the program starts. The
    // count of 3 is the number in threeNew.
    server.control("/control/account", {{"email", "jo@example.com"}, {"password", "pw"}});
    const QString now = DevServer::mailDate();
    server.control("/control/mail", {{"email", "jo@example.com"}, {"count", "3"}, {"date", now}});
    // "%20" is how QSettings writes a space in a key. ShowPopup=1 is what the wait for the popup
    // depends on.
    ProgramUnderTest program("[Mail%20Notification]\nSrvURL=" + server.host().toUtf8() +
                             "\nUsername=jo@example.com\nPassword=pw\n"
                             "Update%20Delay=0.05\nUpdate%20On=1\nShowPopup=1\nPlaySound=0\n");
    // The tester's own settings go first: an inherited LC_ALL or LC_MESSAGES would outrank the
    // row's LANG. This is a copy, so it has to be handed back, and before start(), as a running
    // process keeps the environment it was given.
    QProcessEnvironment environment = program.process().processEnvironment();
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"})
        environment.remove(QLatin1String(name));
    environment.insert("LANGUAGE", QLatin1String(desk.languageList));
    environment.insert("LANG", QLatin1String(desk.lang));
    program.process().setProcessEnvironment(environment);
    program.start();

    // Fatal when empty, since the tip and the menu are both read through this item.
    const QString item = StatusNotifierWatcher::waitForItem(20000);
    ASSERT_FALSE(item.isEmpty()) << "the icon comes to the panel";
    ASSERT_TRUE(Desktop::waitFor([&] { return !PopupWindow::fullyOut(program).isEmpty(); }, 30000))
        << "new mail raises the popup";
    EXPECT_TRUE(Desktop::waitFor([&] { return toolTipOf(item) == threeNew; }))
        << "the notice, which the popup shows too, is " << threeNew.toStdString() << ", not "
        << toolTipOf(item).toStdString();
    Desktop::screenshot(QStringLiteral("i18n-%1-popup").arg(QLatin1String(desk.name)));

    click(panel.firstItem(), "1");
    EXPECT_TRUE(Desktop::waitFor([&] {
        return !program.windowNamed(translation("MainWindow", "Ostrel Mail Check")).isEmpty();
    })) << "a left click brings up the window, titled in the language";
    Desktop::screenshot(QStringLiteral("i18n-%1-window").arg(QLatin1String(desk.name)));

    // The item holds the bus name up to its first slash, and that part is the service to call:
    // ":1.42/Item" would give ":1.42".
    QDBusInterface menu(item.section('/', 0, 0), exportedMenuPath(item), "com.canonical.dbusmenu",
                        QDBusConnection::sessionBus());
    QStringList labels = menuItems(menu).keys();
    QStringList expected{translation("TrayPresenter", "My Ostrel Inbox"),
                         translation("TrayPresenter", "Options..."),
                         translation("TrayPresenter", "Exit")};
    // Sorted on both sides, so the labels are compared whatever their order; a missing or an extra
    // item still fails.
    labels.sort();
    expected.sort();
    EXPECT_EQ(labels, expected) << "the menu the panel draws";
    EXPECT_TRUE(labels.contains(QString::fromUtf8(desk.inboxItem)));

    // Taken just before the click, so that the main window, already up, is not counted as new and
    // the menu is what remains.
    const QStringList before = visibleWindows();
    click(panel.firstItem(), "3");
    const QStringList opened = newVisibleWindows(before);
    ASSERT_EQ(opened.size(), 1) << "a right click opens the menu";
    Desktop::screenshot(QStringLiteral("i18n-%1-menu").arg(QLatin1String(desk.name)));
    click(Desktop::windowGeometry(opened.first()).center(), "1"); // the middle of three
    EXPECT_TRUE(Desktop::waitFor([&] {
        return !program.windowNamed(translation("OptionsDialog", "Options")).isEmpty();
    })) << "its middle item opens the Options dialog, titled in the language";
    Desktop::screenshot(QStringLiteral("i18n-%1-options").arg(QLatin1String(desk.name)));
    // Fails if the program crashed on the way or if the click landed on the Exit item.
    EXPECT_EQ(program.process().state(), QProcess::Running);
}

INSTANTIATE_TEST_SUITE_P(
    Languages, PersonOnADesktopIn,
    ::testing::Values(Desk{"german", "de", "de", "de_DE.UTF-8", "Mein Ostrel-Posteingang"},
                      Desk{"french", "fr", "fr", "fr_FR.UTF-8", "Ma boîte de réception Ostrel"}),
    [](const auto& row) { return std::string(row.param.name); });
