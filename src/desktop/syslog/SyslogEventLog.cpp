#include "desktop/syslog/SyslogEventLog.h"

#include <syslog.h>

SyslogEventLog::SyslogEventLog()
{
    openlog("ostrel-notifier", LOG_PID, LOG_USER);
}

SyslogEventLog::~SyslogEventLog()
{
    closelog();
}

void SyslogEventLog::write(const QString& entry)
{
    // No entry type is chosen by the program: the log's default, informational, applies.
    syslog(LOG_INFO, "%s", entry.toUtf8().constData());
}
