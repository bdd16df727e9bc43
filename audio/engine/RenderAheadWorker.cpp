#include "audio/engine/RenderAheadWorker.h"

#include "audio/engine/AudioEngineHealth.h"
#include "audio/engine/AudioRenderGate.h"

#include <chrono>

namespace nolk::audio
{

namespace
{
// How long the worker sleeps at most: a callback that wants a block wakes it at once, so these
// only bound how late it notices what nothing woke it for (a wake-up lost in a race).
constexpr auto workerIdleWait = std::chrono::milliseconds(20);
constexpr auto workerAheadWait = std::chrono::milliseconds(5);
} // namespace

RenderAheadWorker::RenderAheadWorker(bool renderAhead, bool ownThread, AudioRenderGate& gate,
                                     AudioEngineHealth& health, RenderAheadGraph& graph) noexcept
    : renderAheadMode(renderAhead), ownsThread(ownThread), renderGate(gate), engineHealth(health), renderGraph(graph)
{
}

RenderAheadWorker::~RenderAheadWorker()
{
    stop();
}

// Message thread and any thread ---------------------------------------------------------------

void RenderAheadWorker::stopIfDeviceBlocksReach(int size) noexcept
{
    if (renderGate.deviceBlockSize() >= size)
        withdraw();
}

void RenderAheadWorker::withdraw() noexcept
{
    activateAfterDirectBlock.store(false);
    active.store(false);
    engaged.store(false);
}

void RenderAheadWorker::requestFlush() noexcept
{
    flushCount.fetch_add(1);
    flushRequested.store(true);
}

void RenderAheadWorker::requestLowLatencyBypass() noexcept
{
    bypassBlocks.store(lowLatencyBypassHoldBlocks);
    active.store(false);
    requestFlush();
}

// While no block renders ------------------------------------------------------------------------

void RenderAheadWorker::prepare(int numChannels)
{
    activateAfterDirectBlock.store(false);
    active.store(false);
    engaged.store(false);
    workerRendering.store(false);
    flushRequested.store(false);
    fadeInSamples = 0;
    fifo.reset();

    if (renderAheadMode)
    {
        const int channelCount = std::max(numChannels, 0);
        const int frames = std::max({ 1, processBlockSize.load(), renderGate.deviceBlockSize() });
        fifoChannels.store(channelCount);
        fifo.prepare(channelCount);
        scratch.setSize(channelCount, frames, false, true, false);
        scratch.clear();
    }
    else
    {
        fifoChannels.store(0);
        fifo.prepare(0);
        scratch.setSize(0, 0);
    }
}

void RenderAheadWorker::start()
{
    const std::lock_guard<std::mutex> control(threadControl);
    if (thread.joinable())
        return;
    stopRequested.store(false);
    if (! ownsThread)
        return; // the owner runs the worker's steps
    thread = std::thread([this] { threadMain(); });
}

void RenderAheadWorker::stop()
{
    const std::lock_guard<std::mutex> control(threadControl);
    activateAfterDirectBlock.store(false);
    active.store(false);
    stopRequested.store(true);
    wakeWorker();
    if (thread.joinable())
        thread.join();
    workerRendering.store(false);
    engaged.store(false);
}

// Device callback -------------------------------------------------------------------------------

bool RenderAheadWorker::lowLatencyBypassActive(bool inputsWanted) const noexcept
{
    return bypassBlocks.load() > 0 || inputsWanted;
}

bool RenderAheadWorker::canPlay(bool inputsWanted, int numChannels, int numSamples) const
{
    if (! renderAheadMode || numChannels < 1 || numSamples < 1)
        return false;
    const int blockSize = processBlockSize.load();
    if (blockSize <= numSamples || blockSize > largestBlockSize)
        return false;
    if (lowLatencyBypassActive(inputsWanted))
        return false;
    if (numChannels > fifoChannels.load())
        return false;
    return renderGraph.canPlayAhead(numChannels, blockSize);
}

RenderAheadWorker::Answer RenderAheadWorker::answerCallback(bool inputsWanted, juce::AudioBuffer<float>& output,
                                                            int numSamples)
{
    if (canPlay(inputsWanted, output.getNumChannels(), numSamples))
    {
        if (! engaged.exchange(true))
        {
            // From direct to render-ahead: whatever waits in the FIFO is from an earlier run.
            active.store(false);
            fifo.discardReady();
            flushRequested.store(false);
            fadeInSamples = 0;
            // Nothing is rendered ahead yet: this block is rendered directly, and the worker
            // goes on from where it ends.
            if (! workerRendering.load())
            {
                activateAfterDirectBlock.store(true);
                return Answer::direct;
            }
        }
        active.store(true);

        if (flushRequested.exchange(false))
        {
            fifo.discardReady();
            fadeInSamples = numSamples;
            wakeWorker();
            return Answer::silence;
        }
        const bool played = fifo.read(output, numSamples, fadeInSamples);
        if (fifoWantsBlock(processBlockSize.load()))
            wakeWorker();
        if (played)
        {
            engineHealth.countRenderAheadBlockConsumed();
            return Answer::played;
        }
        // Short of frames while the worker is outside the graph (it has not woken yet): the
        // graph is free, so the block is rendered directly rather than missed, and the worker
        // goes on after it. The worker is withdrawn before its mark is read, as below.
        if (! workerRendering.load())
        {
            active.store(false);
            if (! workerRendering.load())
            {
                fifo.discardReady();
                activateAfterDirectBlock.store(true);
                return Answer::direct;
            }
            active.store(true);
        }
        engineHealth.countRenderAheadUnderrun();
        return Answer::silence;
    }

    if (lowLatencyBypassActive(inputsWanted))
    {
        fifo.discardReady();
        flushRequested.store(false);
        fadeInSamples = 0;
    }
    active.store(false);
    engaged.store(false);
    if (workerRendering.load())
    {
        // The worker is inside the graph: a silent block rather than two renders at once.
        engineHealth.countRenderAheadUnderrun();
        return Answer::silence;
    }
    return Answer::direct;
}

void RenderAheadWorker::directBlockRendered() noexcept
{
    if (activateAfterDirectBlock.exchange(false))
    {
        active.store(true);
        wakeWorker();
    }
}

void RenderAheadWorker::noteDirectBlock(bool liveWork) noexcept
{
    if (liveWork)
    {
        bypassBlocks.store(lowLatencyBypassHoldBlocks);
        return;
    }
    auto remaining = bypassBlocks.load();
    while (remaining > 0 && ! bypassBlocks.compare_exchange_weak(remaining, remaining - 1))
    {
    }
}

// Worker ----------------------------------------------------------------------------------------

bool RenderAheadWorker::shouldRun() const
{
    if (renderGate.reprepareInProgress() || ! renderAheadMode || ! active.load())
        return false;
    const int blockSize = processBlockSize.load();
    // The buffers must have been prepared for this size: it may have grown since.
    return blockSize > 0 && blockSize <= largestBlockSize && renderGate.deviceBlockSize() < blockSize
           && fifoChannels.load() > 0 && blockSize <= scratch.getNumSamples() && renderGraph.canRenderAhead(blockSize);
}

void RenderAheadWorker::threadMain()
{
    // Named, so that profilers and the playback benchmark can tell its time from the rest.
    juce::Thread::setCurrentThreadName("render-ahead");
    while (! stopRequested.load())
    {
        switch (runStep())
        {
            case Step::waiting: sleepUntilWoken(workerIdleWait); break;
            case Step::ahead: sleepUntilWoken(workerAheadWait); break;
            case Step::rendered:
            case Step::discarded: break;
        }
    }
    workerRendering.store(false);
}

bool RenderAheadWorker::fifoWantsBlock(int blockSize) const noexcept
{
    return fifo.readyFrames() < std::min(blockSize, RenderAheadFifo::capacity - 1) && fifo.freeFrames() >= blockSize;
}

void RenderAheadWorker::sleepUntilWoken(std::chrono::milliseconds timeout)
{
    workerSleeping.store(true);
    // The mark before the look at the FIFO, as the callback moves the FIFO before it looks at
    // the mark: one of them sees the other, so a block wanted meanwhile is never slept through.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (stopRequested.load() || (shouldRun() && fifoWantsBlock(processBlockSize.load())))
        (void) wakeUp.try_acquire();
    else
        (void) wakeUp.try_acquire_for(timeout);
    workerSleeping.store(false);
}

void RenderAheadWorker::wakeWorker() noexcept
{
    std::atomic_thread_fence(std::memory_order_seq_cst);
    // At most one wake-up per sleep, so the semaphore never holds more than one or two.
    if (workerSleeping.load() && workerSleeping.exchange(false))
        wakeUp.release();
}

RenderAheadWorker::Step RenderAheadWorker::runStep()
{
    if (! shouldRun())
        return Step::waiting;
    const int blockSize = processBlockSize.load();
    if (! fifoWantsBlock(blockSize))
        return Step::ahead;
    const int ready = fifo.readyFrames();
    // Catching up (just engaged, or behind): one device block at a time until two are ready, so
    // that a callback that comes while a whole block renders still finds one.
    const int deviceBlock = renderGate.deviceBlockSize();
    if (deviceBlock > 0 && ready < 2 * deviceBlock)
        return cycle(std::min(blockSize, deviceBlock));
    return cycle(blockSize);
}

// One block into the FIFO, unless it went stale while it rendered.
RenderAheadWorker::Step RenderAheadWorker::cycle(int blockSize)
{
    const AudioRenderGate::InFlight inFlight(renderGate);
    const auto generation = flushCount.load();

    workerRendering.store(true);
    // Checked after the mark: a callback that cleared the permission before sees the mark.
    if (renderGate.reprepareInProgress() || ! active.load())
    {
        workerRendering.store(false);
        return Step::discarded;
    }

    renderGraph.renderBlockAhead(scratch, blockSize);

    // A block rendered across a flush, a stop or a loss of permission is dropped. The mark stays
    // until the block is in the FIFO: a callback short of frames that finds it clear knows that
    // no block is on its way.
    const auto finished = [this](Step step) {
        workerRendering.store(false);
        return step;
    };
    if (stopRequested.load() || flushCount.load() != generation || ! active.load())
        return finished(Step::discarded);
    const int channelCount = std::min(fifoChannels.load(), scratch.getNumChannels());
    if (! fifo.write(scratch, channelCount, blockSize))
        return finished(Step::ahead); // no room after all: tried again after a pause
    engineHealth.countRenderAheadBlockRendered();
    return finished(Step::rendered);
}

} // namespace nolk::audio
