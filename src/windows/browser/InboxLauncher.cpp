/*
 * Builds the web inbox address from the shared account state and hands it to the browser starter.
 * Server and user name are read at each opening, so a changed account counts from the next one.
 */
#include "windows/browser/InboxLauncher.h"

#include "core/check/SecureHosts.h"
#include "core/inbox/InboxAddress.h"
#include "core/settings/GlobalVar.h"
#include "desktop/browser/BrowserStarter.h"
#include "windows/toolkit/MessageBoxes.h"

InboxLauncher::InboxLauncher(const GlobalVar& state, BrowserStarter& browser, QWidget* owner,
                             SettingsStore* settings)
    : m_state(state), m_owner(owner), m_browser(browser), m_settings(settings)
{
}

void InboxLauncher::OpenInbox()
{
    // The null test must come first, since the lookup dereferences the settings pointer.
    const bool secure = m_settings && SecureHosts(*m_settings).knows(m_state.sServerName);
    OpenInBrowser(inboxAddress(m_state.sServerName, m_state.sUserName, m_fizzle.next(), secure));
}

void InboxLauncher::OpenInBrowser(const QString& url)
{
    QString text;
    QString title;
    switch (m_browser.start(url)) {
    case BrowserStarter::Result::Started:
        return;
    case BrowserStarter::Result::NoBrowser:
        text = tr("Could not find associated Browser");
        title = tr("Browser Not Found");
        break;
    case BrowserStarter::Result::StartFailed:
        text = tr("Web Page not Opened");
        title = tr("URL Failed");
        break;
    }
    // Reached only when the start failed; m_owner is a QPointer, so a destroyed owner arrives here
    // as null, not as a dangling parent.
    showMessageBox(QMessageBox::Warning, title, text, m_owner);
}
