#include "desktop/sound/CanberraSound.h"

#include "desktop/Logging.h"

#include <QByteArray>
#include <QCoreApplication>

#include <canberra.h>

#include <dlfcn.h>

namespace
{

constexpr uint32_t kSoundId = 1;
constexpr const char* kEventId = "message-new-email";

// libcanberra, with its sound drivers and decoders, is loaded when the first sound plays, not
// at start: most runs of the program never play one before the icon shows, many never at all.
struct Canberra {
    decltype(&ca_context_create) create = nullptr;
    decltype(&ca_context_change_props) changeProps = nullptr;
    decltype(&ca_context_play) play = nullptr;
    decltype(&ca_strerror) strerror = nullptr;

    bool load()
    {
        // Never closed, like the context: see run().
        void* library = dlopen("libcanberra.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            qCDebug(lcSound).noquote() << "libcanberra not loaded:" << dlerror();
            return false;
        }
        create = reinterpret_cast<decltype(create)>(dlsym(library, "ca_context_create"));
        changeProps =
            reinterpret_cast<decltype(changeProps)>(dlsym(library, "ca_context_change_props"));
        play = reinterpret_cast<decltype(play)>(dlsym(library, "ca_context_play"));
        strerror = reinterpret_cast<decltype(strerror)>(dlsym(library, "ca_strerror"));
        return create && changeProps && play && strerror;
    }
};

ca_context* openContext(const Canberra& canberra)
{
    ca_context* context = nullptr;
    if (const int error = canberra.create(&context); error != CA_SUCCESS) {
        qCDebug(lcSound).noquote() << "no libcanberra context:" << canberra.strerror(error);
        return nullptr;
    }
    canberra.changeProps(context, CA_PROP_APPLICATION_NAME, "Ostrel", CA_PROP_APPLICATION_ID,
                         "ostrel-notifier", nullptr);
    return context;
}

} // namespace

CanberraSound::CanberraSound() = default;

CanberraSound::~CanberraSound()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    if (m_worker.joinable())
        m_worker.join();
}

void CanberraSound::play()
{
    {
        std::lock_guard lock(m_mutex);
        ++m_requests;
        // The worker starts with the first sound: a program that plays none never has one.
        if (!m_worker.joinable())
            m_worker = std::thread([this] { run(); });
    }
    m_wake.notify_one();
}

void CanberraSound::run()
{
    Canberra canberra;
    bool loaded = false, tried = false;
    ca_context* context = nullptr;
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_requests > 0 || m_stopping; });
        if (m_requests == 0)
            break;
        m_requests = 0; // requests that piled up make one sound
        lock.unlock();
        if (!tried) {
            tried = true;
            loaded = canberra.load();
        }
        if (loaded && !context)
            context = openContext(canberra);
        // Whatever this returns, the program goes on without a sound.
        if (context) {
            // What sound settings and accessibility tools show for the event.
            const QByteArray description =
                QCoreApplication::translate("CanberraSound", "New mail").toUtf8();
            const int error =
                canberra.play(context, kSoundId, CA_PROP_EVENT_ID, kEventId,
                              CA_PROP_EVENT_DESCRIPTION, description.constData(), nullptr);
            qCDebug(lcSound).nospace()
                << "event " << kEventId << ": "
                << (error == CA_SUCCESS ? "played" : canberra.strerror(error));
        }
        lock.lock();
    }
    // Never destroyed: libcanberra unloads its ALSA driver then, while a thread of the driver
    // may still be finishing a sound, and the process crashes. One context per run is cheap.
    (void)context;
}
