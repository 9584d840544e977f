#include "windows/shell/InputHold.h"

#include "core/check/BusyWait.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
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

} // namespace

InputHold::InputHold(std::function<bool(QWindow*)> passes, std::function<void()> quit)
    : m_passes(std::move(passes)), m_quit(std::move(quit))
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
    BusyWait::afterWait(
        [receiver = QPointer<QObject>(watched), copy = std::shared_ptr<QEvent>(event->clone())] {
            if (receiver)
                QCoreApplication::sendEvent(receiver, copy.get());
        });
    return true;
}
