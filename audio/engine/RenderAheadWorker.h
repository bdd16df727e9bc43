#pragma once

#include "audio/engine/RenderAheadFifo.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <semaphore>
#include <thread>

namespace nolk::audio
{

class AudioEngineHealth;
class AudioRenderGate;
class RenderAheadWorkerTestAccess;

// What the render-ahead worker asks of the graph it renders.
class RenderAheadGraph
{
public:
    virtual ~RenderAheadGraph() = default;
    // Device callback: whether the FIFO's blocks of blockSize may be played into channels now
    // (the graph is sized for them, the transport plays or counts in, nothing is captured).
    virtual bool canPlayAhead(int channels, int blockSize) const = 0;
    // Worker: whether a block of blockSize may be rendered ahead now.
    virtual bool canRenderAhead(int blockSize) const = 0;
    // Worker: renders the next blockSize frames of the graph into block.
    virtual void renderBlockAhead(juce::AudioBuffer<float>& block, int blockSize) = 0;
};

// In render-ahead mode a worker renders blocks of a set size ahead into a FIFO that the device
// callback plays, while the sequencer plays or counts in and nothing needs an immediate answer;
// otherwise (or while a live sound needs one) the callback renders its block itself.
//
// The graph is rendered by one thread at a time. The two sides hand it over through
// sequentially consistent flags, each side publishing its own mark before it reads the
// other's: the worker marks itself rendering and only then checks that it may; the callback
// withdraws the permission and only then checks the mark. At least one of them sees the other,
// so either the worker drops its block or the callback answers with silence.
//
// The worker's thread sleeps while it has nothing to render; the callback wakes it when the FIFO
// falls below a block (a timeout stands in for a wake-up lost anyway), so the thread runs about
// once per block instead of polling.
//
// Threads: the setters on the message thread; requestFlush and requestLowLatencyBypass on any
// thread; prepare, start and stop while no block renders, start and stop from any threads but
// the device callback's at once; the rest as said.
class RenderAheadWorker
{
public:
    static constexpr int largestBlockSize = 4096;
    static constexpr int lowLatencyBypassHoldBlocks = 24;

    // What one step of the worker did: may not render now (waiting), has a block ready or no
    // room for one (ahead), put one block into the FIFO (rendered), or gave up on a block that
    // went stale before it reached the FIFO (discarded).
    enum class Step
    {
        waiting,
        ahead,
        rendered,
        discarded
    };

    // How a device callback was answered: not at all (the callback renders directly), with a
    // block from the FIFO, or with silence (the meters then show silence too).
    enum class Answer
    {
        direct,
        played,
        silence
    };

    // Only in render-ahead mode does the worker render; without ownThread no thread is started
    // and the engine's owner runs the steps.
    RenderAheadWorker(bool renderAheadMode, bool ownThread, AudioRenderGate& gate, AudioEngineHealth& health,
                      RenderAheadGraph& graph) noexcept;
    ~RenderAheadWorker();

    RenderAheadWorker(const RenderAheadWorker&) = delete;
    RenderAheadWorker& operator=(const RenderAheadWorker&) = delete;

    bool isRenderAheadMode() const noexcept { return renderAheadMode; }

    // Message thread. 0..4096 (0: never render ahead); always 0 outside render-ahead mode.
    // changed() runs when the size changed, before a device that already takes blocks this
    // large stops the render-ahead.
    template <typename Changed>
    void setProcessBlockSize(int blockSize, Changed&& changed)
    {
        if (! renderAheadMode)
        {
            processBlockSize.store(0);
            return;
        }
        const int size = std::clamp(blockSize, 0, largestBlockSize);
        if (processBlockSize.exchange(size) != size)
            changed();
        stopIfDeviceBlocksReach(size);
    }
    int getProcessBlockSize() const noexcept { return processBlockSize.load(); }
    // Any thread: what was rendered ahead is stale.
    void requestFlush() noexcept;
    // Any thread: the next blocks and 24 after the last live sound render directly.
    void requestLowLatencyBypass() noexcept;
    // Any thread: frames rendered ahead and not yet played.
    int readyFrames() const noexcept { return fifo.readyFrames(); }
    // The channels the FIFO is prepared for (0 outside render-ahead mode).
    int channels() const noexcept { return fifoChannels.load(); }
    // The worker's block length: the larger of the process block size and the device block at
    // the last prepare (0 outside render-ahead mode).
    int scratchBlockSize() const noexcept { return scratch.getNumSamples(); }
    // Stops the worker from rendering and the callback from playing what it rendered.
    void withdraw() noexcept;

    // While no block renders: the FIFO and the worker's block for the channels.
    void prepare(int numChannels);
    void start();
    void stop();

    // Device callback. inputsWanted: device inputs are present and the routing takes them.
    Answer answerCallback(bool inputsWanted, juce::AudioBuffer<float>& output, int numSamples);
    // After every direct block: live work keeps the bypass for 24 more blocks; without it the
    // bypass runs down.
    void noteDirectBlock(bool liveWork) noexcept;
    // Device callback, after a block it was told to render directly while engaged: the worker
    // may render again, from where the block ended.
    void directBlockRendered() noexcept;

    // Worker: one step, as the thread runs it.
    Step runStep();

    // Any thread: whether the callback plays what the worker rendered, whether a flush waits
    // for the worker, how many flushes it carried out, and how many more blocks render directly.
    bool isEngaged() const noexcept { return engaged.load(); }
    bool isFlushRequested() const noexcept { return flushRequested.load(); }
    std::uint64_t flushGeneration() const noexcept { return flushCount.load(); }
    int lowLatencyBypassBlocks() const noexcept { return bypassBlocks.load(); }

private:
    friend class RenderAheadWorkerTestAccess;

    void stopIfDeviceBlocksReach(int size) noexcept;
    bool canPlay(bool inputsWanted, int numChannels, int numSamples) const;
    bool lowLatencyBypassActive(bool inputsWanted) const noexcept;
    bool shouldRun() const;
    // Whether the FIFO has room for a block and less than one ready: the worker's cue.
    bool fifoWantsBlock(int blockSize) const noexcept;
    Step cycle(int blockSize);
    void threadMain();
    // Worker: waits at most `timeout` for a wake-up, unless there is a block to render by now.
    void sleepUntilWoken(std::chrono::milliseconds timeout);
    // Any thread: ends the worker's sleep, if it sleeps. Never blocks.
    void wakeWorker() noexcept;

    const bool renderAheadMode;
    const bool ownsThread;
    AudioRenderGate& renderGate;
    AudioEngineHealth& engineHealth;
    RenderAheadGraph& renderGraph;

    // Held by start and stop for their whole run: a device's stop on a sound server's notice
    // thread may meet a re-preparation's stop and start on the message thread, and a start
    // between a stop's request and its join would clear the request of the thread it joins.
    std::mutex threadControl;
    std::thread thread;
    std::atomic<bool> stopRequested { false };
    std::atomic<bool> active { false };
    std::atomic<bool> engaged { false };
    std::atomic<bool> workerRendering { false };
    std::atomic<bool> activateAfterDirectBlock { false };
    std::atomic<bool> flushRequested { false };
    std::atomic<std::uint64_t> flushCount { 0 };
    int fadeInSamples { 0 }; // device callback
    std::atomic<std::int32_t> processBlockSize { 0 };
    std::atomic<std::int32_t> fifoChannels { 0 };
    std::atomic<std::int32_t> bypassBlocks { 0 };
    // Set by the worker before it sleeps; whoever clears it gives the one wake-up. Each sleep
    // takes a wake-up if one is there, so the count stays at one or two.
    std::atomic<bool> workerSleeping { false };
    std::counting_semaphore<> wakeUp { 0 };
    RenderAheadFifo fifo;
    juce::AudioBuffer<float> scratch; // the worker's block
};

} // namespace nolk::audio
