#pragma once

#include "windows/popup/MsgForm.h"

#include <QPointer>

#include <functional>

// Raises the new-mail popup when a check announces mail. A popup still up is brought back with
// the notice it was loaded with; otherwise a new one is loaded with the current notice.
class PopupAnnouncer final
{
    Q_DISABLE_COPY_MOVE(PopupAnnouncer)

public:
    PopupAnnouncer(const QString& notice, std::function<void()> openInbox);
    ~PopupAnnouncer();

    // Tells a new popup where the tray icon is, so that it comes up on the tray's screen.
    void setTrayGeometry(std::function<QRect()> where) { m_trayGeometry = std::move(where); }

    void announce();

    // The popup that is up, if any.
    MsgForm* popup() const { return m_form; }

private:
    const QString& m_notice; // the shared state's new-mail notice
    std::function<void()> m_openInbox;
    std::function<QRect()> m_trayGeometry;
    QPointer<MsgForm> m_form;
};
