#pragma once

#include "sequencer/realtime/TransportBlockInfo.h"
#include "sequencer/realtime/TransportUiSnapshot.h"

#include <atomic>
#include <cstdint>

namespace nolk::sequencer
{

// The sequencer's clock, in ticks at a tempo. Only the audio thread moves it, once per block.
// Other threads post requests into a one-slot mailbox that the next block applies (the last
// request posted wins) and read back what the audio thread publishes after each block: the
// position, and a small snapshot from which the UI extrapolates a smooth playhead.
// Nothing here locks, waits or allocates.
class SequencerTransport
{
public:
    enum class Command : std::int32_t
    {
        Play = 1,         // playing on, position unchanged
        PlayFromTick = 2, // position = tick, playing on
        Pause = 3,        // playing off, position unchanged
        Stop = 4,         // playing off, position 0
        Reset = 5,        // position 0, playing unchanged
        Seek = 6,         // position = tick, playing unchanged
    };

    static constexpr double minimumTempoBpm = 30.0;
    static constexpr double maximumTempoBpm = 320.0;
    // Ticks are posted packed with their command; larger ones are limited to this.
    static constexpr std::int64_t largestPostableTick = (std::int64_t { 1 } << 59) - 1;

    SequencerTransport() = default;
    SequencerTransport(const SequencerTransport&) = delete;
    SequencerTransport& operator=(const SequencerTransport&) = delete;

    // Posting, from any thread other than the audio thread; each returns at once.
    // play() continues from a seek still waiting in the mailbox; otherwise from where the
    // transport is.
    void play() noexcept;
    std::int64_t playFromTick(std::int64_t tick) noexcept; // returns the tick posted
    std::int64_t seekToTick(std::int64_t tick) noexcept;   // returns the tick posted
    void pause() noexcept;
    void stop() noexcept;
    void reset() noexcept;
    // Negative ticks become 0. Replaces whatever request is waiting.
    std::int64_t postCommand(Command command, std::int64_t tick) noexcept;
    // Limited to 30..320 BPM; a NaN is ignored. Takes effect from the next block.
    void setTempoBpm(double bpm) noexcept;

    // Reading, from any thread: the state after the last processed block.
    double getTempoBpm() const noexcept;
    bool isPlaying() const noexcept;
    std::int64_t getPlayheadTick() const noexcept;
    double getPlayheadTickExactForAudio() const noexcept;
    // An invalid (all-zero) snapshot when every read attempt overlapped a write.
    TransportUiSnapshot getUiSnapshot() const noexcept;

    // Audio side. prepare runs when the device starts; a rate <= 0 keeps the previous one.
    void prepare(double sampleRate) noexcept;
    void publishPosition() noexcept;
    void applyPendingCommand() noexcept;
    TransportBlockInfo processBlock(int numSamples) noexcept;
    void publishUiSnapshot(const TransportBlockInfo& block, double timestampSeconds, double maxExtrapolationSeconds) noexcept;

private:
    void apply(Command command, std::int64_t tick) noexcept;

    // The UI snapshot's fields, each one atomic so that a reader racing the writer reads
    // stale or new values, never torn ones; the sequence counter tells it which happened.
    struct UiFields
    {
        std::atomic<bool> valid { false };
        std::atomic<bool> playing { false };
        std::atomic<double> tickExact { 0.0 };
        std::atomic<double> ticksPerSecond { 0.0 };
        std::atomic<double> timestampSeconds { 0.0 };
        std::atomic<double> maxExtrapolationSeconds { 0.0 };
        std::atomic<std::uint64_t> generation { 0 };
    };

    std::atomic<double> tempoBpm { 120.0 };
    std::atomic<std::int64_t> publishedPlayheadTick { 0 };
    std::atomic<double> publishedTickExact { 0.0 };
    std::atomic<bool> publishedPlaying { false };
    double sampleRate { 44100.0 };
    std::atomic<std::uint64_t> uiSequence { 0 }; // odd while the audio thread writes the fields
    UiFields ui;
    // The mailbox: command, tick and a "taken" flag in one word, so the audio thread always
    // applies a command with its own tick, and takes each request exactly once.
    static constexpr std::uint64_t mailboxTakenFlag = std::uint64_t { 1 } << 63;
    std::atomic<std::uint64_t> mailbox { mailboxTakenFlag };
    // Audio thread only.
    double audioTickExact { 0.0 };
    bool audioPlaying { false };
    std::uint64_t generation { 0 }; // +1 on every applied request but Play
};

} // namespace nolk::sequencer
