#pragma once

#include <QString>

#include <functional>

// The desktop's notifications (pop-up bubbles the desktop draws and keeps in its list). Every
// call returns at once; a desktop that shows none, or never answers, holds nothing up. Every
// notice asks the desktop for silence: the program's own sound setting decides alone.
class DesktopNotifications
{
public:
    // Runs when the person clicks a notice, once per notice. activationToken: what the desktop
    // handed with the click so that a window it starts may take the focus; empty when none.
    using ClickHandler = std::function<void(const QString& activationToken)>;

    // A notice shown once, and what becomes of it.
    struct Told {
        QString summary;
        QString body;
        QString clickLabel;             // where a desktop draws the click as a button
        ClickHandler clicked;           // may be empty: the notice offers no click
        std::function<void()> noServer; // runs, later, when no notification server took it
    };

    virtual ~DesktopNotifications() = default;

    // Shows the new-mail notice, in place of the one shown before. `answered` runs once, later,
    // with whether the desktop took this notice (false: no server, refused, or no answer within
    // the call's bound); not at all when a newer notice or a withdrawal came before it was sent.
    virtual void showNewMail(const QString& summary, const QString& body,
                             std::function<void(bool shown)> answered = {}) = 0;
    // Takes the new-mail notice away, when one is shown.
    virtual void withdrawNewMail() = 0;
    virtual void tell(Told notice) = 0;

    // What a click on the new-mail notice does.
    void setClickHandler(ClickHandler handler) { m_click = std::move(handler); }

protected:
    void clicked(const QString& activationToken) const
    {
        if (m_click)
            m_click(activationToken);
    }

private:
    ClickHandler m_click;
};
