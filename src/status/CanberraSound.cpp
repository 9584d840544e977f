#include "status/CanberraSound.h"

#include <canberra.h>

CanberraSound::CanberraSound() = default;

CanberraSound::~CanberraSound()
{
    if (m_context)
        ca_context_destroy(m_context);
}

void CanberraSound::play()
{
    // Created on first use: most runs never announce mail.
    if (!m_context) {
        if (ca_context_create(&m_context) != CA_SUCCESS) {
            m_context = nullptr;
            return;
        }
        ca_context_change_props(m_context, CA_PROP_APPLICATION_NAME, "Ostrel",
                                CA_PROP_APPLICATION_ID, "ostrel-notifier", nullptr);
    }
    // Asynchronous; whatever it returns, the check goes on without a sound.
    ca_context_play(m_context, 0, CA_PROP_EVENT_ID, "message-new-email", CA_PROP_EVENT_DESCRIPTION,
                    "New mail", nullptr);
}
