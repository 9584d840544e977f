#pragma once

#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QRect>
#include <QTimer>

// Answers every modal message box that opens while it lives, as a person pressing OK would,
// and keeps what each one said. Use it around code that may show a message box.
class MessageBoxAnswerer : public QObject
{
public:
    struct Seen {
        QString title;
        QString text;
        QMessageBox::Icon icon;
        QRect frame;     // where it showed, frame included
        QWidget* parent; // its owner window, or null
    };

    MessageBoxAnswerer();
    QList<Seen> seen;

private:
    QTimer m_poll;
};
