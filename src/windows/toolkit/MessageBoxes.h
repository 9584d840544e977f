#pragma once

#include <QMessageBox>

// Shows a modal message box with one OK button where the person looks: centred on its owner
// when the owner shows, else on the screen under the pointer (never at a hidden window's place,
// which may be a corner under a panel). Returns when the box is closed.
void showMessageBox(QMessageBox::Icon icon, const QString& title, const QString& text,
                    QWidget* owner, const QString& details = QString());
