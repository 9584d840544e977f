#pragma once

#include <QByteArray>
#include <QList>

#include <chrono>

// Host names looked up through the system's resolver (getaddrinfo, so /etc/hosts, NSS modules and
// the local resolver as every program sees them) with a deadline of their own. getaddrinfo cannot
// be cancelled: a lookup that outlives its caller goes on in a detached thread, and a later ask
// for the same name waits for that one instead of starting another. A resolver that hangs thus
// holds one thread per name, and never more than kMaxRunning in all, however long it hangs.
namespace NameLookup
{

using Clock = std::chrono::steady_clock;

struct Answer {
    enum class Status {
        Found,
        Unknown,  // the resolver answered: no such name, or it could not say
        TimedOut, // no answer by the deadline
    };
    Status status = Status::TimedOut;
    // Numeric addresses in the resolver's order, IPv6 and IPv4 alike.
    QList<QByteArray> addresses;
};

// Lookups that may be running at once; past that a new name times out at once.
constexpr int kMaxRunning = 8;
// An answer that came after its callers gave up is kept for the next ask of that name, so a
// resolver slower than the deadline still lets every other check through; not for longer.
constexpr std::chrono::minutes kLateAnswerKept{10};

// The name's addresses, or why there are none. Never waits past the deadline. The name is
// looked up as given (case aside); a numeric address comes back as itself.
Answer find(const QByteArray& host, Clock::time_point deadline);

// Lookups whose getaddrinfo has not returned yet.
int running();

} // namespace NameLookup
