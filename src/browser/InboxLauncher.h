#pragma once

#include "browser/BrowserStarter.h"
#include "browser/FizzleGenerator.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

struct GlobalVar;

// Opens the account's web inbox in the desktop's browser. The program keeps one launcher for
// its whole run: its generator is the one that numbers the inbox addresses of that run.
class InboxLauncher
{
public:
    // The owner (the main window) parents the failure messages. Without a browser given, the
    // desktop's default browser for HTML documents is used.
    InboxLauncher(const GlobalVar& state, QWidget* owner,
                  std::unique_ptr<BrowserStarter> browser = nullptr);
    ~InboxLauncher();

    // The inbox address of the stored account, opened in the browser.
    void OpenInbox();
    // Starts the browser with the address; failures are told to the user, not to the caller.
    void OpenInBrowser(const QString& url);

private:
    const GlobalVar& m_state;
    QPointer<QWidget> m_owner;
    std::unique_ptr<BrowserStarter> m_browser;
    FizzleGenerator m_fizzle;
};
