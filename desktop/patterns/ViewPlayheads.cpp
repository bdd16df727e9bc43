/*
 * Turns the sequencer's transport position into the tick at which a pattern, sequence or song view
 * draws its playhead. The overloads taking a session and engine copy the transport into a plain
 * struct, wrap the engine in a read-only model and pass both to the overloads that hold the logic.
 * Those check whether the transport is playing where that matters, obtain a tick, fold it into the
 * song loop when a song plays, and search slots, clips or blocks for the one under it. The first
 * match in stored order wins, and no match gives an empty result.
 */
#include "desktop/patterns/ViewPlayheads.h"

#include "audio/engine/PadAuditionEngine.h"
#include "desktop/patterns/PositiveModulo.h"
#include "runtime/ProjectSession.h"
#include "sequencer/SequencerArrangementEngine.h"
#include "sequencer/SequencerPatternEngine.h"
#include "sequencer/SequencerSequenceEngine.h"

#include <algorithm>
#include <cmath>

namespace nolk::desktop
{
namespace
{
// The engine's stores as the mappers read them.
class EngineViewPlayheadModel final : public ViewPlayheadModel
{
public:
    // Keeps a reference to the engine and copies nothing, so the engine must outlive the model.
    // The callers below build it as a temporary for one call.
    explicit EngineViewPlayheadModel(const audio::PadAuditionEngine& engineToRead) : engine(engineToRead) {}

    std::int64_t patternLengthTicks(std::uint64_t patternId) const override
    {
        return engine.sequencerPatternEngine().getPatternLengthTicks(patternId);
    }
    bool hasSequence(std::uint8_t number) const override
    {
        return engine.sequencerSequenceEngine().findSequence(number) != nullptr;
    }
    std::int64_t sequenceLengthTicks(std::uint8_t number) const override
    {
        return engine.sequencerSequenceEngine().getSequenceLengthTicks(engine.sequencerPatternEngine(), number);
    }
    int sequenceSlotCount(std::uint8_t number) const override
    {
        const auto* sequence = engine.sequencerSequenceEngine().findSequence(number);
        return sequence != nullptr ? static_cast<int>(sequence->patternSlots.size()) : 0;
    }
    ViewSequenceSlot sequenceSlotAt(std::uint8_t number, int index) const override
    {
        const auto* sequence = engine.sequencerSequenceEngine().findSequence(number);
        // A missing sequence or bad index yields a slot with pattern id 0. The pattern lookups
        // reject id 0 before they search, so such a slot never matches.
        if (sequence == nullptr || index < 0 || index >= static_cast<int>(sequence->patternSlots.size()))
            return {};
        const auto& slot = sequence->patternSlots[static_cast<std::size_t>(index)];
        return { slot.patternId, slot.startTick };
    }
    int sequenceBlockCount() const override { return engine.sequencerArrangement().getSequenceBlockCount(); }
    ViewSequenceBlock sequenceBlockAt(int index) const override
    {
        const auto* block = engine.sequencerArrangement().getSequenceBlockAt(index);
        // The empty block has length 0, which the sequence search skips. An empty pad clip is
        // skipped by the pattern search in the same way.
        if (block == nullptr)
            return {};
        return { block->sourceSequenceNumber, block->timelineStartTick, block->timelineLengthTicks };
    }
    int padClipCount() const override { return engine.sequencerArrangement().getPadClipCount(); }
    ViewPadClip padClipAt(int index) const override
    {
        const auto* clip = engine.sequencerArrangement().getPadClipAt(index);
        if (clip == nullptr)
            return {};
        return { clip->sourcePatternId, clip->timelineStartTick, clip->timelineLengthTicks, clip->sourceStartTick };
    }

private:
    const audio::PadAuditionEngine& engine;
};

// Gathers the transport values up front, so that the mapping afterwards works on one fixed copy
// and not on an engine that moves on meanwhile. A target that is neither song nor sequence counts
// as pattern.
ViewPlayheadTransport readTransport(const runtime::ProjectSession& session, const audio::PadAuditionEngine& engine)
{
    ViewPlayheadTransport transport;
    const auto target = session.getActivePlaybackTarget();
    transport.target = target.isSong()       ? ViewPlayheadTransport::Target::song
                       : target.isSequence() ? ViewPlayheadTransport::Target::sequence
                                             : ViewPlayheadTransport::Target::pattern;
    transport.playing = engine.isSequencerTransportPlaying();
    transport.playheadTick = engine.getSequencerPlayheadTick();
    transport.exactTickForAudio = engine.getSequencerPlayheadTickExactForAudio();
    transport.snapshot = engine.getSequencerTransportUiSnapshot();
    transport.playbackPatternId = engine.getSequencerPlaybackPatternId();
    transport.playbackSequenceNumber = engine.getSequencerPlaybackSequenceNumber();
    transport.songLoopStartTick = engine.getSequencerSongLoopStartTick();
    transport.songLoopLengthTicks = engine.getSequencerSongLoopLengthTicks();
    transport.songLoopInForce = engine.getSequencerSongLoopPlaybackEnabled();
    return transport;
}

bool exactPlaying(const ViewPlayheadTransport& transport)
{
    // Takes the playing flag from the same source as exactTransportTick takes its tick, so flag
    // and position do not come from different reports.
    return transport.snapshot.valid ? transport.snapshot.playing : transport.playing;
}

// One walk for both the integer and the real playhead.
template <typename Tick>
std::optional<Tick> patternTickFor(const ViewPlayheadTransport& transport, const ViewPlayheadModel& model,
                                   std::uint64_t patternId, Tick tick)
{
    // An unknown pattern has length 0 and ends here, which also keeps a zero divisor out of the
    // modulo steps below.
    const auto lengthTicks = model.patternLengthTicks(patternId);
    if (lengthTicks <= 0)
        return std::nullopt;
    // Lengths and starts are converted to Tick, so the double version keeps its fractions and the
    // integer version stays exact.
    const auto length = static_cast<Tick>(lengthTicks);

    switch (transport.target)
    {
    case ViewPlayheadTransport::Target::pattern:
        // With a pattern as target, a view of another pattern shows no playhead.
        if (patternId != transport.playbackPatternId)
            return std::nullopt;
        return detail::positiveModulo(tick, length);

    case ViewPlayheadTransport::Target::sequence:
    {
        const auto number = transport.playbackSequenceNumber;
        if (!model.hasSequence(number))
            return std::nullopt;
        const auto sequenceTicks = model.sequenceLengthTicks(number);
        if (sequenceTicks <= 0)
            return std::nullopt;
        // The transport tick may have run through the sequence several times; this reduces it to
        // the position within the current pass.
        const auto position = detail::positiveModulo(tick, static_cast<Tick>(sequenceTicks));
        const int slots = model.sequenceSlotCount(number);
        for (int index = 0; index < slots; ++index)
        {
            const auto slot = model.sequenceSlotAt(number, index);
            // Skipping slots that start at or after the end also keeps the covered length below
            // positive.
            if (slot.patternId != patternId || slot.startTick >= sequenceTicks)
                continue;
            // A slot plays for one pattern length at most, and never past the sequence's end.
            const auto start = static_cast<Tick>(slot.startTick);
            // In a sequence of 400 ticks, a slot at 300 with a pattern of 192 covers min(100, 192)
            // = 100 ticks, so position 350 gives pattern tick 50.
            const auto covered = static_cast<Tick>(std::min(sequenceTicks - slot.startTick, lengthTicks));
            if (start <= position && position < start + covered)
                return detail::positiveModulo(position - start, length);
        }
        // The position lies in a gap or in a slot of some other pattern.
        return std::nullopt;
    }

    case ViewPlayheadTransport::Target::song:
    {
        // The type of tick selects the integer or the double overload. Folding must come before
        // the search, because clips are placed in song ticks.
        const auto songTick = foldSongTickIntoLoop(transport, tick);
        const int clips = model.padClipCount();
        for (int index = 0; index < clips; ++index)
        {
            const auto clip = model.padClipAt(index);
            if (clip.sourcePatternId != patternId || clip.lengthTicks <= 0)
                continue;
            const auto start = static_cast<Tick>(clip.startTick);
            // The clip's end is exclusive, so of two adjoining clips only the later one matches at
            // the seam. A clip may start inside its pattern and run longer than it: with start
            // 1000, length 500, source start 50 and a pattern of 192, song tick 1200 gives 200 +
            // 50 = 250, which wraps to 58.
            if (start <= songTick && songTick < start + static_cast<Tick>(clip.lengthTicks))
                return detail::positiveModulo(songTick - start + static_cast<Tick>(clip.sourceStartTick), length);
        }
        return std::nullopt;
    }
    }
    // Reached only when target holds a value outside its enumerators.
    return std::nullopt;
}
} // namespace

double exactTransportTick(const ViewPlayheadTransport& transport, double nowSeconds)
{
    const double tick = transport.snapshot.valid ? sequencer::visualTickForSnapshot(transport.snapshot, nowSeconds)
                                                 : transport.exactTickForAudio;
    // The finite test keeps NaN and infinity out of the modulo and range checks that follow.
    return std::isfinite(tick) && tick > 0.0 ? tick : 0.0;
}

// A tick at or before the loop start passes through unchanged, so playback leading up to the loop
// shows its real position.
std::int64_t foldSongTickIntoLoop(const ViewPlayheadTransport& transport, std::int64_t tick)
{
    const auto start = transport.songLoopStartTick;
    const auto length = transport.songLoopLengthTicks;
    if (length <= 0 || !transport.songLoopInForce || tick <= start)
        return tick;
    const auto remainder = detail::positiveModulo(tick - start, length);
    // The loop's end stays the end and does not jump to the start. With start 100 and length 50,
    // tick 150 stays 150, 151 becomes 101 and 220 becomes 120.
    return remainder == 0 ? start + length : start + remainder;
}

double foldSongTickIntoLoop(const ViewPlayheadTransport& transport, double tick)
{
    const auto start = static_cast<double>(transport.songLoopStartTick);
    const auto length = static_cast<double>(transport.songLoopLengthTicks);
    // Written as a negated comparison so that a NaN tick also returns here unchanged.
    if (length <= 0.0 || !transport.songLoopInForce || !(tick > start))
        return tick;
    const auto remainder = detail::positiveModulo(tick - start, length);
    return remainder == 0.0 ? start + length : start + remainder;
}

std::optional<std::int64_t> patternPlayheadTickForView(const ViewPlayheadTransport& transport,
                                                       const ViewPlayheadModel& model, std::uint64_t patternId)
{
    // Uses the engine's own flag and integer playhead, not the snapshot, so this result can differ
    // slightly from the exact version at the same moment. Id 0 means no pattern.
    if (patternId == 0 || !transport.playing)
        return std::nullopt;
    return patternTickFor<std::int64_t>(transport, model, patternId, transport.playheadTick);
}

std::optional<double> patternPlayheadTickExactForView(const ViewPlayheadTransport& transport,
                                                      const ViewPlayheadModel& model, std::uint64_t patternId,
                                                      double nowSeconds)
{
    if (patternId == 0 || !exactPlaying(transport))
        return std::nullopt;
    return patternTickFor<double>(transport, model, patternId, exactTransportTick(transport, nowSeconds));
}

std::optional<double> sequencePlayheadTickExactForView(const ViewPlayheadTransport& transport,
                                                       const ViewPlayheadModel& model, std::uint8_t sequenceNumber,
                                                       double nowSeconds)
{
    // Sequence numbers run from 1 to 99; others give no playhead before the model is asked.
    if (!exactPlaying(transport) || sequenceNumber < 1 || sequenceNumber > 99)
        return std::nullopt;
    const double tick = exactTransportTick(transport, nowSeconds);
    if (transport.target == ViewPlayheadTransport::Target::sequence)
    {
        const auto sequenceTicks = model.sequenceLengthTicks(sequenceNumber);
        // While a sequence plays, only the view of that very sequence gets a position.
        if (sequenceNumber != transport.playbackSequenceNumber || sequenceTicks <= 0)
            return std::nullopt;
        return detail::positiveModulo(tick, static_cast<double>(sequenceTicks));
    }
    if (transport.target == ViewPlayheadTransport::Target::song)
    {
        const double songTick = foldSongTickIntoLoop(transport, tick);
        const int blocks = model.sequenceBlockCount();
        for (int index = 0; index < blocks; ++index)
        {
            const auto block = model.sequenceBlockAt(index);
            if (block.sourceSequenceNumber != sequenceNumber || block.lengthTicks <= 0)
                continue;
            const auto start = static_cast<double>(block.startTick);
            // The result is the distance from the block's start, so it is at least 0 and below the
            // block's length. No modulo is needed.
            if (start <= songTick && songTick < start + static_cast<double>(block.lengthTicks))
                return songTick - start;
        }
    }
    // Also the result for a pattern target, which has no place on a sequence's axis.
    return std::nullopt;
}

std::optional<double> songTimelinePlayheadTickExactForView(const ViewPlayheadTransport& transport, double nowSeconds)
{
    // There is no playing test here, so the target alone decides whether the song timeline has a
    // playhead.
    if (transport.target != ViewPlayheadTransport::Target::song)
        return std::nullopt;
    return foldSongTickIntoLoop(transport, exactTransportTick(transport, nowSeconds));
}

std::optional<std::int64_t> patternPlayheadTickForView(const runtime::ProjectSession& session,
                                                       const audio::PadAuditionEngine& engine,
                                                       std::uint64_t patternId)
{
    // Both temporaries live until the call returns, and the result is a plain value, so nothing
    // refers to them afterwards.
    return patternPlayheadTickForView(readTransport(session, engine), EngineViewPlayheadModel(engine), patternId);
}

std::optional<double> patternPlayheadTickExactForView(const runtime::ProjectSession& session,
                                                      const audio::PadAuditionEngine& engine,
                                                      std::uint64_t patternId, double nowSeconds)
{
    return patternPlayheadTickExactForView(readTransport(session, engine), EngineViewPlayheadModel(engine), patternId,
                                           nowSeconds);
}

std::optional<double> sequencePlayheadTickExactForView(const runtime::ProjectSession& session,
                                                       const audio::PadAuditionEngine& engine,
                                                       std::uint8_t sequenceNumber, double nowSeconds)
{
    return sequencePlayheadTickExactForView(readTransport(session, engine), EngineViewPlayheadModel(engine),
                                            sequenceNumber, nowSeconds);
}

std::optional<double> songTimelinePlayheadTickExactForView(const runtime::ProjectSession& session,
                                                           const audio::PadAuditionEngine& engine, double nowSeconds)
{
    // Needs no model, because a song tick depends on the transport and its loop alone.
    return songTimelinePlayheadTickExactForView(readTransport(session, engine), nowSeconds);
}

} // namespace nolk::desktop
