/*
 * Paints a tab widget's frame under a bare tab bar, then has QTabBar draw the tabs over it.
 */
#include "options/TabStrip.h"

#include <QStyleOptionTabWidgetFrame>
#include <QStylePainter>

TabStrip::TabStrip(QWidget* parent) : QTabBar(parent)
{
    setDrawBase(false);
    setExpanding(false);
}

void TabStrip::paintEvent(QPaintEvent* event)
{
    // The strip can be taller than its tabs, so their own extent is measured; bottom() and right()
    // are inclusive, hence the + 1.
    int tabsHeight = 0;
    int tabsWidth = 0;
    for (int i = 0; i < count(); ++i) {
        tabsHeight = qMax(tabsHeight, tabRect(i).bottom() + 1);
        tabsWidth = qMax(tabsWidth, tabRect(i).right() + 1);
    }
    {
        // The inner block ends this painter before QTabBar::paintEvent() opens its own on the same
        // widget.
        QStylePainter painter(this);
        QStyleOptionTabWidgetFrame panel;
        panel.initFrom(this);
        panel.shape = shape();
        panel.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
        const int overlap = style()->pixelMetric(QStyle::PM_TabBarBaseOverlap, nullptr, this);
        // The frame starts overlap pixels above the tabs' lower edge, so the tabs cover part of
        // its top line.
        panel.rect = rect().adjusted(0, tabsHeight - overlap, 0, 0);
        panel.tabBarSize = QSize(tabsWidth, tabsHeight);
        panel.tabBarRect = QRect(0, 0, tabsWidth, tabsHeight);
        painter.drawPrimitive(QStyle::PE_FrameTabWidget, panel);
    }
    QTabBar::paintEvent(event);
}
