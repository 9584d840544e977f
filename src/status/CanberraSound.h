#pragma once

#include "status/NewMailSound.h"

struct ca_context;

// Plays the sound theme's "message-new-email" event through libcanberra.
class CanberraSound : public NewMailSound
{
public:
    CanberraSound();
    ~CanberraSound() override;
    CanberraSound(const CanberraSound&) = delete;
    CanberraSound& operator=(const CanberraSound&) = delete;

    void play() override;

private:
    ca_context* m_context = nullptr;
};
