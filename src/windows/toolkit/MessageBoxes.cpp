#include "windows/toolkit/MessageBoxes.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace
{

// Keeps a box centred on a place while it takes its size: a message box sizes itself as it
// shows, after the toolkit has placed it by its earlier size, and before it is mapped.
class CentreWhileSizing final : public QObject
{
    // No Q_OBJECT: nothing finds it by class, and moc output included here trips clang-tidy.
public:
    explicit CentreWhileSizing(const QRect& place, const QRect& area) : m_place(place), m_area(area)
    {
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Resize && event->type() != QEvent::Show)
            return false;
        auto* box = static_cast<QWidget*>(watched);
        QRect frame(QPoint(), box->frameGeometry().size());
        frame.moveCenter(m_place.center());
        // Whole on the screen's work area, never under a panel.
        frame.moveLeft(
            std::max(m_area.left(), std::min(frame.left(), m_area.right() - frame.width() + 1)));
        frame.moveTop(
            std::max(m_area.top(), std::min(frame.top(), m_area.bottom() - frame.height() + 1)));
        box->move(frame.topLeft());
        return false;
    }

private:
    QRect m_place;
    QRect m_area;
};

} // namespace

void showMessageBox(QMessageBox::Icon icon, const QString& title, const QString& text,
                    QWidget* owner, const QString& details)
{
    // Centred on the owner's window when it shows; else on the screen the pointer is on,
    // where the person works (a hidden window's place may be a corner under a panel).
    QWidget* window = owner ? owner->window() : nullptr;
    const bool showing = window && window->isVisible() && !window->isMinimized();
    QScreen* screen = showing ? window->screen() : QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect area = screen->availableGeometry();
    QMessageBox box(icon, title, text, QMessageBox::Ok, showing ? owner : nullptr);
    if (!details.isEmpty())
        box.setInformativeText(details);
    CentreWhileSizing centre(showing ? window->frameGeometry() : area, area);
    box.installEventFilter(&centre);
    box.exec();
}
