// The metronome and the count-in: the settings the message thread gives, and the audio
// thread's clicks, count-in and recording-metronome grid.

#include "audio/engine/PadAuditionEngine.h"

#include "audio/engine/RecordingMetronomeClicks.h"
#include "sequencer/realtime/TickConstants.h"
#include "sequencer/realtime/TimeSignature.h"

#include <algorithm>

namespace nolk::audio
{

// Message thread ---------------------------------------------------------------------------

void PadAuditionEngine::setSequencerCountInBeats(int beats)
{
    countInBeats = std::clamp(beats, SequencerCountIn::minimumBeats, SequencerCountIn::maximumBeats);
}

void PadAuditionEngine::setSequencerCountInMetronomeEnabled(bool enabled)
{
    countInMetronomeEnabled.store(enabled, std::memory_order_relaxed);
    if (! enabled && countInActive.load(std::memory_order_relaxed))
        clearMetronomeClickVoices();
}

void PadAuditionEngine::setSequencerRecordingMetronomeEnabled(bool enabled)
{
    recordingMetronomeEnabled.store(enabled, std::memory_order_relaxed);
    if (! enabled)
        clearMetronomeClickVoices();
}

void PadAuditionEngine::setSequencerMetronomeSettings(SequencerMetronomeSettings settings)
{
    metronomeSettings.store(clampedMetronomeSettings(settings));
}

// The voices belong to the audio thread, which silences them at the start of its next block.
void PadAuditionEngine::clearMetronomeClickVoices()
{
    metronomeSilenceRequested.store(true, std::memory_order_release);
}

// Audio thread -----------------------------------------------------------------------------

void PadAuditionEngine::takeMetronomeSilenceRequest() noexcept
{
    if (metronomeSilenceRequested.exchange(false, std::memory_order_acq_rel))
        metronomeClickVoices.clear();
}

std::int64_t PadAuditionEngine::metronomeBarTicks() const noexcept
{
    return sequencer::ticksPerBar(signatureNumerator.load(std::memory_order_relaxed),
                                  signatureDenominator.load(std::memory_order_relaxed));
}

void PadAuditionEngine::startCountInOnAudioThread()
{
    metronomeClickVoices.clear();
    // The facade stores the count-in's length as its ticks before it sets the start request.
    const auto requestedTicks = countInRemainingTicks.load(std::memory_order_relaxed);
    const auto beats = static_cast<int>(std::clamp<std::int64_t>(requestedTicks / sequencer::ticksPerQuarterNote,
                                                                  SequencerCountIn::minimumBeats,
                                                                  SequencerCountIn::maximumBeats));
    const auto ticks = sequencerCountIn.start(countInTargetTick.load(std::memory_order_relaxed), beats);
    countInActive.store(true, std::memory_order_relaxed);
    countInRemainingTicks.store(ticks, std::memory_order_relaxed);
}

void PadAuditionEngine::cancelCountInOnAudioThread()
{
    sequencerCountIn.cancel();
    countInActive.store(false, std::memory_order_relaxed);
    countInRemainingTicks.store(0, std::memory_order_relaxed);
    metronomeClickVoices.clear();
}

void PadAuditionEngine::queueCountInMetronomeClicks(int numSamples)
{
    const double tempo = sequencerTransport.getTempoBpm();
    const double ticksPerSample =
        sampleRate > 0.0 ? tempo * static_cast<double>(sequencer::ticksPerQuarterNote) / (sampleRate * 60.0) : 0.0;

    SequencerCountIn::ClickContext context;
    context.clicksEnabled = countInMetronomeEnabled.load(std::memory_order_relaxed);
    context.settings = metronomeSettings.load();
    context.barTicks = metronomeBarTicks();
    context.sampleRate = sampleRate;
    const auto result = sequencerCountIn.advance(numSamples, ticksPerSample, context, metronomeClickVoices);
    if (! result.ended)
    {
        if (sequencerCountIn.isRunning())
            countInRemainingTicks.store(result.remainingTicks, std::memory_order_relaxed);
        return;
    }

    // Applied at once, so the next block plays from the target; unless a stop or pause came
    // meanwhile, which the next block takes.
    countInActive.store(false, std::memory_order_relaxed);
    countInRemainingTicks.store(0, std::memory_order_relaxed);
    if (countInCancelRequested.load(std::memory_order_acquire))
        return;
    sequencerTransport.playFromTick(result.playFromTick);
    sequencerTransport.applyPendingCommand();
}

void PadAuditionEngine::queueRecordingMetronomeClicks(const sequencer::TransportBlockInfo& block)
{
    if (! recordingMetronomeEnabled.load(std::memory_order_relaxed))
        return;
    RecordingMetronomeClicks::queue(block, metronomeSettings.load(), metronomeBarTicks(), sampleRate,
                                    metronomeClickVoices);
}

void PadAuditionEngine::renderActiveMetronomeClicks(juce::AudioBuffer<float>& output, int startSample, int numSamples)
{
    metronomeClickVoices.render(output, startSample, numSamples);
}

bool PadAuditionEngine::hasActiveMetronomeClickVoice() const
{
    return metronomeClickVoices.anyActive();
}

} // namespace nolk::audio
