#pragma once

// Whether the desktop asks programs not to interrupt the person now (a presentation, a call).
class DoNotDisturb
{
public:
    virtual ~DoNotDisturb() = default;
    virtual bool active() const = 0;
};
