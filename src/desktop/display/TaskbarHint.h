#pragma once

class QWidget;

// Asks the window manager to leave a top-level window out of the task bar and the pager. Must be
// called before the window is first shown; does nothing outside X11.
void keepOutOfTaskbar(QWidget* window);
