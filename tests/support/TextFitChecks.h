#pragma once

#include <QFont>
#include <QList>
#include <QString>

class QWidget;

// What the text-fitting tests share: the fonts people's desktops give the program, and the
// check that every text of a window shows whole.

// The desktop's font, as the GTK platform theme hands it to Qt, while this object lives.
class DesktopFont
{
public:
    explicit DesktopFont(const QFont& font);
    ~DesktopFont();
    DesktopFont(const DesktopFont&) = delete;
    DesktopFont& operator=(const DesktopFont&) = delete;

private:
    QFont m_before;
};

// Qt's own default, GNOME's, Xfce's, and GNOME's with its "Large Text" (1.25 times).
struct NamedFont {
    const char* name;
    QFont font;
};
QList<NamedFont> desktopFonts();

// Every shown control of the window that has text: the text fits the control, nothing of the
// control is hidden by a container or the window's edge, and it lies over no other such control
// of its container. `what` prefixes each failure, before the control's name.
void expectEveryTextShowsWhole(const QWidget* window, const QString& what);
