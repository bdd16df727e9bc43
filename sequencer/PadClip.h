#pragma once

#include <cstdint>

namespace nolk::sequencer
{

// What a pad clip plays. Values are stored in documents, so they never change.
enum class PadClipContentKind : std::uint8_t
{
    linkedPatternPhrase = 0, // the live events of a pattern's pad phrase
    localPhrase = 1,         // a clip-owned copy (LocalPadPhrase); the pattern ids stay as its origin
};

// One placement of pad material on the song timeline. Source tick s plays at timeline tick
// timelineStartTick + (s - sourceStartTick).
struct PadClip
{
    std::uint64_t clipId { 0 };          // not 0
    std::uint64_t sequenceBlockId { 0 }; // the owning block; 0 for a clip placed on its own
    std::uint8_t globalPadIndex { 0 };   // 0..127
    std::int64_t timelineStartTick { 0 };   // >= 0
    std::int64_t timelineLengthTicks { 0 }; // > 0
    std::int64_t sourceStartTick { 0 };     // >= 0
    PadClipContentKind contentKind { PadClipContentKind::linkedPatternPhrase };
    std::uint64_t sourcePatternId { 0 };
    std::uint64_t sourcePhraseId { 0 };
    std::uint64_t localPhraseId { 0 };   // 0 for a linked clip

    bool operator==(const PadClip&) const = default;
};

} // namespace nolk::sequencer
