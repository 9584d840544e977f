#include "desktop/sound/CanberraSound.h"

#include <canberra.h>

namespace
{

constexpr uint32_t kSoundId = 1;

ca_context* openContext()
{
    ca_context* context = nullptr;
    if (ca_context_create(&context) != CA_SUCCESS)
        return nullptr;
    ca_context_change_props(context, CA_PROP_APPLICATION_NAME, "Ostrel", CA_PROP_APPLICATION_ID,
                            "ostrel-notifier", nullptr);
    return context;
}

} // namespace

CanberraSound::CanberraSound() : m_worker([this] { run(); }) {}

CanberraSound::~CanberraSound()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_worker.join();
}

void CanberraSound::play()
{
    {
        std::lock_guard lock(m_mutex);
        ++m_requests;
    }
    m_wake.notify_one();
}

void CanberraSound::run()
{
    ca_context* context = nullptr;
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_requests > 0 || m_stopping; });
        if (m_requests == 0)
            break;
        m_requests = 0; // requests that piled up make one sound
        lock.unlock();
        if (!context)
            context = openContext();
        // Whatever this returns, the program goes on without a sound.
        if (context)
            ca_context_play(context, kSoundId, CA_PROP_EVENT_ID, "message-new-email",
                            CA_PROP_EVENT_DESCRIPTION, "New mail", nullptr);
        lock.lock();
    }
    // Never destroyed: libcanberra unloads its ALSA driver then, while a thread of the driver
    // may still be finishing a sound, and the process crashes. One context per run is cheap.
    (void)context;
}
