#pragma once

#include <functional>

// Keeps one copy of the program per desktop session and settings file. The first copy to
// claim holds the place until it ends; a later one hands its start over to it.
class InstanceGuard
{
public:
    enum class Claim {
        // This copy holds the place: it runs, and `activate` is called whenever a later start
        // asks it to come forward.
        Held,
        // A copy runs already and was asked to come forward: this one has nothing left to do.
        HandedOver,
        // A copy runs already but cannot be asked (no session bus): this one just ends.
        AlreadyRunning,
        // Something holds the place but does not answer as a copy of this program (another
        // process of the user's, or a copy that hangs): this one runs all the same.
        NoAnswer,
    };

    virtual ~InstanceGuard() = default;
    virtual Claim claim(std::function<void()> activate) = 0;
};
