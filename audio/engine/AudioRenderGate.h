#pragma once

#include <atomic>
#include <cstdint>

namespace nolk::audio
{

// What keeps the processing graph to one render at a time and away from a re-preparation: the
// renders in flight (device callbacks and the render-ahead worker), the re-preparation flag,
// the device's block size and the count of graph renders running at once.
//
// The renders in flight and the re-preparation flag are sequentially consistent atomics. A
// renderer counts itself in flight before it reads the re-preparation flag; a re-preparation
// sets the flag before it waits for the count to drop: either the renderer sees the flag, or the
// re-preparation waits for its block. The block size each callback notes, the one cleared as the
// device stops and the most renders at once are plain relaxed values: nothing is ordered by them.
//
// Any thread.
class AudioRenderGate
{
public:
    // Counts one render in flight for its lifetime.
    class InFlight
    {
    public:
        explicit InFlight(AudioRenderGate& gate) noexcept : count(gate.callsInFlight) { count.fetch_add(1); }
        ~InFlight() { count.fetch_sub(1); }
        InFlight(const InFlight&) = delete;
        InFlight& operator=(const InFlight&) = delete;

    private:
        std::atomic<std::int32_t>& count;
    };

    // Counts one render of the graph running for its lifetime and remembers the most at once.
    class GraphRender
    {
    public:
        explicit GraphRender(AudioRenderGate& gate) noexcept : running(gate.graphRendersRunning)
        {
            const int now = running.fetch_add(1) + 1;
            int most = gate.graphRendersPeak.load(std::memory_order_relaxed);
            while (now > most && ! gate.graphRendersPeak.compare_exchange_weak(most, now, std::memory_order_relaxed))
            {
            }
        }
        ~GraphRender() { running.fetch_sub(1); }
        GraphRender(const GraphRender&) = delete;
        GraphRender& operator=(const GraphRender&) = delete;

    private:
        std::atomic<std::int32_t>& running;
    };

    bool reprepareInProgress() const noexcept { return reprepareFlag.load(); }
    void setReprepareInProgress(bool inProgress) noexcept { reprepareFlag.store(inProgress); }
    int rendersInFlight() const noexcept { return callsInFlight.load(); }
    // The most renders of the graph that ever ran at once; must stay 1.
    int graphRendersAtOnceMost() const noexcept { return graphRendersPeak.load(); }

    // The device's block size: set as the device starts and noted by each callback.
    int deviceBlockSize() const noexcept { return deviceBlock.load(); }
    void setDeviceBlockSize(int samples) noexcept { deviceBlock.store(samples); }
    void noteCallbackBlockSize(int samples) noexcept { deviceBlock.store(samples, std::memory_order_relaxed); }
    // The device stopped: no block size until it starts again.
    void forgetDeviceBlockSize() noexcept { deviceBlock.store(0, std::memory_order_relaxed); }

private:
    std::atomic<bool> reprepareFlag { false };
    std::atomic<std::int32_t> callsInFlight { 0 };
    std::atomic<std::int32_t> deviceBlock { 0 };
    std::atomic<std::int32_t> graphRendersRunning { 0 };
    std::atomic<std::int32_t> graphRendersPeak { 0 };
};

} // namespace nolk::audio
