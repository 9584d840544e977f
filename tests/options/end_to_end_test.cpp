#include "support/Desktop.h"
#include "support/DevServer.h"
#include "support/ProgramUnderTest.h"

#include <QSettings>
#include <gtest/gtest.h>

// First start of the real program with nothing stored: the Options dialog opens, a person types
// the account with the mouse and keyboard, and OK stores it.
namespace
{

// A point of the dialog, given in twips from its client area's top left (96 DPI: 15 twips
// a pixel), clicked as a person would.
void clickAt(const QString& window, int xTwips, int yTwips)
{
    Desktop::xdotool({"mousemove", "--window", window, QString::number(xTwips / 15),
                      QString::number(yTwips / 15), "click", "1"});
}

void type(const QString& text)
{
    Desktop::xdotool({"type", "--delay", "20", text});
}

} // namespace

TEST(OptionsEndToEnd, FirstStartAsksForTheAccountAndOkStoresIt)
{
    DevServer server;
    server.control("/control/account", {{"email", "jo@example.com"}, {"password", "p w&1"}});
    ProgramUnderTest program("[Mail%20Notification]\nSrvURL=" + server.host().toUtf8() + "\n");
    program.start();

    QString dialog;
    ASSERT_TRUE(Desktop::waitFor([&] {
        return !(dialog = program.windowNamed("Options")).isEmpty();
    })) << "with no account stored the Options dialog opens at start-up";
    EXPECT_FALSE(program.windowNamed("Ostrel Mail Check").isEmpty());
    Desktop::screenshot("options-first-start");

    // The boxes and the check box inside the "User Preferences" frame of the first page:
    // page at 210,480, frame at 210,285 within it.
    const int frameX = 210 + 210, frameY = 480 + 285;
    clickAt(dialog, frameX + 1725 + 600, frameY + 330 + 187); // e-mail box
    type("jo@example.com");
    clickAt(dialog, frameX + 1725 + 600, frameY + 930 + 187); // password box
    type("p w&1");
    clickAt(dialog, frameX + 1725 + 100, frameY + 1530 + 127); // "Remember me"
    Desktop::screenshot("options-typed");
    clickAt(dialog, 2490 + 547, 4455 + 187); // OK

    EXPECT_TRUE(Desktop::waitFor([&] { return program.windowNamed("Options").isEmpty(); }))
        << "a valid account closes the dialog";
    const QStringList requests = server.requests();
    ASSERT_FALSE(requests.isEmpty());
    EXPECT_EQ(requests.last(), "/webmail2/library/getMailInfo.asp?VALIDATE=1"
                               "&EMAIL=jo%40example%2Ecom&PWD=p+w%261");

    QSettings stored(program.config().settingsPath(), QSettings::IniFormat);
    stored.beginGroup("Mail Notification");
    EXPECT_EQ(stored.value("Username").toString(), "jo@example.com");
    EXPECT_EQ(stored.value("Remember me").toString(), "1");
    EXPECT_EQ(stored.value("Password").toString(), "@Keyring(Ostrel)")
        << "the password itself went to the keyring";
    EXPECT_FALSE(program.config().settingsBytes().contains("p w&1"));
    EXPECT_EQ(program.process().state(), QProcess::Running);
}
