#include "windows/toolkit/TextFit.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <QWidget>

#include <algorithm>

namespace TextFit
{

namespace
{

// The most room kept between a grown control and what it pushes away: the gap it was drawn
// with, up to a small margin; and from the edge of its container, whose frame line it must
// stay clear of.
constexpr int kMostGap = 8;
constexpr int kMostEdgeGap = 2;

QSize buttonNeeds(const QPushButton* button)
{
    // A push button's text needs its own width and the frame and padding around it; the
    // style's smallest button width is a matter of looks, not of fitting.
    QStyleOptionButton option;
    option.initFrom(button);
    const QStyle* style = button->style();
    const int frame = style->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, button) * 2;
    const int margin = style->pixelMetric(QStyle::PM_ButtonMargin, &option, button);
    const QSize text =
        button->fontMetrics().size(Qt::TextShowMnemonic | Qt::TextSingleLine, button->text());
    return QSize(text.width() + margin + frame, text.height() + frame);
}

QSize groupBoxNeeds(const QGroupBox* box)
{
    // Its title sits in its top edge, indented from both corners; the height is the contents'.
    const int indent = box->style()->pixelMetric(QStyle::PM_LayoutLeftMargin, nullptr, box);
    return QSize(box->fontMetrics().horizontalAdvance(box->title()) + 2 * indent + 4, 0);
}

bool overlapsHorizontally(const QRect& a, const QRect& b)
{
    return a.left() <= b.right() && b.left() <= a.right();
}

bool overlapsVertically(const QRect& a, const QRect& b)
{
    return a.top() <= b.bottom() && b.top() <= a.bottom();
}

// The controls a chain of moves has moved so far: each moves once per chain, so a control
// that grew over where another stood never seems to be drawn around it.
using MoveChain = QList<const QWidget*>;
void makeRoom(QWidget* moved, const QRect& before, MoveChain chain = {});

void growContainer(QWidget* container, const QSize& needed)
{
    const QSize size = container->size().expandedTo(needed);
    if (size == container->size())
        return;
    // A container of a fixed size (a window, or the client area a main window is laid out
    // around) keeps a fixed size, only larger.
    const bool fixed = container->minimumSize() == container->maximumSize();
    const QRect before = container->geometry();
    if (fixed)
        container->setFixedSize(size);
    else
        container->resize(size);
    if (!container->isWindow())
        makeRoom(container, before);
}

// `moved` went from `before` to where it is now: the controls in its way move on, a control
// that held it grows with it, and its container grows to hold it.
void makeRoom(QWidget* moved, const QRect& before, MoveChain chain)
{
    QWidget* container = moved->parentWidget();
    // A hidden control is moved along with the others but pushes nothing until it shows.
    if (!container || moved->isWindow() || moved->isHidden())
        return;
    chain.append(moved);
    const QRect now = moved->geometry();
    const QRect swept = before.united(now);
    const QList<QWidget*> siblings = container->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* sibling : siblings) {
        if (chain.contains(sibling) || sibling->isWindow())
            continue;
        const QRect rect = sibling->geometry();
        if (rect != before && rect.contains(before)) {
            // Drawn around it (a tab strip around its page): keeps its margins.
            QRect grown = rect;
            grown.setRight(std::max(rect.right(), now.right() + (rect.right() - before.right())));
            grown.setBottom(
                std::max(rect.bottom(), now.bottom() + (rect.bottom() - before.bottom())));
            if (grown != rect) {
                sibling->setGeometry(grown);
                makeRoom(sibling, rect, chain);
            }
        } else if (rect.left() > before.right() && overlapsVertically(rect, swept)) {
            const int gap = std::min(rect.left() - before.right(), kMostGap);
            const int shift = now.right() + gap - rect.left();
            if (shift > 0) {
                sibling->move(rect.topLeft() + QPoint(shift, 0));
                makeRoom(sibling, rect, chain);
            }
        } else if (rect.top() > before.bottom() && overlapsHorizontally(rect, swept)) {
            const int gap = std::min(rect.top() - before.bottom(), kMostGap);
            const int shift = now.bottom() + gap - rect.top();
            if (shift > 0) {
                sibling->move(rect.topLeft() + QPoint(0, shift));
                makeRoom(sibling, rect, chain);
            }
        }
    }
    // Inside a frame a grown control may come close to the edge; a window's edge keeps the
    // margin the design gave it, as far as a usual gap.
    const auto* mainWindow = qobject_cast<const QMainWindow*>(container->parentWidget());
    const bool windowEdge =
        container->isWindow() || (mainWindow && mainWindow->centralWidget() == container);
    const int edgeGap = windowEdge ? kMostGap : kMostEdgeGap;
    const int rightGap = std::clamp(container->width() - 1 - before.right(), 0, edgeGap);
    const int bottomGap = std::clamp(container->height() - 1 - before.bottom(), 0, edgeGap);
    growContainer(container, QSize(now.right() + 1 + rightGap, now.bottom() + 1 + bottomGap));
}

} // namespace

QSize neededSize(const QWidget* control)
{
    if (const auto* label = qobject_cast<const QLabel*>(control)) {
        if (label->text().isEmpty())
            return QSize();
        if (label->wordWrap())
            return QSize(label->width(), label->heightForWidth(label->width()));
        return label->sizeHint();
    }
    if (const auto* button = qobject_cast<const QPushButton*>(control))
        return button->text().isEmpty() ? QSize() : buttonNeeds(button);
    if (qobject_cast<const QCheckBox*>(control) || qobject_cast<const QRadioButton*>(control)) {
        const auto* box = static_cast<const QAbstractButton*>(control);
        return box->text().isEmpty() ? QSize() : box->sizeHint();
    }
    if (const auto* box = qobject_cast<const QGroupBox*>(control))
        return box->title().isEmpty() ? QSize() : groupBoxNeeds(box);
    if (const auto* edit = qobject_cast<const QLineEdit*>(control)) {
        // Typed text scrolls sideways; the box needs only the height of a line.
        return QSize(0, edit->sizeHint().height());
    }
    return QSize();
}

bool fits(const QWidget* control)
{
    const QSize needed = neededSize(control);
    return needed.width() <= control->width() && needed.height() <= control->height();
}

void growToFit(QWidget* control, Keep keep)
{
    const QRect before = control->geometry();
    if (fits(control)) {
        // Moved while it was hidden, it may still need room where it now stands.
        makeRoom(control, before);
        return;
    }
    const QSize size = control->size().expandedTo(neededSize(control));
    QRect grown(before.topLeft(), size);
    if (keep == Keep::Right) {
        grown.moveRight(before.right());
        // No room to its left inside its container: it grows to the right after all.
        const int leftmost = std::min(before.left(), kMostGap);
        if (grown.left() < leftmost)
            grown.moveLeft(leftmost);
    }
    control->setGeometry(grown);
    makeRoom(control, before);
}

void growTo(QWidget* container, const QSize& size)
{
    growContainer(container, size);
}

void growAllToFit(QWidget* window)
{
    for (QWidget* control : window->findChildren<QWidget*>()) {
        if (control->isVisibleTo(window) && !control->isWindow())
            growToFit(control);
    }
}

} // namespace TextFit
