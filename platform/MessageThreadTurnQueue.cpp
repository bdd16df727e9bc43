#include "platform/MessageThreadTurnQueue.h"

#include <juce_events/juce_events.h>

#include <cstdint>
#include <deque>
#include <mutex>

#include <sys/eventfd.h>
#include <unistd.h>

namespace nolk::platform
{

struct MessageThreadTurnQueue::State
{
    State() : readyDescriptor(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

    ~State()
    {
        if (readyDescriptor >= 0)
            ::close(readyDescriptor);
    }

    State(const State&) = delete;
    State& operator=(const State&) = delete;

    // The descriptor is readable exactly while a job waits and none is in the message queue.
    // Under the mutex.
    void updateReadiness()
    {
        const bool ready = ! closed && ! jobInMessageQueue && ! jobs.empty();
        if (ready == signalled)
            return;
        std::uint64_t count = 1;
        if (ready)
            [[maybe_unused]] const auto written = ::write(readyDescriptor, &count, sizeof count);
        else
            [[maybe_unused]] const auto read = ::read(readyDescriptor, &count, sizeof count);
        signalled = ready;
    }

    void turnEnded()
    {
        const std::lock_guard lock(mutex);
        jobInMessageQueue = false;
        updateReadiness();
    }

    mutable std::mutex mutex;
    std::deque<Job> jobs;
    bool jobInMessageQueue = false;
    bool signalled = false;
    bool closed = false;
    bool registered = false;
    const int readyDescriptor;
};

MessageThreadTurnQueue::MessageThreadTurnQueue() : state(std::make_shared<State>())
{
    if (state->readyDescriptor < 0 || juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        return;
    juce::LinuxEventLoop::registerFdCallback(state->readyDescriptor,
                                             [state = state](int) { handOverNextJob(state); });
    state->registered = true;
}

MessageThreadTurnQueue::~MessageThreadTurnQueue()
{
    if (state->registered)
        juce::LinuxEventLoop::unregisterFdCallback(state->readyDescriptor);

    std::deque<Job> left;
    {
        const std::lock_guard lock(state->mutex);
        state->closed = true;
        left.swap(state->jobs);
        state->updateReadiness();
    }
    for (auto& job : left)
        juce::MessageManager::callAsync(std::move(job));
}

bool MessageThreadTurnQueue::post(Job job)
{
    {
        const std::lock_guard lock(state->mutex);
        if (state->closed)
            return false;
        if (state->registered)
        {
            state->jobs.push_back(std::move(job));
            state->updateReadiness();
            return true;
        }
    }
    // No loop of this process polls the descriptor: the message queue is all there is.
    return juce::MessageManager::callAsync(std::move(job));
}

std::size_t MessageThreadTurnQueue::waitingJobs() const
{
    const std::lock_guard lock(state->mutex);
    return state->jobs.size();
}

// The loop found the descriptor readable: the next job goes into the message queue, where it runs
// as any message does (a modal loop inside it included), and the descriptor stays quiet until it
// has run.
void MessageThreadTurnQueue::handOverNextJob(const std::shared_ptr<State>& state)
{
    Job job;
    {
        const std::lock_guard lock(state->mutex);
        if (state->closed || state->jobInMessageQueue || state->jobs.empty())
        {
            state->updateReadiness();
            return;
        }
        job = std::move(state->jobs.front());
        state->jobs.pop_front();
        state->jobInMessageQueue = true;
        state->updateReadiness();
    }

    const std::function<void()> turn = [state, job = std::move(job)] {
        struct TurnEnd
        {
            ~TurnEnd() { ending.turnEnded(); }
            State& ending;
        } const end { *state };
        job();
    };
    // A loop that is quitting takes no message; this is the message thread, so the job runs here.
    if (! juce::MessageManager::callAsync(turn))
        turn();
}

} // namespace nolk::platform
