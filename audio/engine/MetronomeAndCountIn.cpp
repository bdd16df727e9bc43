/*
 * Passes count-in and click requests from the control thread to the audio thread through atomics,
 * and turns them there into clicks in one shared set of voices. In a block, takeRequests comes
 * first, then startCountIn if it returned true, then the advancing or queueing of clicks, and last
 * renderClicks, which makes them sound. The count-in's state is published by both threads, so a
 * view can change as soon as a request is made.
 */
#include "audio/engine/MetronomeAndCountIn.h"

#include "audio/engine/RecordingMetronomeClicks.h"
#include "sequencer/realtime/TickConstants.h"
#include "sequencer/realtime/TransportBlockInfo.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>

namespace nolk::audio
{

// Control thread ----------------------------------------------------------------------------

void MetronomeAndCountIn::setCountInBeats(int beats) noexcept
{
    countInBeats = std::clamp(beats, SequencerCountIn::minimumBeats, SequencerCountIn::maximumBeats);
}

void MetronomeAndCountIn::setCountInClicksEnabled(bool enabled) noexcept
{
    countInClicks.store(enabled, std::memory_order_relaxed);
    // The voices are shared with the recording metronome, so without an active count-in its clicks
    // are left to ring.
    if (! enabled && countInActive.load(std::memory_order_relaxed))
        requestSilence();
}

void MetronomeAndCountIn::setRecordingClicksEnabled(bool enabled) noexcept
{
    recordingClicks.store(enabled, std::memory_order_relaxed);
    if (! enabled)
        requestSilence();
}

void MetronomeAndCountIn::setSettings(const SequencerMetronomeSettings& newSettings) noexcept
{
    settings.store(clampedMetronomeSettings(newSettings));
}

void MetronomeAndCountIn::requestSilence() noexcept
{
    silenceRequested.store(true, std::memory_order_release);
}

void MetronomeAndCountIn::requestCountIn(std::int64_t tick) noexcept
{
    // A count-in beat is a quarter note whatever the signature.
    targetTick.store(tick, std::memory_order_relaxed);
    // Set here as well as in startCountIn, so that the views report the count-in before the audio
    // thread has run a block.
    countInActive.store(true, std::memory_order_relaxed);
    remainingTicks.store(std::max(countInBeats, 1) * sequencer::ticksPerQuarterNote, std::memory_order_relaxed);
    cancelRequested.store(false, std::memory_order_release);
    // Stored last with release order: the acquiring exchange in takeRequests then also sees the
    // target tick and length written above.
    startRequested.store(true, std::memory_order_release);
}

void MetronomeAndCountIn::cancelCountIn() noexcept
{
    // Withdraws a start not yet taken, while the cancel request ends a count-in that already runs.
    // The views show it as over at once, without waiting for a block.
    startRequested.store(false, std::memory_order_release);
    cancelRequested.store(true, std::memory_order_release);
    countInActive.store(false, std::memory_order_relaxed);
    remainingTicks.store(0, std::memory_order_relaxed);
}

// Audio thread ------------------------------------------------------------------------------

bool MetronomeAndCountIn::takeRequests() noexcept
{
    // Each exchange reads and clears its flag in one step, so a request acts once and one arriving
    // later stays for the next block.
    if (silenceRequested.exchange(false, std::memory_order_acq_rel))
        clicks.clear();
    // Handled before the start is taken, so this cancel cannot end the count-in the caller is
    // about to start.
    if (cancelRequested.exchange(false, std::memory_order_acq_rel))
        cancelOnAudioThread();
    return startRequested.exchange(false, std::memory_order_acq_rel);
}

void MetronomeAndCountIn::startCountIn() noexcept
{
    clicks.clear();
    // requestCountIn stores the count-in's length as its ticks before it sets the start request.
    const auto requestedTicks = remainingTicks.load(std::memory_order_relaxed);
    // Turns the ticks back into beats: a request for 4 beats stored four quarter notes of ticks,
    // and the division gives 4 again. countInBeats itself belongs to the control thread and is not
    // read here.
    const auto beats = static_cast<int>(std::clamp<std::int64_t>(requestedTicks / sequencer::ticksPerQuarterNote,
                                                                  SequencerCountIn::minimumBeats,
                                                                  SequencerCountIn::maximumBeats));
    const auto ticks = countIn.start(targetTick.load(std::memory_order_relaxed), beats);
    countInActive.store(true, std::memory_order_relaxed);
    remainingTicks.store(ticks, std::memory_order_relaxed);
}

void MetronomeAndCountIn::cancelOnAudioThread() noexcept
{
    countIn.cancel();
    countInActive.store(false, std::memory_order_relaxed);
    remainingTicks.store(0, std::memory_order_relaxed);
    clicks.clear();
}

std::optional<std::int64_t> MetronomeAndCountIn::advanceCountIn(int numSamples, double tempoBpm, double sampleRate,
                                                                std::int64_t barTicks) noexcept
{
    // At 120 BPM and 48000 Hz a quarter note lasts 24000 samples, so this is ticksPerQuarterNote /
    // 24000. A sample rate of 0 or below gives 0 instead of a division by zero.
    const double ticksPerSample =
        sampleRate > 0.0 ? tempoBpm * static_cast<double>(sequencer::ticksPerQuarterNote) / (sampleRate * 60.0) : 0.0;

    SequencerCountIn::ClickContext context;
    context.clicksEnabled = countInClicks.load(std::memory_order_relaxed);
    context.settings = settings.load();
    context.barTicks = barTicks;
    context.sampleRate = sampleRate;
    const auto result = countIn.advance(numSamples, ticksPerSample, context, clicks);
    if (! result.ended)
    {
        // Without a running count-in nothing is published, which keeps the length a new request
        // may just have stored for startCountIn.
        if (countIn.isRunning())
            remainingTicks.store(result.remainingTicks, std::memory_order_relaxed);
        return std::nullopt;
    }

    countInActive.store(false, std::memory_order_relaxed);
    remainingTicks.store(0, std::memory_order_relaxed);
    // A stop or pause that came meanwhile is taken by the next block instead.
    if (cancelRequested.load(std::memory_order_acquire))
        return std::nullopt;
    return result.playFromTick;
}

void MetronomeAndCountIn::queueRecordingClicks(const sequencer::TransportBlockInfo& block, std::int64_t barTicks,
                                               double sampleRate) noexcept
{
    if (! recordingClicks.load(std::memory_order_relaxed))
        return;
    // Clicks are placed by their offset into the next rendered block, so this must run before
    // renderClicks for the same block.
    RecordingMetronomeClicks::queue(block, settings.load(), barTicks, sampleRate, clicks);
}

void MetronomeAndCountIn::renderClicks(juce::AudioBuffer<float>& output, int startSample, int numSamples) noexcept
{
    clicks.render(output, startSample, numSamples);
}

} // namespace nolk::audio
