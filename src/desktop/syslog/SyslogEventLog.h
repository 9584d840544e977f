#pragma once

#include "core/check/EventLog.h"

#include <QtGlobal>

// Writes entries to syslog(3) under the identifier "ostrel-notifier"; the journal takes them
// where systemd runs. Each line of a multi-line entry keeps its place in one message.
class SyslogEventLog final : public EventLog
{
public:
    SyslogEventLog();
    ~SyslogEventLog() override;
    Q_DISABLE_COPY_MOVE(SyslogEventLog)
    void write(const QString& entry) override;
};
