#include "audio/engine/AudioRenderingThread.h"
#include "audio/engine/PadAuditionEngine.h"

#include <algorithm>
#include <cmath>

namespace nolk::audio
{

namespace
{
std::uint64_t roundedMicros(double micros) noexcept
{
    return micros > 0.0 ? static_cast<std::uint64_t>(std::llround(micros)) : 0;
}

bool allChannelsPresent(float* const* channels, int count) noexcept
{
    if (count > 0 && channels == nullptr)
        return false;
    for (int channel = 0; channel < count; ++channel)
        if (channels[channel] == nullptr)
            return false;
    return true;
}
} // namespace

void PadAuditionEngine::audioDeviceIOCallbackWithContext(const float* const* inputChannelData, int numInputChannels,
                                                         float* const* outputChannelData, int numOutputChannels,
                                                         int numSamples, const juce::AudioIODeviceCallbackContext&)
{
    const ScopedAudioRenderingThread rendering;
    const double startSeconds = clock->nowSeconds();
    const int samples = std::max(numSamples, 0);
    const int outputs = std::max(numOutputChannels, 0);
    health.countCallback();
    renderGate.noteCallbackBlockSize(samples);

    // Every output channel starts silent, whatever happens below.
    const bool outputsPresent = allChannelsPresent(outputChannelData, outputs);
    for (int channel = 0; channel < outputs; ++channel)
        if (outputChannelData[channel] != nullptr)
            juce::FloatVectorOperations::clear(outputChannelData[channel], samples);

    // Counted in flight before the re-preparation flag is read: a re-preparation that set the
    // flag first is seen here, and one that sets it later waits for this block. A block that
    // sees the flag leaves the count again before it answers with silence, touching nothing
    // the re-preparation changes.
    bool rendered = false;
    {
        const AudioRenderGate::InFlight inFlight(renderGate);
        if (! renderGate.reprepareInProgress() && outputsPresent)
        {
            renderDeviceBlock(inputChannelData, std::max(numInputChannels, 0), outputChannelData, outputs, samples);
            rendered = true;
        }
    }
    if (! rendered)
        answerBlockWithSilence();

    recordAudioCallbackTiming(startSeconds, samples);
}

void PadAuditionEngine::renderDeviceBlock(const float* const* inputs, int numInputs, float* const* outputs,
                                          int numOutputs, int numSamples)
{
    if (AudioDeviceFormat::wrapsWithoutAllocation(numOutputs))
    {
        juce::AudioBuffer<float> output(outputs, numOutputs, numSamples); // refers to the device's memory
        output.clear();
        if (! tryRenderAheadAudioCallback(inputs, numInputs, output, numSamples))
            renderAudioBlockDirect(inputs, numInputs, output, numSamples, true);
        return;
    }

    // Wrapping this many channels would allocate a channel list on the audio thread, so such a
    // device is rendered into a buffer prepared when it started and copied out.
    auto* wideOutput = deviceFormat.wideOutputFor(numOutputs, numSamples);
    if (wideOutput == nullptr)
    {
        answerBlockWithSilence();
        return;
    }
    if (! tryRenderAheadAudioCallback(inputs, numInputs, *wideOutput, numSamples))
        renderAudioBlockDirect(inputs, numInputs, *wideOutput, numSamples, true);
    deviceFormat.copyWideOutput(outputs, numOutputs, numSamples);
}

void PadAuditionEngine::recordAudioCallbackTiming(double startSeconds, int numSamples)
{
    const double elapsedMicros = std::max(clock->nowSeconds() - startSeconds, 0.0) * 1000000.0;
    const double rate = deviceFormat.sampleRate();
    const double deadlineMicros =
        rate > 0.0 && numSamples > 0 ? static_cast<double>(numSamples) * 1000000.0 / rate : 0.0;
    health.recordCallbackTiming(roundedMicros(elapsedMicros), roundedMicros(deadlineMicros), numSamples);
}

void PadAuditionEngine::answerBlockWithSilence()
{
    health.countSilentBlock();
    publishSilentMeters();
}

void PadAuditionEngine::renderAudioBlockDirect(const float* const* inputs, int numInputs,
                                               juce::AudioBuffer<float>& output, int numSamples,
                                               bool fromDeviceCallback)
{
    const AudioRenderGate::GraphRender graphRender(renderGate);

    transportTiming.stampBlock(clock->nowSeconds(), numSamples, deviceFormat.sampleRate());
    const auto block = processSequencerTransportBlock(numSamples);
    transportTiming.publishUiSnapshot(block);
    if (fromDeviceCallback)
        captureTimelineInput(inputs, numInputs, numSamples, block);

    health.noteScheduledEvents(sequencerPlayback.scheduleBlock(block));
    metronome.queueRecordingClicks(block, transportTiming.barTicks(), deviceFormat.sampleRate());

    if (! output.hasBeenCleared())
        output.clear(0, std::min(numSamples, output.getNumSamples()));

    // Buses smaller than the block: silence, and the commands wait for a block that renders.
    if (output.getNumChannels() > mixerGraph.channels() || numSamples > mixerGraph.blockSize())
    {
        answerBlockWithSilence();
        return;
    }

    renderWithBlockSnapshots(inputs, numInputs, output, numSamples, fromDeviceCallback, block);
    updateLowLatencyLiveBypassAfterDirectBlock();
}

void PadAuditionEngine::renderWithBlockSnapshots(const float* const* inputs, int numInputs,
                                                 juce::AudioBuffer<float>& output, int numSamples,
                                                 bool fromDeviceCallback, const sequencer::TransportBlockInfo& block)
{
    // Held until the block is done; meanwhile the message thread writes only other slots.
    sequencerPlayback.takePads();
    takeRoutingAndClipSnapshots();

    drainAudioCommands(fromDeviceCallback);
    takeKillAllRequest();

    if (transportTiming.takePositionJump(block))
        handleTransportPositionJump();

    if (canUseFastIdleMixerPath(inputs, numInputs, block))
    {
        settleIdleMixer();
        publishSilentMeters();
        publishPlayheadSnapshots();
    }
    else
    {
        renderMixedBlock(inputs, numInputs, output, numSamples, block);
        voicePool.removeEndedVoices();
        publishPlayheadSnapshots();
    }

    finishAudioCallbackReadPointers();
}

void PadAuditionEngine::renderMixedBlock(const float* const* inputs, int numInputs, juce::AudioBuffer<float>& output,
                                         int numSamples, const sequencer::TransportBlockInfo& block)
{
    mixerGraph.beginBlock(numSamples);

    // Voices and pad routing are split at the events' offsets, so a triggered voice starts on
    // its exact sample; the events arrive sorted by offset.
    int renderedTo = 0;
    const int eventCount = sequencerPlayback.scheduledEventCount();
    const auto offsetOf = [this, numSamples](int event) {
        return std::clamp(sequencerPlayback.scheduledEvent(event).sampleOffset, 0, numSamples);
    };
    for (int first = 0; first < eventCount;)
    {
        const int offset = offsetOf(first);
        int end = first + 1;
        while (end < eventCount && offsetOf(end) == offset)
            ++end;
        if (offset > renderedTo)
        {
            renderPadSegment(inputs, numInputs, renderedTo, offset - renderedTo);
            renderedTo = offset;
        }
        applySequencerEvents(first, end);
        first = end;
    }
    if (renderedTo < numSamples)
        renderPadSegment(inputs, numInputs, renderedTo, numSamples - renderedTo);

    renderWholeBlockStages(inputs, numInputs, output, numSamples, block);
}

bool PadAuditionEngine::canUseFastIdleMixerPath(const float* const* inputs, int numInputs,
                                                const sequencer::TransportBlockInfo& block) const
{
    return ! block.playing && sequencerPlayback.scheduledCount() == 0 && voicePool.noneListed()
           && ! instruments.hasActiveWork() && ! metronome.anyClickActive()
           && ! timelineCaptureRequestedOrActive() && ! mixerRoutingKeepsMixerAwake(inputs, numInputs)
           && liveEffects.isIdle();
}

void PadAuditionEngine::finishAudioCallbackReadPointers()
{
    sequencerPlayback.releasePads();
    timelineClips.release();
    releaseMixerRoutingForAudio();
}

} // namespace nolk::audio
