#pragma once

// What the view playhead mappers read: the transport as the audio thread last left it, and the
// lengths and placements of the model. The engine serves both in the application; tests fill
// them in by hand.
#include "sequencer/realtime/TransportUiSnapshot.h"

#include <cstdint>

namespace nolk::desktop
{

struct ViewPlayheadTransport
{
    enum class Target : int
    {
        pattern = 0,
        sequence = 1,
        song = 2,
    };

    Target target = Target::pattern;
    bool playing = false;               // the engine's own playing flag
    std::int64_t playheadTick = 0;      // the integer playhead
    double exactTickForAudio = 0.0;     // the fractional playhead last computed on the audio thread
    sequencer::TransportUiSnapshot snapshot;
    std::uint64_t playbackPatternId = 0;
    std::uint8_t playbackSequenceNumber = 0;
    std::int64_t songLoopStartTick = 0;
    std::int64_t songLoopLengthTicks = 0;
    bool songLoopInForce = false; // enabled and not bypassed
};

struct ViewSequenceSlot
{
    std::uint64_t patternId = 0;
    std::int64_t startTick = 0;
};

struct ViewSequenceBlock
{
    std::uint8_t sourceSequenceNumber = 0;
    std::int64_t startTick = 0;
    std::int64_t lengthTicks = 0;
};

struct ViewPadClip
{
    std::uint64_t sourcePatternId = 0;
    std::int64_t startTick = 0;
    std::int64_t lengthTicks = 0;
    std::int64_t sourceStartTick = 0;
};

// Read-only lookups, each list in its stored order; nothing allocates.
class ViewPlayheadModel
{
public:
    virtual ~ViewPlayheadModel() = default;

    // 0 for an unknown pattern or sequence.
    virtual std::int64_t patternLengthTicks(std::uint64_t patternId) const = 0;
    virtual bool hasSequence(std::uint8_t number) const = 0;
    virtual std::int64_t sequenceLengthTicks(std::uint8_t number) const = 0;
    virtual int sequenceSlotCount(std::uint8_t number) const = 0;
    virtual ViewSequenceSlot sequenceSlotAt(std::uint8_t number, int index) const = 0;
    virtual int sequenceBlockCount() const = 0;
    virtual ViewSequenceBlock sequenceBlockAt(int index) const = 0;
    virtual int padClipCount() const = 0;
    virtual ViewPadClip padClipAt(int index) const = 0;
};

} // namespace nolk::desktop
