#include "core/settings/GlobalVar.h"
#include "desktop/browser/GioBrowserStarter.h"
#include "support/FakeBrowserDesktop.h"
#include "support/MessageBoxAnswerer.h"
#include "windows/browser/InboxLauncher.h"

#include <gtest/gtest.h>

namespace
{
// As on many Debian desktops: HTML files open in an editor, web addresses in a browser (one set
// for https, another for http).
FakeBrowserDesktop desktop(FakeBrowserDesktop::Kind::EditorAndBrowsers);
} // namespace

TEST(WebBrowser, TheInboxOpensInTheHttpsHandlerNotTheHtmlEditor)
{
    MessageBoxAnswerer answerer;
    GlobalVar state;
    state.sServerName = "mail.ostrel.example";
    state.sUserName = "jo@ostrel.example";
    QWidget owner;
    GioBrowserStarter browser;
    InboxLauncher launcher(state, browser, &owner);
    launcher.OpenInbox();

    const auto launches = desktop.waitForLaunches(1);
    ASSERT_TRUE(desktop.waitUntilNoneRuns()); // a second start, were there one, shows by now
    ASSERT_EQ(desktop.launches().size(), 1);
    EXPECT_EQ(launches[0].program, "fake-browser");
    ASSERT_EQ(launches[0].arguments.size(), 1);
    EXPECT_TRUE(launches[0].arguments[0].startsWith(
        "http://mail.ostrel.example/webmail2/launchapp.asp?EMAIL=jo%40ostrel%2Eexample&fizzle="));
    EXPECT_TRUE(answerer.seen.isEmpty());
}
