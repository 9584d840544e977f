#pragma once

#include <QObject>

#include <functional>

class BusyWait;
class QWindow;

// Holds the person's input while a check is in flight: clicks, keys, shortcuts and window
// closes meant for the program's windows are kept and handed on once the check's outcome is
// shown, in order with the tray's deferred choices (input to a window that a modal box blocks
// by then is dropped, as a busy program's disabled window would drop it). Windows that `passes`
// names (the tray icon and its menu) get their input at once, so that the menu opens and its Exit
// works during a hanging check. An order to quit (log-out) that arrives during the wait runs `quit`
// at once.
class InputHold final : public QObject
{
    Q_OBJECT

public:
    // What is held waits in `wait`, which hands it on after the check.
    InputHold(BusyWait& wait, std::function<bool(QWindow*)> passes, std::function<void()> quit);
    ~InputHold() override;

    void setHolding(bool holding);
    bool isHolding() const { return m_holding; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    BusyWait& m_wait;
    std::function<bool(QWindow*)> m_passes;
    std::function<void()> m_quit;
    bool m_holding = false;
};
