#include "desktop/tray/TrayIconWindow.h"
#include "support/TrayHosts.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QPixmap>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTest>
#include <gtest/gtest.h>

// The window Qt docks a tray icon in on the test desktop's XEmbed tray (trayer), told apart from
// the program's own windows: during a check its clicks pass at once, and it is no window that
// gets the application's icon.

TEST(TrayIconWindow, IsTheIconsWindowInAnXEmbedTrayAndNoOtherWindow)
{
    ASSERT_FALSE(StatusNotifierWatcher::hostRegistered())
        << "the icon goes to trayer's XEmbed tray, not to a StatusNotifierItem host";
    QMainWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QMenu menu;
    menu.addAction(QStringLiteral("Exit"));
    const QWidgetList before = QApplication::topLevelWidgets();

    QPixmap envelope(16, 16);
    envelope.fill(Qt::blue);
    QSystemTrayIcon icon{QIcon(envelope)};
    icon.setContextMenu(&menu);
    icon.show();
    // Found as the one window the icon brought, not by the name the helper knows it by.
    QWidget* iconWindow = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (!before.contains(widget) && widget->isVisible())
                iconWindow = widget;
        }
        return iconWindow != nullptr;
    }));
    // Docked: on trayer's 24 pixel panel at the bottom of the screen.
    const int panelTop = QApplication::primaryScreen()->geometry().bottom() + 1 - 24;
    ASSERT_TRUE(QTest::qWaitFor([&] { return icon.geometry().top() >= panelTop; }))
        << "at " << icon.geometry().y();

    menu.popup(icon.geometry().topLeft());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    const struct {
        const char* what;
        const QWidget* widget;
        bool expected;
    } cases[] = {
        {"the icon's window", iconWindow, true},
        {"a main window", &window, false},
        {"the icon's menu, open", &menu, false},
        {"no widget", nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(isTrayIconWindow(c.widget), c.expected);
    }
    int matching = 0;
    for (const QWidget* widget : QApplication::topLevelWidgets())
        matching += isTrayIconWindow(widget) ? 1 : 0;
    EXPECT_EQ(matching, 1) << "no other window of the application";
    menu.hide();
}
