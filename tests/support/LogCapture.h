#pragma once

#include <QLoggingCategory>
#include <QString>
#include <QStringList>

#include <mutex>

// What the program's parts log while this lives, under logging rules as a person would set them
// in QT_LOGGING_RULES ("ostrel.*=true"), as "category: message" lines, in place of standard
// error. Messages may come from any thread. One at a time.
class LogCapture
{
public:
    explicit LogCapture(const QString& rules)
    {
        QLoggingCategory::setFilterRules(rules);
        m_previous = qInstallMessageHandler(&LogCapture::record);
    }
    ~LogCapture()
    {
        qInstallMessageHandler(m_previous);
        QLoggingCategory::setFilterRules(QString());
        const std::lock_guard lock(s_mutex);
        s_lines.clear();
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QStringList lines() const
    {
        const std::lock_guard lock(s_mutex);
        return s_lines;
    }
    // Whether a line logged so far starts with `start`.
    bool has(const QString& start) const
    {
        const std::lock_guard lock(s_mutex);
        for (const QString& line : s_lines) {
            if (line.startsWith(start))
                return true;
        }
        return false;
    }

private:
    static void record(QtMsgType, const QMessageLogContext& context, const QString& message)
    {
        const std::lock_guard lock(s_mutex);
        s_lines.append(QString::fromLatin1(context.category) + ": " + message);
    }

    QtMessageHandler m_previous = nullptr;
    static inline std::mutex s_mutex;
    static inline QStringList s_lines;
};
