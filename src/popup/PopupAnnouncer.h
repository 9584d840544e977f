#pragma once

#include "popup/MsgForm.h"

#include <QPointer>

#include <functional>

struct GlobalVar;

// Raises the new-mail popup when a check announces mail. A popup still up is brought back with
// the notice it was loaded with; otherwise a new one is loaded with the current notice.
class PopupAnnouncer
{
public:
    PopupAnnouncer(const GlobalVar& state, std::function<void()> openInbox);
    ~PopupAnnouncer();

    void announce();

    // The popup that is up, if any.
    MsgForm* popup() const { return m_form; }

private:
    const GlobalVar& m_state;
    std::function<void()> m_openInbox;
    QPointer<MsgForm> m_form;
};
