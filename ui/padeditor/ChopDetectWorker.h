#pragma once

#include "platform/JoiningThreadPool.h"
#include "ui/padeditor/ChopTransientDetection.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace nolk::ui
{

// Runs chop detections off the message thread: reading a long file's envelope takes up to 4096
// reads, which would freeze the interface and MIDI input. Only the latest request delivers its
// result, on the message thread, and never after the worker is gone; an older job still running
// stops at its next block.
class ChopDetectWorker
{
public:
    // Runs a job somewhere off the message thread; tests hand in one they hold and release.
    using Executor = std::function<void(std::function<void()> job)>;
    using Completion = std::function<void(ChopDetectResult)>;

    // Without an executor the jobs run on a background thread of the worker's own, started with
    // the first request.
    explicit ChopDetectWorker(Executor executor = {});
    ~ChopDetectWorker();

    ChopDetectWorker(const ChopDetectWorker&) = delete;
    ChopDetectWorker& operator=(const ChopDetectWorker&) = delete;

    void request(juce::File file, int sensitivity, long long sampleLength, Completion onMessageThread);
    // Forgets every request in flight: none of them delivers.
    void cancel();

private:
    struct Shared
    {
        std::atomic<std::uint64_t> latest { 0 };
        std::atomic<bool> alive { true };
    };

    Executor executor;
    std::unique_ptr<platform::JoiningThreadPool> pool;
    std::shared_ptr<Shared> shared = std::make_shared<Shared>();
};

} // namespace nolk::ui
