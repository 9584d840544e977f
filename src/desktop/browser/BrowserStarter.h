#pragma once

#include <QString>

// Starts the desktop's browser with one address. The launcher talks to the desktop only
// through this, so a fault can be put in its place.
class BrowserStarter
{
public:
    enum class Result { Started, NoBrowser, StartFailed };

    virtual ~BrowserStarter() = default;
    virtual Result start(const QString& url) = 0;
};
