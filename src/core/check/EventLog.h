#pragma once

#include <QString>

// The application event log: failed checks and refused accounts, when logging is on.
class EventLog
{
public:
    virtual ~EventLog() = default;
    virtual void write(const QString& entry) = 0;
};
