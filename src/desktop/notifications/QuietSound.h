#pragma once

#include "core/check/NewMailSound.h"
#include "desktop/notifications/DoNotDisturb.h"

#include <QtGlobal>

// The new-mail sound, kept silent while the desktop does not want to be disturbed.
class QuietSound final : public NewMailSound
{
public:
    QuietSound(NewMailSound& sound, const DoNotDisturb& quiet) : m_sound(sound), m_quiet(quiet) {}
    Q_DISABLE_COPY_MOVE(QuietSound)

    void play() override
    {
        if (!m_quiet.active())
            m_sound.play();
    }

private:
    NewMailSound& m_sound;
    const DoNotDisturb& m_quiet;
};
