#include "core/settings/GlobalVar.h"
#include "desktop/browser/GioBrowserStarter.h"
#include "support/FakeBrowserDesktop.h"
#include "support/MessageBoxAnswerer.h"
#include "windows/browser/InboxLauncher.h"

#include <gtest/gtest.h>

namespace
{
// Registered for HTML documents, but its entry names a working directory that does not exist.
FakeBrowserDesktop desktop(FakeBrowserDesktop::Kind::BrokenProgram);
} // namespace

TEST(BrokenBrowser, TheUserIsToldThePageWasNotOpened)
{
    MessageBoxAnswerer answerer;
    GlobalVar state;
    state.sServerName = "mail.ostrel.example";
    QWidget owner;
    GioBrowserStarter browser;
    InboxLauncher launcher(state, browser, &owner);
    launcher.OpenInbox();

    ASSERT_EQ(answerer.seen.size(), 1);
    EXPECT_EQ(answerer.seen[0].title, "URL Failed");
    EXPECT_EQ(answerer.seen[0].text, "Web Page not Opened");
    EXPECT_EQ(answerer.seen[0].icon, QMessageBox::Warning);
    EXPECT_TRUE(desktop.launches().isEmpty());
}
