#include "windows/shell/InputHold.h"

#include "core/check/BusyWait.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QWheelEvent>
#include <QWindow>

#include <memory>

namespace
{

bool isInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::Close:
        return true;
    default:
        return false;
    }
}

// A window that a modal window (a box that an earlier replayed click opened) now blocks: the
// person's input could not reach it now, and sent past the box it would act behind its back.
// It is dropped, as input to a window that a modal box disabled always was.
bool blockedByModal(QObject* receiver)
{
    QWindow* modal = QGuiApplication::modalWindow();
    if (!modal || !receiver->isWindowType())
        return false;
    for (const QWindow* window = static_cast<QWindow*>(receiver); window;
         window = window->transientParent()) {
        if (window == modal)
            return false;
    }
    return true;
}

// What makes the event again when it is handed on. A pointer event shares its point with the
// device, which the next input from that device moves (a held release would land where the
// pointer went afterwards), so pointer events are kept as values and made just before they are
// sent.
std::function<std::unique_ptr<QEvent>()> keptEvent(const QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
        const auto* mouse = static_cast<const QMouseEvent*>(event);
        return [type = mouse->type(), position = mouse->position(), scene = mouse->scenePosition(),
                global = mouse->globalPosition(), button = mouse->button(),
                buttons = mouse->buttons(), modifiers = mouse->modifiers(),
                device = mouse->pointingDevice(), time = mouse->timestamp()] {
            auto made = std::make_unique<QMouseEvent>(type, position, scene, global, button,
                                                      buttons, modifiers, device);
            made->setTimestamp(time);
            return std::unique_ptr<QEvent>(std::move(made));
        };
    }
    case QEvent::Wheel: {
        const auto* wheel = static_cast<const QWheelEvent*>(event);
        return [position = wheel->position(), global = wheel->globalPosition(),
                pixels = wheel->pixelDelta(), angle = wheel->angleDelta(),
                buttons = wheel->buttons(), modifiers = wheel->modifiers(), phase = wheel->phase(),
                inverted = wheel->inverted(), source = wheel->source(),
                device = wheel->pointingDevice(), time = wheel->timestamp()] {
            auto made = std::make_unique<QWheelEvent>(position, global, pixels, angle, buttons,
                                                      modifiers, phase, inverted, source, device);
            made->setTimestamp(time);
            return std::unique_ptr<QEvent>(std::move(made));
        };
    }
    default:
        return [copy = std::shared_ptr<QEvent>(event->clone())] {
            return std::unique_ptr<QEvent>(copy->clone());
        };
    }
}

} // namespace

InputHold::InputHold(BusyWait& wait, std::function<bool(QWindow*)> passes,
                     std::function<void()> quit)
    : m_wait(wait), m_passes(std::move(passes)), m_quit(std::move(quit))
{
}

InputHold::~InputHold()
{
    setHolding(false);
}

void InputHold::setHolding(bool holding)
{
    if (holding == m_holding || !QCoreApplication::instance())
        return;
    m_holding = holding;
    if (holding)
        QCoreApplication::instance()->installEventFilter(this);
    else
        QCoreApplication::instance()->removeEventFilter(this);
}

bool InputHold::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_holding)
        return false;
    if (event->type() == QEvent::Quit && watched == QCoreApplication::instance()) {
        m_quit();
        return true;
    }
    // Keys that make shortcuts (a button's mnemonic, say) reach it as a Shortcut event.
    const bool held = event->type() == QEvent::Shortcut ||
                      (event->spontaneous() && watched->isWindowType() && isInput(event->type()) &&
                       !m_passes(static_cast<QWindow*>(watched)));
    if (!held)
        return false;
    m_wait.afterWait([receiver = QPointer<QObject>(watched), make = keptEvent(event)] {
        if (!receiver || blockedByModal(receiver))
            return;
        const std::unique_ptr<QEvent> made = make();
        QCoreApplication::sendEvent(receiver, made.get());
    });
    return true;
}
