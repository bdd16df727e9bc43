#pragma once

#include "link/NolkProjectTransferServer.h"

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

// Every state copy an import server published, in the order its listener was called, with
// the publishing thread.
class ServerStateRecorder
{
public:
    using State = NolkProjectTransferServerState;

    struct Published
    {
        State state;
        std::thread::id thread;
    };

    // Becomes the server's listener. `beforeRecording`, when set, runs first on the
    // publishing thread (to hold it, or to call back into the server).
    void attach(NolkProjectTransferServer& server, std::function<void(const State&)> beforeRecording = {});

    // The first copy from index `from` on for which `matches` holds, waiting for it; or its
    // index.
    std::optional<State> waitFor(const std::function<bool(const State&)>& matches, std::size_t from = 0, int guardMs = serverGuardMs);
    std::optional<std::size_t> waitForIndex(const std::function<bool(const State&)>& matches, std::size_t from = 0,
                                            int guardMs = serverGuardMs);

    std::size_t count() const;
    std::vector<Published> published() const;

    // The values a text of the state took, without repeats of the one before.
    std::vector<std::string> sequenceOf(std::string State::*field, std::size_t from = 0) const;

private:
    void record(State state);

    std::function<void(const State&)> hook;
    mutable std::mutex mutex;
    std::condition_variable changed;
    std::vector<Published> copies;
};

} // namespace nolk::link::test
