#pragma once

#include "core/inbox/FizzleGenerator.h"

#include <QCoreApplication>
#include <QPointer>
#include <QString>
#include <QWidget>

struct GlobalVar;
class BrowserStarter;
class SettingsStore;

// Opens the account's web inbox in the desktop's browser. The program keeps one launcher for
// its whole run: its generator is the one that numbers the inbox addresses of that run.
class InboxLauncher final
{
    Q_DECLARE_TR_FUNCTIONS(InboxLauncher)
    Q_DISABLE_COPY_MOVE(InboxLauncher)

public:
    // The owner (the main window) parents the failure messages. The settings tell which hosts
    // speak TLS, whose inbox is opened over https; without them, every inbox over http.
    InboxLauncher(const GlobalVar& state, BrowserStarter& browser, QWidget* owner,
                  SettingsStore* settings = nullptr);

    // The inbox address of the stored account, opened in the browser.
    void OpenInbox();
    // Starts the browser with the address; failures are told to the user, not to the caller.
    void OpenInBrowser(const QString& url);

private:
    const GlobalVar& m_state;
    QPointer<QWidget> m_owner;
    BrowserStarter& m_browser;
    SettingsStore* m_settings;
    FizzleGenerator m_fizzle;
};
