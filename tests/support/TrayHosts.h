#pragma once

#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QString>

// Real StatusNotifierItem hosts for one test: a panel across one edge of the screen that holds
// only its notification area, so the program's item is the first square on it. Panels draw
// their items inside their own window; a person's click goes to that square.
class StatusNotifierPanel
{
public:
    enum class Kind { Xfce, Lxqt };
    enum class Edge { Top, Bottom };

    StatusNotifierPanel(Kind kind, Edge edge);
    ~StatusNotifierPanel();

    static bool installed(Kind kind);
    static QString name(Kind kind);

    // Waits until the panel is on the screen and has registered as a host.
    bool ready();
    QRect geometry() const { return m_geometry; }
    // The centre of the first item's square, in screen pixels.
    QPoint firstItem() const;

private:
    void configureXfce(Edge edge);
    void configureLxqt(Edge edge);

    Kind m_kind;
    QProcess m_panel;
    QRect m_geometry;
};

// The test desktop's own XEmbed tray: trayer at the bottom right of the screen. Its process id
// is kept in $OSTREL_DESKTOP_DIR/trayer.pid, so that the tests after one that replaced it find
// the new one.
namespace RigTray
{
// 0 when not on the test desktop.
qint64 pid();
void stop();
// Starts it afresh (stopping the old one) and waits until it holds the tray.
bool start();
} // namespace RigTray

namespace StatusNotifierWatcher
{
// The items registered with the desktop's watcher, as "service/path".
QStringList items();
bool hostRegistered();
// Waits for the watcher to hold an item; empty when none came.
QString waitForItem(int timeoutMs = 10000);
} // namespace StatusNotifierWatcher

// The work area a window manager would publish: the screen less its panels. Set for the test
// and put back to the test desktop's own (a 24 px panel at the bottom) afterwards.
class WorkArea
{
public:
    explicit WorkArea(const QRect& area);
    ~WorkArea();
    static void set(const QRect& area);
};

// All visible top-level windows on the display (of any program).
QStringList visibleWindows();
// Windows visible now that were not in `before`, once they have settled.
QStringList newVisibleWindows(const QStringList& before);
