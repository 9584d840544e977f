#pragma once

#include <QDateTime>
#include <QString>

// The state that the windows and the mail check share while the program runs. One instance
// lives for the whole process; every part reads and assigns its fields directly.
struct GlobalVar {
    QString sServerName;
    QString sUserName;
    QString sPassword;
    bool bPlaySound = false;
    bool bShowPopup = false;
    QString iMinCheckTime; // whole minutes, as text: the server may push any text
    QString bLogErrors;    // a flag, as text, for the same reason
    QDateTime dLastMailDate = zeroDate();
    QString sMailMessage;

    // The origin of the date scale: 30 December 1899, midnight.
    static QDateTime zeroDate();
};
