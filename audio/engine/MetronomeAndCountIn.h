#pragma once

#include "audio/engine/MetronomeClickVoices.h"
#include "audio/engine/MetronomeSettingsMailbox.h"
#include "audio/engine/SequencerCountIn.h"
#include "audio/engine/SequencerMetronomeSettings.h"

#include <atomic>
#include <cstdint>
#include <optional>

namespace juce
{
template <typename>
class AudioBuffer;
}

namespace nolk::sequencer
{
struct TransportBlockInfo;
}

namespace nolk::audio
{

// The metronome and the count-in: the click settings and requests the message thread gives,
// and the audio thread's click voices, count-in and recording grid. It never moves the
// transport itself: the end of a count-in is handed back as the tick to play from.
//
// Threads: the setters, requestCountIn and cancelCountIn on the control thread; the views on
// any thread; everything under "Audio thread" on the rendering thread only.
class MetronomeAndCountIn
{
public:
    // Control thread. The count-in lasts 1..64 quarter-note beats.
    void setCountInBeats(int beats) noexcept;
    // Switching a click source off silences the sounding clicks at the next block.
    void setCountInClicksEnabled(bool enabled) noexcept;
    void setRecordingClicksEnabled(bool enabled) noexcept;
    // Levels are clamped to 0..1; the division is kept.
    void setSettings(const SequencerMetronomeSettings& settings) noexcept;
    // The clicks belong to the audio thread, which silences them at the start of its next block.
    void requestSilence() noexcept;
    // A count-in before playing from targetTick, started at the next block.
    void requestCountIn(std::int64_t targetTick) noexcept;
    void cancelCountIn() noexcept;

    // Any thread.
    bool isCountInActive() const noexcept { return countInActive.load(std::memory_order_relaxed); }
    std::int64_t countInRemainingTicks() const noexcept { return remainingTicks.load(std::memory_order_relaxed); }
    std::int64_t countInTargetTick() const noexcept { return targetTick.load(std::memory_order_relaxed); }
    bool countInClicksEnabled() const noexcept { return countInClicks.load(std::memory_order_relaxed); }
    bool recordingClicksEnabled() const noexcept { return recordingClicks.load(std::memory_order_relaxed); }

    // Audio thread ------------------------------------------------------------------------
    // Takes the silence and cancel requests; true when a count-in start was requested, which
    // the caller answers with startCountIn once the transport stands at the target.
    bool takeRequests() noexcept;
    void startCountIn() noexcept;
    bool isCountingIn() const noexcept { return countIn.isRunning(); }
    // Advances a running count-in by one block and queues its clicks; the tick the transport
    // plays from when the count-in ended in this block and no stop or pause came meanwhile.
    std::optional<std::int64_t> advanceCountIn(int numSamples, double tempoBpm, double sampleRate,
                                               std::int64_t barTicks) noexcept;
    // The recording metronome's clicks within the block, when it is on.
    void queueRecordingClicks(const sequencer::TransportBlockInfo& block, std::int64_t barTicks,
                              double sampleRate) noexcept;
    void renderClicks(juce::AudioBuffer<float>& output, int startSample, int numSamples) noexcept;
    bool anyClickActive() const noexcept { return clicks.anyActive(); }
    void silenceClicks() noexcept { clicks.clear(); }

private:
    void cancelOnAudioThread() noexcept;

    int countInBeats { 4 }; // control thread
    std::atomic<bool> startRequested { false };  // taken by the audio thread
    std::atomic<bool> cancelRequested { false }; // taken by the audio thread
    std::atomic<std::int64_t> targetTick { 0 };  // written before the start request
    std::atomic<bool> countInActive { false };   // both threads
    std::atomic<std::int64_t> remainingTicks { 0 }; // both threads
    std::atomic<bool> countInClicks { true };
    std::atomic<bool> recordingClicks { false };
    std::atomic<bool> silenceRequested { false };
    MetronomeSettingsMailbox settings;
    MetronomeClickVoices clicks; // audio thread
    SequencerCountIn countIn;    // audio thread
};

} // namespace nolk::audio
