// Render-ahead as the facade gives it: the worker, its FIFO and the callback's choice live in
// RenderAheadWorker; the engine is the graph it renders, and re-prepares the graph for a new
// block size away from every render (see AudioRenderGate).

#include "audio/engine/AudioRenderingThread.h"
#include "audio/engine/ExternalPluginInsertProcessor.h"
#include "audio/engine/PadAuditionEngine.h"

#include <chrono>

namespace nolk::audio
{

namespace
{
constexpr auto reprepareWaitSleep = std::chrono::milliseconds(1);
constexpr int reprepareWaitChecks = 1000; // of 1 ms each
} // namespace

bool PadAuditionEngine::audioCommandRequestsLowLatencyBypass(const AudioCommand& command) noexcept
{
    return commandNeedsDirectBlock(command);
}

// --- Message thread ------------------------------------------------------------------------

void PadAuditionEngine::setRenderAheadProcessBlockSize(int blockSize)
{
    renderAhead.setProcessBlockSize(blockSize, [this] {
        resetAudioPerformanceDiagnostics();
        if (auto* host = externalPluginInsertProcessor())
            host->resetExternalPluginProcessMetrics();
        requestRenderAheadFlush();
    });
}

int PadAuditionEngine::getRenderAheadProcessBlockSize() const noexcept
{
    return renderAhead.getProcessBlockSize();
}

bool PadAuditionEngine::reprepareForProcessBlockSize()
{
    if (! renderAhead.isRenderAheadMode() || renderAhead.channels() <= 0 || renderGate.deviceBlockSize() <= 0
        || deviceFormat.sampleRate() <= 0.0)
        return false;

    renderGate.setReprepareInProgress(true);
    renderAhead.withdraw();
    requestRenderAheadFlush();
    renderAhead.stop();

    // A callback that counted itself before the flag was set finishes its block; every later
    // one sees the flag and answers with silence. Nothing is resized while one still runs.
    int checks = 0;
    while (renderGate.rendersInFlight() > 0 && checks++ < reprepareWaitChecks)
        std::this_thread::sleep_for(reprepareWaitSleep);
    const bool idle = renderGate.rendersInFlight() == 0;
    if (idle)
        prepareProcessingGraphForBlockSize(renderAhead.channels(), renderGate.deviceBlockSize());

    renderAhead.start();
    renderGate.setReprepareInProgress(false);
    return idle;
}

void PadAuditionEngine::requestRenderAheadFlush()
{
    renderAhead.requestFlush();
}

void PadAuditionEngine::requestLowLatencyLiveBypass()
{
    renderAhead.requestLowLatencyBypass();
}

int PadAuditionEngine::renderAheadReadyFrames() const noexcept
{
    return renderAhead.readyFrames();
}

// --- The graph the worker renders ----------------------------------------------------------

bool PadAuditionEngine::transportPlayingOrCountingIn() const
{
    return transportTiming.transport().isPlaying() || metronome.isCountInActive();
}

bool PadAuditionEngine::canPlayAhead(int channels, int blockSize) const
{
    return channels <= mixerGraph.channels() && mixerGraph.blockSize() >= blockSize
           && transportPlayingOrCountingIn() && ! timelineCaptureRequestedOrActive();
}

bool PadAuditionEngine::canRenderAhead(int blockSize) const
{
    return deviceFormat.sampleRate() > 0.0 && blockSize <= mixerGraph.blockSize()
           && transportPlayingOrCountingIn() && ! timelineCaptureRequestedOrActive();
}

void PadAuditionEngine::renderBlockAhead(juce::AudioBuffer<float>& block, int blockSize)
{
    const ScopedAudioRenderingThread rendering;
    renderAudioBlockDirect(nullptr, 0, block, blockSize, false);
}

// --- Device callback -----------------------------------------------------------------------

bool PadAuditionEngine::tryRenderAheadAudioCallback(const float* const* inputs, int numInputs,
                                                    juce::AudioBuffer<float>& output, int numSamples)
{
    const bool inputsWanted = inputs != nullptr && numInputs > 0 && mixerRouting.audioInputWanted();
    switch (renderAhead.answerCallback(inputsWanted, output, numSamples))
    {
        case RenderAheadWorker::Answer::played: return true;
        case RenderAheadWorker::Answer::silence: publishSilentMeters(); return true;
        case RenderAheadWorker::Answer::direct:
        default: return false;
    }
}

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
    renderAhead.noteDirectBlock(hasActiveLowLatencyLiveWork());
}

} // namespace nolk::audio
