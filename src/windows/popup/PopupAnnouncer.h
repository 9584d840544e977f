#pragma once

#include "windows/popup/MsgForm.h"

#include <QPointer>

#include <functional>

// Raises the new-mail popup when a check announces mail. A popup still up is brought back with
// the notice it was loaded with; otherwise a new one is loaded with the current notice.
class PopupAnnouncer
{
public:
    PopupAnnouncer(const QString& notice, std::function<void()> openInbox);
    ~PopupAnnouncer();

    void announce();

    // The popup that is up, if any.
    MsgForm* popup() const { return m_form; }

private:
    const QString& m_notice; // the shared state's new-mail notice
    std::function<void()> m_openInbox;
    QPointer<MsgForm> m_form;
};
