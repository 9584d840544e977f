#pragma once

#include <QIcon>
#include <QString>
#include <QtGlobal>

// The record the tray layer is handed for every add, modify and delete: filled once when the
// icon control is created; afterwards only the icon and the tip change.
struct NotifyIconData {
    static constexpr int kTipFieldLength = 64;

    quint32 cbSize = 88;
    const void* hWnd = nullptr; // the control that takes the icon's mouse messages
    quint32 uID = 1;
    quint32 uFlags = 7;             // message, icon and tip
    quint32 uCallbackMessage = 512; // the mouse messages arrive as mouse moves
    QIcon hIcon;                    // null until an icon is set
    QString szTip = tipField(QString());

    // The tip as it is kept: the text, a NUL, then blanks up to 64 characters; a longer text is
    // cut to 63 characters so the field always ends its text with a NUL.
    static QString tipField(const QString& text);
    // The text of a tip field: everything before its NUL.
    static QString tipText(const QString& field);
};
