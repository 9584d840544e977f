#pragma once

#include <QDBusVariant>
#include <QObject>

#include <condition_variable>
#include <memory>
#include <mutex>

struct PromptOutcome {
    std::mutex mutex;
    std::condition_variable done;
    bool completed = false;
    bool dismissed = false;
    QDBusVariant result;
};

// Receives a Secret Service prompt's Completed signal for SecretServiceStore. It lives on a
// thread of its own with an event loop, as the thread that asked blocks meanwhile without
// running its events.
class PromptWatcher : public QObject
{
    Q_OBJECT

public:
    explicit PromptWatcher(std::shared_ptr<PromptOutcome> outcome) : m_outcome(std::move(outcome))
    {
    }

public Q_SLOTS:
    void completed(bool dismissed, const QDBusVariant& result)
    {
        std::lock_guard lock(m_outcome->mutex);
        m_outcome->completed = true;
        m_outcome->dismissed = dismissed;
        m_outcome->result = result;
        m_outcome->done.notify_all();
    }

private:
    std::shared_ptr<PromptOutcome> m_outcome;
};
