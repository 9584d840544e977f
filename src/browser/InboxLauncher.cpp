/*
 * Builds the web inbox address from the shared account state and hands it to a browser starter,
 * whose failures end in a modal warning. The state is read at each opening, so a changed server or
 * user name counts from the next one.
 */
#include "browser/InboxLauncher.h"

#include "browser/GioBrowserStarter.h"
#include "settings/GlobalVar.h"
#include "status/UrlEncode.h"

#include <QMessageBox>

InboxLauncher::InboxLauncher(const GlobalVar& state, QWidget* owner,
                             std::unique_ptr<BrowserStarter> browser)
    : m_state(state), m_owner(owner), m_browser(std::move(browser))
{
    if (!m_browser)
        m_browser = std::make_unique<GioBrowserStarter>();
}

InboxLauncher::~InboxLauncher() = default;

// Each call takes a new value from the generator, even when the browser then fails to start.
void InboxLauncher::OpenInbox()
{
    // The host goes in verbatim; the password never goes into this address.
    const QString url = QStringLiteral("http://") + m_state.sServerName +
                        QStringLiteral("/webmail2/launchapp.asp?EMAIL=") +
                        UrlEncode(m_state.sUserName) + QStringLiteral("&fizzle=") +
                        FizzleGenerator::text(m_fizzle.next());
    OpenInBrowser(url);
}

void InboxLauncher::OpenInBrowser(const QString& url)
{
    QString text;
    QString title;
    // Only the failures get past this switch, each with its text and title set.
    switch (m_browser->start(url)) {
    case BrowserStarter::Result::Started:
        return;
    case BrowserStarter::Result::NoBrowser:
        text = QStringLiteral("Could not find associated Browser");
        title = QStringLiteral("Browser Not Found");
        break;
    case BrowserStarter::Result::StartFailed:
        text = QStringLiteral("Web Page not Opened");
        title = QStringLiteral("URL Failed");
        break;
    }
    // The owner is a QPointer: if that window is already gone, the box simply has no parent.
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, m_owner);
    box.exec();
}
