#include "audio/engine/PadAuditionEngine.h"

#include "audio/engine/GlobalPadIndex.h"
#include "audio/engine/ExternalPluginInsertProcessor.h"

#include <algorithm>

namespace nolk::audio
{

namespace
{
// The options' clock, else the system's, which lives as long as the process.
std::shared_ptr<const AudioClock> engineClock(std::shared_ptr<const AudioClock> given)
{
    if (given != nullptr)
        return given;
    return std::shared_ptr<const AudioClock>(std::shared_ptr<const AudioClock> {}, &systemAudioClock());
}
} // namespace

PadAuditionEngine::PadAuditionEngine(PadAuditionEngineOptions options)
    : clock(engineClock(options.clock)),
      voicePool(voicePoolSize(options)),
      mixerGraph(options.protectDeviceOutput),
      padPreparation(options.preparedAudio),
      renderAhead(options.mode == PadAuditionEngineOptions::renderAheadMode, options.renderAheadWorkerThread,
                  renderGate, health, blockPipeline),
      timelineClips(options.preparedAudio)
{
    playheads.publishInactive();
    liveEffects.reapplyControls();
    // The default sequence and the first (empty) sequencer pad table, each published before
    // the first block. Selecting the sequence posts one release of the sequencer's voices.
    sequencerPlayback.ensureDefaultSequence();
    sequencerPlayback.publishPads();

    // The default routing, so that the audio thread mixes with a routing from its first block.
    publishMixerRoutingSnapshot(mixerRouting.latest(), true);
}

PadAuditionEngine::~PadAuditionEngine()
{
    renderAhead.stop();
}

void PadAuditionEngine::audioDeviceIOCallbackWithContext(const float* const* inputChannelData, int numInputChannels,
                                                         float* const* outputChannelData, int numOutputChannels,
                                                         int numSamples, const juce::AudioIODeviceCallbackContext&)
{
    blockPipeline.renderDeviceCallback(inputChannelData, numInputChannels, outputChannelData, numOutputChannels,
                                       numSamples);
}

void PadAuditionEngine::audioDeviceAboutToStart(juce::AudioIODevice* device)
{
    if (device == nullptr)
        return;

    renderAhead.stop();
    deviceFormat.start(device->getCurrentSampleRate());
    transportTiming.transport().prepare(deviceFormat.sampleRate());
    sequencerPlayback.scheduler().prepare(deviceFormat.sampleRate());
    blockPipeline.resetOnDeviceStart();

    const int outputChannels = std::max(device->getActiveOutputChannels().countNumberOfSetBits(), 2);
    const int blockSize = std::max(device->getCurrentBufferSizeSamples(), 1);
    blockPipeline.prepareGraph(outputChannels, blockSize);
    if (renderAhead.isRenderAheadMode())
        renderAhead.start();
    deviceStarts.fetch_add(1);
}

void PadAuditionEngine::audioDeviceStopped()
{
    renderAhead.stop();
    renderGate.forgetDeviceBlockSize();
    health.deviceStopped();

    sequencerPlayback.scheduler().reset();
    // Commands posted before the stop never run, not even after a restart.
    commands.discardPending();

    voicePool.reset();

    blockPipeline.resetOnDeviceStop();
    prepareMixerBuses(0, 0);
    sequencerPlayback.releasePads();
}

int PadAuditionEngine::globalPadIndexFromPadTrackId(const domain::PadTrackId& padTrackId) const noexcept
{
    return globalPadIndexOf(padTrackId);
}

void PadAuditionEngine::releaseRetiredSampleBuffers()
{
    padPreparation.releaseRetiredBuffers();
}

} // namespace nolk::audio
