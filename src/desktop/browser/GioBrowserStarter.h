#pragma once

#include "desktop/browser/BrowserStarter.h"

#include <QObject>

// The desktop's web browser, found and started through GIO: the default handler of https
// addresses, then of http ones; the application for HTML documents only when neither is set.
class GioBrowserStarter final : public QObject, public BrowserStarter
{
    Q_OBJECT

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
