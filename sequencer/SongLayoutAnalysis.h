#pragma once

#include <cstdint>

namespace nolk::sequencer
{

// The layout problems the song analysis can find; bits of SongLayoutAnalysis::issueMask.
// The values are fixed (16 is unused).
enum class SongLayoutIssue : std::uint32_t
{
    NoEntries = 1,         // no sequence block
    Gap = 2,               // an entry starts after the end of the entry before it
    Overlap = 4,           // an entry starts before the end of the entry before it
    DetachedPadClip = 8,   // a pad clip outside the chain of entries
    BrokenReference = 32,  // a bad entry range, or an id that names no record or the wrong one
    MissingSource = 64,    // an entry or clip whose source material cannot be found
};

constexpr std::uint32_t songLayoutIssueBit(SongLayoutIssue issue) noexcept
{
    return static_cast<std::uint32_t>(issue);
}

// What the song engine finds in the arrangement. A linear song (issueMask 0) has at least one
// entry, every entry touching the next, every reference resolved and no detached pad clip.
struct SongLayoutAnalysis
{
    bool canEditAsLinearSong { false };
    std::int64_t songStartTick { 0 };
    std::int64_t songEndTickExclusive { 0 };    // raised by pad and audio clips past the last entry
    std::int64_t contentEndTickExclusive { 0 }; // the end of the last sounding pad event or audio clip
    std::int32_t entryCount { 0 };
    std::uint32_t issueMask { 0 };

    bool has(SongLayoutIssue issue) const noexcept { return (issueMask & songLayoutIssueBit(issue)) != 0; }
    bool operator==(const SongLayoutAnalysis&) const = default;
};

// The read view of one song entry, that is one sequence block.
struct SongEntryView
{
    std::int32_t index { 0 };
    std::uint64_t sequenceBlockId { 0 };
    std::uint8_t sourceSequenceNumber { 0 }; // 0 for a pattern entry
    std::uint64_t sourcePatternId { 0 };
    std::int64_t timelineStartTick { 0 };
    std::int64_t timelineLengthTicks { 0 };
    std::int64_t timelineEndTickExclusive { 0 };
    std::int32_t padClipCount { 0 };
    bool containsLocalPadClip { false };

    bool operator==(const SongEntryView&) const = default;
};

} // namespace nolk::sequencer
