#include "audio/devices/JackLibraryThreads.h"

#include "platform/JackClientLibrary.h"

#include <jack/thread.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <pthread.h>
#include <thread>

namespace nolk::audio
{

namespace
{
enum State : int
{
    free,
    running,
    // Running, and an owner asks whether it ended.
    runningWatched,
    endedWatched
};

// Fixed slots, so that a thread of the library (the server's real-time one among them) neither
// allocates nor frees to be counted. A client has two threads; more than this many at once only
// go uncounted.
struct Slot
{
    std::atomic<int> state { free };
    std::atomic<bool> started { false };
    void* (*routine)(void*) = nullptr;
    void* argument = nullptr;
};

// The library gives a thread it starts one second to run, and on a starved machine then frees
// what the thread was started with while it still runs; the creator returns only once the thread
// runs, so that second is its own. The limit only keeps a stuck start from holding the caller.
constexpr auto startLimit = std::chrono::seconds(30);
std::array<Slot, 64> slots;

// Set on the thread inside openClient: the threads the library starts there are watched, and the
// last one is the client's.
thread_local int* lastStartedDuringOpen = nullptr;

// Lives on the library thread's stack: its destructor runs when the routine returns, exits
// (pthread_exit unwinds) or is cancelled (which unwinds too).
struct EndMark
{
    int index;
    ~EndMark()
    {
        auto& state = slots[static_cast<size_t>(index)].state;
        int seen = state.load();
        for (;;)
        {
            const int next = seen == runningWatched ? endedWatched : free;
            if (state.compare_exchange_weak(seen, next))
                return;
        }
    }
};

void* runCounted(void* slotIndex)
{
    const auto index = static_cast<int>(reinterpret_cast<std::intptr_t>(slotIndex));
    auto& slot = slots[static_cast<size_t>(index)];
    auto* routine = slot.routine;
    auto* argument = slot.argument;
    const EndMark mark { index };
    slot.started.store(true);
    return routine(argument);
}

int claimSlot()
{
    for (int index = 0; index < static_cast<int>(slots.size()); ++index)
    {
        int expected = free;
        if (slots[static_cast<size_t>(index)].state.compare_exchange_strong(expected, running))
            return index;
    }
    return JackLibraryThreads::none;
}

int createCounted(pthread_t* thread, const pthread_attr_t* attributes, void* (*routine)(void*), void* argument)
{
    const int index = claimSlot();
    if (index == JackLibraryThreads::none)
        return pthread_create(thread, attributes, routine, argument);
    auto& slot = slots[static_cast<size_t>(index)];
    slot.routine = routine;
    slot.argument = argument;
    slot.started.store(false);
    if (lastStartedDuringOpen != nullptr)
        slot.state.store(runningWatched);
    const int result = pthread_create(thread, attributes, runCounted,
                                      reinterpret_cast<void*>(static_cast<std::intptr_t>(index)));
    if (result != 0)
    {
        slot.state.store(free);
        return result;
    }
    const auto deadline = std::chrono::steady_clock::now() + startLimit;
    while (!slot.started.load() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    if (lastStartedDuringOpen != nullptr)
    {
        JackLibraryThreads::forget(*lastStartedDuringOpen);
        *lastStartedDuringOpen = index;
    }
    return result;
}
} // namespace

jack_client_t* JackLibraryThreads::openClient(const char* name, jack_options_t options, jack_status_t* status,
                                              int& noticeThread)
{
    noticeThread = none;
    const auto* library = platform::jackClientLibrary();
    if (library == nullptr)
    {
        if (status != nullptr)
            *status = JackFailure;
        return nullptr;
    }
    // The library keeps one creator for the whole process: set again before each open, so that
    // whatever else set another meanwhile, a client opened here has its threads counted.
    library->set_thread_creator(createCounted);

    lastStartedDuringOpen = &noticeThread;
    auto* client = library->client_open(name, options, status);
    lastStartedDuringOpen = nullptr;
    if (client == nullptr)
    {
        forget(noticeThread);
        noticeThread = none;
    }
    return client;
}

bool JackLibraryThreads::hasEnded(int thread) noexcept
{
    return thread == none || slots[static_cast<size_t>(thread)].state.load() == endedWatched;
}

void JackLibraryThreads::forget(int thread) noexcept
{
    if (thread == none)
        return;
    auto& state = slots[static_cast<size_t>(thread)].state;
    int seen = state.load();
    while (seen == runningWatched || seen == endedWatched)
        if (state.compare_exchange_weak(seen, seen == runningWatched ? running : free))
            return;
}

} // namespace nolk::audio
