#pragma once

class QWidget;

// True for the window in which QSystemTrayIcon shows the icon on an XEmbed tray (trayer,
// lxpanel, Xfce's old tray): it takes the icon's clicks and is none of the program's own
// windows. False for every other widget and for null; on a StatusNotifierItem host the icon
// has no such window.
bool isTrayIconWindow(const QWidget* widget);
