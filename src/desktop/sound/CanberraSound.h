#pragma once

#include "core/check/NewMailSound.h"

#include <QtGlobal>

#include <condition_variable>
#include <mutex>
#include <thread>

// Plays the sound theme's "message-new-email" event through libcanberra. Opening the sound
// device can take a second or more, so a worker thread of its own, started with the first
// sound, loads libcanberra and does all the talking to it; play() only hands it a request.
class CanberraSound final : public NewMailSound
{
public:
    CanberraSound();
    ~CanberraSound() override;
    Q_DISABLE_COPY_MOVE(CanberraSound)

    void play() override;

private:
    void run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    int m_requests = 0;
    bool m_stopping = false;
    std::thread m_worker; // guarded by m_mutex until it runs
};
