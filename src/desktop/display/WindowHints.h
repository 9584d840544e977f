#pragma once

class QWidget;

// Hints to the window manager about a top-level window that is not shown. Both do nothing
// outside X11.

// Asks the window manager to leave a top-level window out of the task bar and the pager. Must be
// called before the window is first shown.
void keepOutOfTaskbar(QWidget* window);

// Takes back a minimised window's hint to come up iconic. Qt maps such a window as it restores
// it and only then changes the hint, so a window manager that reads the hint in between
// iconifies the window the person just brought up. Call it before restoring a hidden window.
void clearIconicStartHint(QWidget* window);
