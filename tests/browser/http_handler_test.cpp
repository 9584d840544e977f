/*
 * Opens the inbox on a desktop where only http addresses have a handler, and checks that this
 * handler is started once with a single argument and that no message box comes up.
 */
#include "core/settings/GlobalVar.h"
#include "desktop/browser/GioBrowserStarter.h"
#include "support/FakeBrowserDesktop.h"
#include "support/MessageBoxAnswerer.h"
#include "windows/browser/InboxLauncher.h"

#include <gtest/gtest.h>

namespace
{
// Only a handler for http addresses, nothing for https or HTML documents.
FakeBrowserDesktop desktop(FakeBrowserDesktop::Kind::WebAddressOnly);
} // namespace

TEST(HttpHandler, WithoutAnHttpsHandlerTheHttpOneOpensTheInbox)
{
    MessageBoxAnswerer answerer;
    GlobalVar state;
    state.sServerName = "mail.ostrel.example";
    state.sUserName = "jo@ostrel.example";
    GioBrowserStarter browser;
    InboxLauncher launcher(state, browser, nullptr);
    launcher.OpenInbox();

    const auto launches = desktop.waitForLaunches(1);
    // Stops the test when nothing was started, since launches[0] is read next.
    ASSERT_EQ(launches.size(), 1);
    EXPECT_EQ(launches[0].program, "fake-browser");
    EXPECT_EQ(launches[0].arguments.size(), 1);
    EXPECT_TRUE(answerer.seen.isEmpty());
}
