// The render-ahead worker, its FIFO and the decision each device callback takes between
// playing what the worker rendered and rendering its block itself.
//
// The graph is rendered by one thread at a time. The two sides hand it over through
// sequentially consistent flags, each side publishing its own mark before it reads the
// other's: the worker sets renderAheadWorkerRendering and only then checks renderAheadActive;
// the callback clears renderAheadActive and only then checks renderAheadWorkerRendering. At
// least one of them sees the other, so either the worker drops its block or the callback
// answers with silence. The same pattern keeps a re-preparation away from renders: a renderer
// counts itself in renderCallsInFlight before it checks reprepareInProgress.

#include "audio/engine/AudioRenderingThread.h"
#include "audio/engine/ExternalPluginInsertProcessor.h"
#include "audio/engine/PadAuditionEngine.h"

#include <algorithm>
#include <chrono>

namespace nolk::audio
{

namespace
{
constexpr auto workerIdleSleep = std::chrono::milliseconds(2);
constexpr auto workerWaitSleep = std::chrono::milliseconds(1);
constexpr int reprepareWaitChecks = 1000; // of 1 ms each

class InFlightScope
{
public:
    explicit InFlightScope(std::atomic<std::int32_t>& count) noexcept : inFlight(count) { inFlight.fetch_add(1); }
    ~InFlightScope() { inFlight.fetch_sub(1); }
    InFlightScope(const InFlightScope&) = delete;
    InFlightScope& operator=(const InFlightScope&) = delete;

private:
    std::atomic<std::int32_t>& inFlight;
};
} // namespace

bool PadAuditionEngine::audioCommandRequestsLowLatencyBypass(const AudioCommand& command) noexcept
{
    return commandNeedsDirectBlock(command);
}

// --- Message thread ------------------------------------------------------------------------

void PadAuditionEngine::setRenderAheadProcessBlockSize(int blockSize)
{
    if (options.mode != PadAuditionEngineOptions::renderAheadMode)
    {
        renderAheadProcessBlockSize.store(0);
        return;
    }
    const int size = std::clamp(blockSize, 0, largestRenderAheadBlockSize);
    if (renderAheadProcessBlockSize.exchange(size) != size)
    {
        resetAudioPerformanceDiagnostics();
        if (auto* host = externalPluginInsertProcessor())
            host->resetExternalPluginProcessMetrics();
        requestRenderAheadFlush();
    }
    if (deviceBlockSize.load() >= size)
    {
        renderAheadActive.store(false);
        renderAheadEngaged.store(false);
    }
}

int PadAuditionEngine::getRenderAheadProcessBlockSize() const noexcept
{
    return renderAheadProcessBlockSize.load();
}

bool PadAuditionEngine::reprepareForProcessBlockSize()
{
    if (options.mode != PadAuditionEngineOptions::renderAheadMode || renderAheadChannels.load() <= 0
        || deviceBlockSize.load() <= 0 || sampleRate <= 0.0)
        return false;

    reprepareInProgress.store(true);
    renderAheadActive.store(false);
    renderAheadEngaged.store(false);
    requestRenderAheadFlush();
    stopRenderAheadThread();

    // A callback that counted itself before the flag was set finishes its block; every later
    // one sees the flag and answers with silence. Nothing is resized while one still runs.
    int checks = 0;
    while (renderCallsInFlight.load() > 0 && checks++ < reprepareWaitChecks)
        std::this_thread::sleep_for(workerWaitSleep);
    const bool idle = renderCallsInFlight.load() == 0;
    if (idle)
        prepareProcessingGraphForBlockSize(renderAheadChannels.load(), deviceBlockSize.load());

    startRenderAheadThread();
    reprepareInProgress.store(false);
    return idle;
}

void PadAuditionEngine::requestRenderAheadFlush()
{
    renderAheadFlushGeneration.fetch_add(1);
    renderAheadFlushRequested.store(true);
}

void PadAuditionEngine::requestLowLatencyLiveBypass()
{
    lowLatencyBypassBlocks.store(lowLatencyBypassHoldBlocks);
    renderAheadActive.store(false);
    requestRenderAheadFlush();
}

int PadAuditionEngine::renderAheadReadyFrames() const noexcept
{
    return renderAheadFifo.readyFrames();
}

// --- Device lifecycle ----------------------------------------------------------------------

void PadAuditionEngine::startRenderAheadThread()
{
    if (renderAheadThread.joinable())
        return;
    renderAheadStopRequested.store(false);
    if (! options.renderAheadWorkerThread)
        return; // the owner runs the worker's steps
    renderAheadThread = std::thread([this] { renderAheadThreadMain(); });
}

void PadAuditionEngine::stopRenderAheadThread()
{
    renderAheadActive.store(false);
    renderAheadStopRequested.store(true);
    if (renderAheadThread.joinable())
        renderAheadThread.join();
    renderAheadWorkerRendering.store(false);
    renderAheadEngaged.store(false);
}

// While nothing renders: the FIFO and the worker's block for the channels, in mode 1.
void PadAuditionEngine::prepareRenderAheadBuffers(int numChannels)
{
    renderAheadActive.store(false);
    renderAheadEngaged.store(false);
    renderAheadWorkerRendering.store(false);
    renderAheadFlushRequested.store(false);
    renderAheadFadeInSamples = 0;
    renderAheadFifo.reset();

    if (options.mode == PadAuditionEngineOptions::renderAheadMode)
    {
        const int channels = std::max(numChannels, 0);
        const int frames = std::max({ 1, renderAheadProcessBlockSize.load(), deviceBlockSize.load() });
        renderAheadChannels.store(channels);
        renderAheadFifo.prepare(channels);
        renderAheadScratch.setSize(channels, frames, false, true, false);
        renderAheadScratch.clear();
    }
    else
    {
        renderAheadChannels.store(0);
        renderAheadFifo.prepare(0);
        renderAheadScratch.setSize(0, 0);
    }
}

// --- Device callback -----------------------------------------------------------------------

bool PadAuditionEngine::transportPlayingOrCountingIn() const
{
    return transportTiming.transport().isPlaying() || metronome.isCountInActive();
}

bool PadAuditionEngine::canUseRenderAheadPlayback(const float* const* inputs, int numInputs, int numChannels,
                                                  int numSamples) const
{
    if (options.mode != PadAuditionEngineOptions::renderAheadMode || numChannels < 1 || numSamples < 1)
        return false;
    const int blockSize = renderAheadProcessBlockSize.load();
    if (blockSize <= numSamples || blockSize > largestRenderAheadBlockSize)
        return false;
    if (lowLatencyRenderAheadBypassActive(inputs, numInputs))
        return false;
    if (numChannels > renderAheadChannels.load() || numChannels > mixerGraph.buses().channels()
        || mixerGraph.buses().blockSize() < blockSize)
        return false;
    return transportPlayingOrCountingIn() && ! timelineCaptureRequestedOrActive();
}

bool PadAuditionEngine::lowLatencyRenderAheadBypassActive(const float* const* inputs, int numInputs) const
{
    return lowLatencyBypassBlocks.load() > 0
           || (inputs != nullptr && numInputs > 0 && mixerRouting.audioInputWanted());
}

void PadAuditionEngine::discardRenderAheadReady() noexcept
{
    renderAheadFifo.discardReady();
}

bool PadAuditionEngine::tryRenderAheadAudioCallback(const float* const* inputs, int numInputs,
                                                    juce::AudioBuffer<float>& output, int numSamples)
{
    if (canUseRenderAheadPlayback(inputs, numInputs, output.getNumChannels(), numSamples))
    {
        if (! renderAheadEngaged.exchange(true))
        {
            // From direct to render-ahead: whatever waits in the FIFO is from an earlier run.
            renderAheadActive.store(false);
            discardRenderAheadReady();
            renderAheadFlushRequested.store(false);
            renderAheadFadeInSamples = 0;
        }
        renderAheadActive.store(true);

        if (renderAheadFlushRequested.exchange(false))
        {
            discardRenderAheadReady();
            renderAheadFadeInSamples = numSamples;
            publishSilentMeters();
            return true;
        }
        if (renderAheadFifo.read(output, numSamples, renderAheadFadeInSamples))
        {
            health.countRenderAheadBlockConsumed();
            return true;
        }
        health.countRenderAheadUnderrun();
        publishSilentMeters();
        return true;
    }

    if (lowLatencyRenderAheadBypassActive(inputs, numInputs))
    {
        discardRenderAheadReady();
        renderAheadFlushRequested.store(false);
        renderAheadFadeInSamples = 0;
    }
    renderAheadActive.store(false);
    renderAheadEngaged.store(false);
    if (renderAheadWorkerRendering.load())
    {
        // The worker is inside the graph: a silent block rather than two renders at once.
        health.countRenderAheadUnderrun();
        publishSilentMeters();
        return true;
    }
    return false;
}

// --- After every direct block --------------------------------------------------------------

// A voice started by hand, or an instrument pad or track holding a note played by hand or
// sounding out its tail. MIDI instruments sound outside the engine and do not count.
bool PadAuditionEngine::hasActiveLowLatencyLiveWork() const
{
    bool liveVoice = false;
    voicePool.forEachListedVoice([&liveVoice](const PadAuditionVoice& voice) {
        liveVoice = liveVoice || (voice.isActive() && ! voice.isSequencerVoice());
    });
    return liveVoice || instruments.hasLiveHostedWork();
}

void PadAuditionEngine::updateLowLatencyLiveBypassAfterDirectBlock()
{
    if (hasActiveLowLatencyLiveWork())
    {
        lowLatencyBypassBlocks.store(lowLatencyBypassHoldBlocks);
        return;
    }
    auto remaining = lowLatencyBypassBlocks.load();
    while (remaining > 0 && ! lowLatencyBypassBlocks.compare_exchange_weak(remaining, remaining - 1))
    {
    }
}

// --- Worker --------------------------------------------------------------------------------

bool PadAuditionEngine::renderAheadWorkerShouldRun() const
{
    if (reprepareInProgress.load() || options.mode != PadAuditionEngineOptions::renderAheadMode
        || ! renderAheadActive.load())
        return false;
    const int blockSize = renderAheadProcessBlockSize.load();
    // The buffers must have been prepared for this size: it may have grown since.
    return blockSize > 0 && blockSize <= largestRenderAheadBlockSize && deviceBlockSize.load() < blockSize
           && renderAheadChannels.load() > 0 && sampleRate > 0.0 && blockSize <= renderAheadScratch.getNumSamples()
           && blockSize <= mixerGraph.buses().blockSize() && transportPlayingOrCountingIn()
           && ! timelineCaptureRequestedOrActive();
}

void PadAuditionEngine::renderAheadThreadMain()
{
    while (! renderAheadStopRequested.load())
    {
        switch (runRenderAheadWorkerStep())
        {
            case RenderAheadWorkerStep::waiting: std::this_thread::sleep_for(workerIdleSleep); break;
            case RenderAheadWorkerStep::ahead: std::this_thread::sleep_for(workerWaitSleep); break;
            case RenderAheadWorkerStep::rendered:
            case RenderAheadWorkerStep::discarded: break;
        }
    }
    renderAheadWorkerRendering.store(false);
}

PadAuditionEngine::RenderAheadWorkerStep PadAuditionEngine::runRenderAheadWorkerStep()
{
    if (! renderAheadWorkerShouldRun())
        return RenderAheadWorkerStep::waiting;
    const int blockSize = renderAheadProcessBlockSize.load();
    if (renderAheadFifo.readyFrames() >= std::min(blockSize, RenderAheadFifo::capacity - 1)
        || renderAheadFifo.freeFrames() < blockSize)
        return RenderAheadWorkerStep::ahead;
    return renderAheadWorkerCycle(blockSize);
}

// One block into the FIFO, unless it went stale while it rendered.
PadAuditionEngine::RenderAheadWorkerStep PadAuditionEngine::renderAheadWorkerCycle(int blockSize)
{
    const InFlightScope inFlight(renderCallsInFlight);
    const auto generation = renderAheadFlushGeneration.load();

    renderAheadWorkerRendering.store(true);
    // Checked after the mark: a callback that cleared the permission before sees the mark.
    if (reprepareInProgress.load() || ! renderAheadActive.load())
    {
        renderAheadWorkerRendering.store(false);
        return RenderAheadWorkerStep::discarded;
    }

    {
        const ScopedAudioRenderingThread rendering;
        renderAudioBlockDirect(nullptr, 0, renderAheadScratch, blockSize, false);
    }
    renderAheadWorkerRendering.store(false);

    // A block rendered across a flush, a stop or a loss of permission is dropped.
    if (renderAheadStopRequested.load() || renderAheadFlushGeneration.load() != generation
        || ! renderAheadActive.load())
        return RenderAheadWorkerStep::discarded;
    const int channels = std::min(renderAheadChannels.load(), renderAheadScratch.getNumChannels());
    if (! renderAheadFifo.write(renderAheadScratch, channels, blockSize))
        return RenderAheadWorkerStep::ahead; // no room after all: tried again after a pause
    health.countRenderAheadBlockRendered();
    return RenderAheadWorkerStep::rendered;
}

} // namespace nolk::audio
