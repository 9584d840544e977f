#pragma once

#include "core/check/EventLog.h"

// Writes entries to syslog(3) under the identifier "ostrel-notifier"; the journal takes them
// where systemd runs. Each line of a multi-line entry keeps its place in one message.
class SyslogEventLog : public EventLog
{
public:
    SyslogEventLog();
    ~SyslogEventLog() override;
    void write(const QString& entry) override;
};
