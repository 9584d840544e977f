#pragma once

#include <QString>

// The three pictures the tray icon shows.
enum class TrayPicture { NewMail, NoNewMail, CheckFailed };

// What a mail check changes outside itself: the tray icon and its tip, the popup, and the life
// of the program. The main window stands behind it; its first use runs the window's load step.
class CheckHost
{
public:
    virtual ~CheckHost() = default;
    virtual void setTrayIcon(TrayPicture picture) = 0;
    virtual void setTrayToolTip(const QString& text) = 0;
    // The server's order: remove the tray icon and end the process at once, with status 0.
    virtual void shutDownNow() = 0;
    // Bring up the new-mail popup showing GlobalVar::sMailMessage.
    virtual void showNewMailPopup() = 0;
};
