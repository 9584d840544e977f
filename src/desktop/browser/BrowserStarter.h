#pragma once

#include <QString>

#include <utility>

// Starts the desktop's browser with one address. The launcher talks to the desktop only
// through this, so a fault can be put in its place.
class BrowserStarter
{
public:
    enum class Result { Started, NoBrowser, StartFailed };

    virtual ~BrowserStarter() = default;
    virtual Result start(const QString& url) = 0;

    // The token the desktop handed with the click that leads to the next start (a
    // notification's), so the browser may come to the front; the next start alone uses it.
    void setActivationToken(QString token) { m_activationToken = std::move(token); }

protected:
    QString takeActivationToken() { return std::exchange(m_activationToken, {}); }

private:
    QString m_activationToken;
};
