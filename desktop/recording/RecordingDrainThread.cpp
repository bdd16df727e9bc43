/*
 * Runs a callback repeatedly on a thread of its own. Each start ends the previous thread before it
 * launches a new one, and stop blocks until the thread has left its loop.
 */
#include "desktop/recording/RecordingDrainThread.h"

#include <juce_core/juce_core.h>

#include <algorithm>

namespace nolk::desktop
{

namespace
{
class WriterThreadDrainTimer final : public RecordingDrainTimer, private juce::Thread
{
public:
    WriterThreadDrainTimer() : juce::Thread("Nolk Studio recording writer") {}
    ~WriterThreadDrainTimer() override { stop(); }

    void start(int hertz, std::function<void()> onTick) override
    {
        // The thread reads tick and intervalMs without a lock, so it must be gone before they
        // change.
        stop();
        tick = std::move(onTick);
        // 30 Hz gives 33 ms; zero or less counts as 1 Hz, and rates above 1000 give 1 ms.
        intervalMs = std::max(1, 1000 / std::max(1, hertz));
        startThread();
    }

    void stop() override
    {
        signalThreadShouldExit();
        // Cuts short the wait between ticks.
        notify();
        // A tick may be writing a long block to disk: wait for it, never kill it.
        while (! waitForThreadToExit(1000))
        {
        }
    }

    bool isRunning() const override { return isThreadRunning(); }

private:
    void run() override
    {
        while (! threadShouldExit())
        {
            if (tick)
                tick();
            wait(intervalMs);
        }
    }

    std::function<void()> tick;
    int intervalMs { 33 };
};
} // namespace

std::unique_ptr<RecordingDrainTimer> makeWriterThreadDrainTimer()
{
    return std::make_unique<WriterThreadDrainTimer>();
}

} // namespace nolk::desktop
