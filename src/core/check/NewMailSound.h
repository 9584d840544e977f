#pragma once

// The desktop's new-mail sound. Playing returns at once; a sound that cannot play is no error.
class NewMailSound
{
public:
    virtual ~NewMailSound() = default;
    virtual void play() = 0;
};
