#pragma once

#include <QTabBar>

// A tab bar that also draws the panel its pages lie on, so that a bar stretched over the whole
// page area looks like a tabbed dialog of the desktop's style.
class TabStrip final : public QTabBar
{
    Q_OBJECT

public:
    explicit TabStrip(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
