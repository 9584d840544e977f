#pragma once

#include "desktop/browser/BrowserStarter.h"

#include <QObject>

// The desktop's default application for HTML documents, found and started through GIO. It is
// the program registered for HTML files, not the handler of web addresses.
class GioBrowserStarter : public QObject, public BrowserStarter
{
public:
    // Watches the program's input from now on: the time of the user's last click or key press
    // goes with each start, so the browser may come to the front.
    GioBrowserStarter();
    ~GioBrowserStarter() override;

    Result start(const QString& url) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QByteArray startupId();

    quint64 m_lastInputTime = 0;
    int m_launches = 0;
};
