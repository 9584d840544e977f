/*
 * Opens the inbox on a desktop with no program for it and checks that a warning box tells of the
 * missing browser, that no program is started, and that a second try brings a second box.
 */
#include "core/settings/GlobalVar.h"
#include "desktop/browser/GioBrowserStarter.h"
#include "support/FakeBrowserDesktop.h"
#include "support/MessageBoxAnswerer.h"
#include "windows/browser/InboxLauncher.h"

#include <gtest/gtest.h>

namespace
{
// No program for web addresses or HTML documents.
FakeBrowserDesktop desktop(FakeBrowserDesktop::Kind::Nothing);
} // namespace

TEST(NoBrowser, TheUserIsToldAndNothingStarts)
{
    MessageBoxAnswerer answerer;
    GlobalVar state;
    state.sServerName = "mail.ostrel.example";
    state.sUserName = "jo@ostrel.example";
    QWidget owner;
    GioBrowserStarter browser;
    InboxLauncher launcher(state, browser, &owner);
    launcher.OpenInbox();

    ASSERT_EQ(answerer.seen.size(), 1);
    EXPECT_EQ(answerer.seen[0].title, "Browser Not Found");
    EXPECT_EQ(answerer.seen[0].text, "Could not find associated Browser");
    EXPECT_EQ(answerer.seen[0].icon, QMessageBox::Warning);
    // Waits first, so that a program started late would still show up in the list read next.
    ASSERT_TRUE(desktop.waitUntilNoneRuns());
    EXPECT_TRUE(desktop.launches().isEmpty());

    // Trying again asks again: nothing was kept from the failure.
    launcher.OpenInbox();
    EXPECT_EQ(answerer.seen.size(), 2);
}
