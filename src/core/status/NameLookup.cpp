#include "core/status/NameLookup.h"

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

namespace NameLookup
{
namespace
{

struct Lookup {
    bool done = false;
    Answer answer;
    Clock::time_point finishedAt;
    int waiting = 0; // callers still waiting for this answer
};

struct Lookups {
    std::mutex mutex;
    std::condition_variable finished;
    // Running, or finished after every caller gave up (a late answer for the next ask).
    std::map<QByteArray, std::shared_ptr<Lookup>> byName;
    int running = 0;
};

// Never destroyed: a lookup stuck in the resolver may return while the program exits.
Lookups& lookups()
{
    static auto* all = new Lookups;
    return *all;
}

Answer resolve(const QByteArray& host)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    Answer answer;
    answer.status = Answer::Status::Unknown;
    if (::getaddrinfo(host.constData(), nullptr, &hints, &list) != 0)
        return answer;
    for (const addrinfo* entry = list; entry; entry = entry->ai_next) {
        char text[INET6_ADDRSTRLEN] = {};
        const void* address = nullptr;
        if (entry->ai_family == AF_INET)
            address = &reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr;
        else if (entry->ai_family == AF_INET6)
            address = &reinterpret_cast<const sockaddr_in6*>(entry->ai_addr)->sin6_addr;
        if (address && ::inet_ntop(entry->ai_family, address, text, sizeof text) &&
            !answer.addresses.contains(text))
            answer.addresses.append(text);
    }
    ::freeaddrinfo(list);
    if (!answer.addresses.isEmpty())
        answer.status = Answer::Status::Found;
    return answer;
}

void finish(const QByteArray& name, const std::shared_ptr<Lookup>& lookup, Answer answer)
{
    Lookups& all = lookups();
    const std::lock_guard<std::mutex> hold(all.mutex);
    lookup->done = true;
    lookup->answer = std::move(answer);
    lookup->finishedAt = Clock::now();
    --all.running;
    // Those waiting take the answer; with nobody left it stays for the next ask.
    if (lookup->waiting > 0) {
        const auto entry = all.byName.find(name);
        if (entry != all.byName.end() && entry->second == lookup)
            all.byName.erase(entry);
    }
    all.finished.notify_all();
}

} // namespace

Answer find(const QByteArray& host, Clock::time_point deadline)
{
    const QByteArray name = host.toLower();
    Lookups& all = lookups();
    std::unique_lock<std::mutex> hold(all.mutex);
    std::shared_ptr<Lookup> lookup;
    const auto known = all.byName.find(name);
    if (known != all.byName.end()) {
        if (!known->second->done) {
            lookup = known->second; // still in the resolver: wait for that one
        } else {
            const std::shared_ptr<Lookup> late = known->second;
            all.byName.erase(known);
            if (Clock::now() - late->finishedAt <= kLateAnswerKept)
                return late->answer;
        }
    }
    if (!lookup) {
        if (all.running >= kMaxRunning)
            return {};
        lookup = std::make_shared<Lookup>();
        try {
            std::thread([name, lookup] { finish(name, lookup, resolve(name)); }).detach();
        } catch (const std::system_error&) {
            return {}; // no thread to be had: as good as no answer
        }
        all.byName[name] = lookup;
        ++all.running;
    }
    ++lookup->waiting;
    const bool done = all.finished.wait_until(hold, deadline, [&lookup] { return lookup->done; });
    --lookup->waiting;
    return done ? lookup->answer : Answer{};
}

int running()
{
    Lookups& all = lookups();
    const std::lock_guard<std::mutex> hold(all.mutex);
    return all.running;
}

} // namespace NameLookup
