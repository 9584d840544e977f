/*
 * Polls the top-level widgets from a timer, which keeps firing inside a modal box's own event loop
 * and so can release the blocked caller.
 */
#include "support/MessageBoxAnswerer.h"

#include <QApplication>

MessageBoxAnswerer::MessageBoxAnswerer()
{
    m_poll.setInterval(20);
    QObject::connect(&m_poll, &QTimer::timeout, this, [this] {
        const auto boxes = QApplication::topLevelWidgets();
        for (QWidget* widget : boxes) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (!box || !box->isVisible())
                continue;
            // Recorded before accept() hides the box.
            seen.append({box->windowTitle(), box->text(), box->icon(), box->frameGeometry(),
                         box->parentWidget()});
            box->accept();
        }
    });
    m_poll.start();
}
