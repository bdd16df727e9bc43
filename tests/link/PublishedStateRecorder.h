#pragma once

#include "link/NolkProjectTransferClientState.h"
#include "link/NolkProjectTransferServerState.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace nolk::link::test
{

// Generous: only a failing test ever waits this long.
inline constexpr int serverGuardMs = 30'000;

// Every state copy an import server or a transfer client published, in the order its
// listener was called, with the publishing thread.
template <typename StateRecord>
class PublishedStateRecorder
{
public:
    using State = StateRecord;

    struct Published
    {
        State state;
        std::thread::id thread;
    };

    // Becomes the owner's listener. `beforeRecording`, when set, runs first on the
    // publishing thread (to hold it, or to call back into the owner).
    template <typename Owner>
    void attach(Owner& owner, std::function<void(const State&)> beforeRecording = {})
    {
        hook = std::move(beforeRecording);
        owner.stateListener = [this](State state) { record(std::move(state)); };
    }

    // The first copy from index `from` on for which `matches` holds, waiting for it; or its
    // index.
    std::optional<State> waitFor(const std::function<bool(const State&)>& matches, std::size_t from = 0, int guardMs = serverGuardMs)
    {
        const auto index = waitForIndex(matches, from, guardMs);

        if (! index)
            return std::nullopt;

        const std::lock_guard<std::mutex> lock(mutex);
        return copies[*index].state;
    }

    std::optional<std::size_t> waitForIndex(const std::function<bool(const State&)>& matches, std::size_t from = 0,
                                            int guardMs = serverGuardMs)
    {
        std::unique_lock<std::mutex> lock(mutex);
        std::optional<std::size_t> found;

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

    std::size_t count() const
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return copies.size();
    }

    std::vector<Published> published() const
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return copies;
    }

    // The values a text of the state took, without repeats of the one before.
    std::vector<std::string> sequenceOf(std::string State::*field, std::size_t from = 0) const
    {
        const std::lock_guard<std::mutex> lock(mutex);
        std::vector<std::string> values;

        for (auto i = from; i < copies.size(); ++i)
            if (values.empty() || values.back() != copies[i].state.*field)
                values.push_back(copies[i].state.*field);

        return values;
    }

private:
    void record(State state)
    {
        if (hook)
            hook(state);

        {
            const std::lock_guard<std::mutex> lock(mutex);
            copies.push_back({ std::move(state), std::this_thread::get_id() });
        }

        changed.notify_all();
    }

    std::function<void(const State&)> hook;
    mutable std::mutex mutex;
    std::condition_variable changed;
    std::vector<Published> copies;
};

using ServerStateRecorder = PublishedStateRecorder<NolkProjectTransferServerState>;
using ClientStateRecorder = PublishedStateRecorder<NolkProjectTransferClientState>;

} // namespace nolk::link::test
