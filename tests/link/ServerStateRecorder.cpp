/*
 * Collects the states a server publishes so that a test can wait for one or read back the
 * sequence. The publishing thread enters through the listener, runs the hook, appends the copy and
 * wakes the waiting test thread. One mutex guards the list, which only grows, so an index found
 * once stays valid.
 */
#include "tests/link/ServerStateRecorder.h"

#include <chrono>

namespace nolk::link::test
{

void ServerStateRecorder::attach(NolkProjectTransferServer& server, std::function<void(const State&)> beforeRecording)
{
    // The hook is read without the lock, so it is set before the listener that leads to it. The
    // listener holds a bare `this`: the recorder must outlive the publishing.
    hook = std::move(beforeRecording);
    server.stateListener = [this](State state) { record(std::move(state)); };
}

std::optional<ServerStateRecorder::State> ServerStateRecorder::waitFor(const std::function<bool(const State&)>& matches,
                                                                       std::size_t from, int guardMs)
{
    const auto index = waitForIndex(matches, from, guardMs);

    if (! index)
        return std::nullopt;

    const std::lock_guard<std::mutex> lock(mutex);
    return copies[*index].state;
}

std::optional<std::size_t> ServerStateRecorder::waitForIndex(const std::function<bool(const State&)>& matches, std::size_t from,
                                                             int guardMs)
{
    std::unique_lock<std::mutex> lock(mutex);
    std::optional<std::size_t> found;

    // Each wake scans again from `from`. `matches` runs with the mutex held, so it must not call
    // this recorder.
    changed.wait_for(lock, std::chrono::milliseconds(guardMs), [&] {
        for (auto i = from; i < copies.size(); ++i)
        {
            if (matches(copies[i].state))
            {
                found = i;
                return true;
            }
        }

        return false;
    });

    return found;
}

std::size_t ServerStateRecorder::count() const
{
    const std::lock_guard<std::mutex> lock(mutex);
    return copies.size();
}

std::vector<ServerStateRecorder::Published> ServerStateRecorder::published() const
{
    const std::lock_guard<std::mutex> lock(mutex);
    return copies;
}

std::vector<std::string> ServerStateRecorder::sequenceOf(std::string State::*field, std::size_t from) const
{
    const std::lock_guard<std::mutex> lock(mutex);
    std::vector<std::string> values;

    // Texts A, A, B, A give A, B, A.
    for (auto i = from; i < copies.size(); ++i)
        if (values.empty() || values.back() != copies[i].state.*field)
            values.push_back(copies[i].state.*field);

    return values;
}

void ServerStateRecorder::record(State state)
{
    // Outside the lock, so a hook that blocks does not keep readers out.
    if (hook)
        hook(state);

    {
        const std::lock_guard<std::mutex> lock(mutex);
        copies.push_back({ std::move(state), std::this_thread::get_id() });
    }

    changed.notify_all();
}

} // namespace nolk::link::test
