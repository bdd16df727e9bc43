/*
 * Keeps the process's list of JACK client owners and its counts of server losses and activations.
 * An open first has the listed owners release clients of a dead server, and reaches the library
 * only when none is left. A mutex guards the list; the counts are atomics, so a notice thread can
 * record a loss without waiting for it.
 */
#include "audio/devices/JackClientsOfProcess.h"

#include "audio/devices/JackLibraryThreads.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <vector>

namespace nolk::audio
{

namespace
{
std::mutex ownersLock;
std::vector<JackClientsOfProcess::Owner*>& owners()
{
    static std::vector<JackClientsOfProcess::Owner*> list;
    return list;
}

std::atomic<int> losses { 0 };
// The losses a running server was seen after: never more than `losses`, never going back.
std::atomic<int> endedLosses { 0 };
std::atomic<bool> quiet { false };
std::atomic<int> activationCount { 0 };

void printUnlessQuiet(const char* message)
{
    if (!quiet.load())
        std::fprintf(stderr, "%s\n", message);
}
} // namespace

void JackClientsOfProcess::add(Owner& owner)
{
    const std::lock_guard<std::mutex> guard(ownersLock);
    owners().push_back(&owner);
}

void JackClientsOfProcess::remove(Owner& owner)
{
    const std::lock_guard<std::mutex> guard(ownersLock);
    auto& list = owners();
    list.erase(std::remove(list.begin(), list.end(), &owner), list.end());
}

bool JackClientsOfProcess::closeAllOfGoneServer()
{
    // Held while the owners are called, so releaseClientIfServerGone() must not call add() or
    // remove(): the mutex is not recursive.
    const std::lock_guard<std::mutex> guard(ownersLock);
    bool allReleased = true;
    // The call stands left of `&&`, so an owner is still asked after an earlier one answered
    // false.
    for (auto* owner : owners())
        allReleased = owner->releaseClientIfServerGone() && allReleased;
    return allReleased;
}

JackClientsOfProcess::Opened JackClientsOfProcess::open(const char* name, bool quietly)
{
    if (platform::jackClientLibrary() == nullptr)
        return {};
    // Set once, after the library is known to be loaded and before the first client opens.
    static const bool errorsRouted = [] {
        jackLibrary().set_error_function(printUnlessQuiet);
        return true;
    }();
    (void) errorsRouted;

    if (!closeAllOfGoneServer())
        return {};
    // Only the open itself is quiet; later errors are printed again.
    quiet.store(quietly);
    jack_status_t status {};
    Opened opened;
    opened.client = JackLibraryThreads::openClient(name, JackNoStartServer, &status, opened.noticeThread);
    quiet.store(false);
    return opened;
}

void JackClientsOfProcess::noteServerLost() noexcept
{
    losses.fetch_add(1);
}

int JackClientsOfProcess::serverLosses() noexcept
{
    return losses.load();
}

void JackClientsOfProcess::noteServerBack(int lossesSeenBefore) noexcept
{
    // Raises the count, never lowers it: a failed exchange reloads `ended`, and the loop stops
    // once another thread stored as much. With 2 losses and 1 seen before, it becomes 1, and
    // serverLost() stays true.
    auto ended = endedLosses.load();
    while (ended < lossesSeenBefore && !endedLosses.compare_exchange_weak(ended, lossesSeenBefore))
    {
    }
}

bool JackClientsOfProcess::serverLost() noexcept
{
    return endedLosses.load() != losses.load();
}

void JackClientsOfProcess::noteActivation() noexcept
{
    activationCount.fetch_add(1);
}

int JackClientsOfProcess::activations() noexcept
{
    return activationCount.load();
}

} // namespace nolk::audio
