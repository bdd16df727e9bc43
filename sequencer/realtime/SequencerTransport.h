#pragma once

#include "sequencer/realtime/TransportBlockInfo.h"
#include "sequencer/realtime/TransportUiSnapshot.h"

#include <atomic>
#include <cstdint>

namespace nolk::sequencer
{

// The sequencer's clock, in ticks at a tempo. Only the audio thread moves it, once per block.
// Other threads post requests that the next block applies as if one after the other in
// posting order, so none is lost: a seek then a pause leaves it paused at the seek's tick, a
// stop then a seek leaves it stopped there. They read back what the audio thread publishes
// after each block: the position, and a small snapshot from which the UI extrapolates a
// smooth playhead. Nothing here locks, waits or allocates.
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

    // Posting, from any thread; each returns at once. play() after a seek still waiting plays
    // from the seek's tick; otherwise it continues from where the transport is.
    void play() noexcept;
    std::int64_t playFromTick(std::int64_t tick) noexcept; // returns the tick posted
    std::int64_t seekToTick(std::int64_t tick) noexcept;   // returns the tick posted
    void pause() noexcept;
    void stop() noexcept;
    void reset() noexcept;
    // Negative ticks become 0; an unknown command changes nothing. Joins the requests waiting.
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
    void post(std::uint64_t request) noexcept;
    void apply(std::uint64_t request) noexcept;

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
    // The requests waiting for the next block, folded into one word: what they do to the
    // position, to the playing flag and to the generation, with a "taken" flag. Folding a
    // request into the word gives what applying both in order would give, so the queue never
    // fills and the audio thread takes everything posted so far in one atomic step.
    static constexpr std::uint64_t mailboxTakenFlag = std::uint64_t { 1 } << 63;
    std::atomic<std::uint64_t> mailbox { mailboxTakenFlag };
    // Audio thread only. The position is never added up block by block: it is the anchor's
    // tick plus the whole frames played since, at the tempo in force since the anchor, worked
    // out afresh each time. So it does not drift, and a tick's frame does not depend on how
    // the frames were cut into blocks. Seeks, tempo changes and a new rate move the anchor.
    // The anchor is kept as its tick times R (rate x 60): a whole number after a seek to a
    // whole tick, and one after each tempo change too (it grows by frames x bpm x 96).
    double rateTimes60() const noexcept { return sampleRate * 60.0; }
    double tickAtFramesFromAnchor(std::int64_t frames) const noexcept;
    void moveAnchorTo(double tick) noexcept;

    double anchorTickTimesR { 0.0 };
    std::int64_t framesFromAnchor { 0 };
    double anchorBpm { 120.0 };
    bool audioPlaying { false };
    std::uint64_t generation { 0 }; // +1 on every applied request but Play
};

} // namespace nolk::sequencer
