#include "windows/options/TabStrip.h"

#include <QStyleOptionTab>
#include <QStyleOptionTabWidgetFrame>
#include <QStylePainter>

TabStrip::TabStrip(QWidget* parent) : QTabBar(parent)
{
    setDrawBase(false);
    setExpanding(false);
}

void TabStrip::paintEvent(QPaintEvent*)
{
    int tabsHeight = 0;
    int tabsWidth = 0;
    for (int i = 0; i < count(); ++i) {
        tabsHeight = qMax(tabsHeight, tabRect(i).bottom() + 1);
        tabsWidth = qMax(tabsWidth, tabRect(i).right() + 1);
    }

    QStylePainter painter(this);
    QStyleOptionTabWidgetFrame panel;
    panel.initFrom(this);
    panel.shape = shape();
    panel.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    const int overlap = style()->pixelMetric(QStyle::PM_TabBarBaseOverlap, nullptr, this);
    panel.rect = rect().adjusted(0, tabsHeight - overlap, 0, 0);
    panel.tabBarSize = QSize(tabsWidth, tabsHeight);
    panel.tabBarRect = QRect(0, 0, tabsWidth, tabsHeight);
    painter.drawPrimitive(QStyle::PE_FrameTabWidget, panel);

    // Styles draw the selected tab reaching down into a bar as tall as its tabs; here the bar
    // is as tall as the panel, so the tabs are kept to their row. The selected one comes last,
    // over its neighbours.
    painter.setClipRect(QRect(0, 0, width(), tabsHeight));
    for (int i = 0; i < count(); ++i) {
        if (i == currentIndex())
            continue;
        QStyleOptionTab tab;
        initStyleOption(&tab, i);
        painter.drawControl(QStyle::CE_TabBarTab, tab);
    }
    if (currentIndex() >= 0) {
        QStyleOptionTab tab;
        initStyleOption(&tab, currentIndex());
        painter.drawControl(QStyle::CE_TabBarTab, tab);
    }
}
