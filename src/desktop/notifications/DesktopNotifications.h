#pragma once

#include <QString>

#include <functional>

// The desktop's notifications (pop-up bubbles the desktop draws and keeps in its list). Every
// call returns at once; a desktop that shows none, or never answers, holds nothing up.
class DesktopNotifications
{
public:
    virtual ~DesktopNotifications() = default;

    // Shows the new-mail notice, in place of the one shown before. programSound: the program
    // plays its own sound, so the desktop is asked to stay quiet.
    virtual void showNewMail(const QString& summary, const QString& body, bool programSound) = 0;
    // Takes the new-mail notice away, when one is shown.
    virtual void withdrawNewMail() = 0;
    // A notice shown once. noServer runs, later, when no notification server took it.
    virtual void tell(const QString& summary, const QString& body,
                      std::function<void()> noServer) = 0;

    // What a click on the new-mail notice does.
    void setClickHandler(std::function<void()> handler) { m_click = std::move(handler); }

protected:
    void clicked() const
    {
        if (m_click)
            m_click();
    }

private:
    std::function<void()> m_click;
};
