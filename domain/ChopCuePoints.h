#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace nolk::domain
{

enum class ChopCreationMode : std::uint32_t
{
    manual = 0,
    split = 1,
    detect = 2,
};

// Up to 64 slice starts of a chopped sample, normalised to the whole sample. The first cue
// always sits at 0. Slots at and after `cueCount` are 0 in every set built by the functions below.
struct ChopCuePoints
{
    static constexpr std::int32_t maximumCueCount = 64;

    std::array<double, maximumCueCount> cuePositionsNormalized {};
    std::int32_t cueCount { 0 };
    ChopCreationMode creationMode { ChopCreationMode::manual };

    // A known mode, a count 0..64 and, unless empty, a first cue of exactly 0 followed by
    // strictly increasing cues below 1. Spacing is not examined.
    bool isValid() const noexcept;

    bool operator==(const ChopCuePoints&) const = default;
};

// Shortest slice: one sample frame, or 0.0001 when the sample has fewer than two frames.
double chopMinimumSliceLengthNormalized(long long lengthInSamples) noexcept;

// The set with one more cue after the last one, or nothing when the set is empty or full or
// the new cue would make a slice shorter than the minimum (or is not a number).
std::optional<ChopCuePoints> appendChopCuePoint(ChopCuePoints cues, double position, long long lengthInSamples);

// Moves cue `index` (never the first) to `position`, clamped so both neighbouring slices keep
// the minimum length where the neighbours leave room for it. Returns false, leaving the set
// unchanged, when the index is out of range, the position is not a number, or the neighbours
// are so close that no position keeps the cues strictly increasing.
bool tryMoveChopCuePoint(ChopCuePoints& cues, int index, double position, long long lengthInSamples);

// As tryMoveChopCuePoint, returning the moved set, or the set unchanged when the move is refused.
ChopCuePoints moveChopCuePoint(ChopCuePoints cues, int index, double position, long long lengthInSamples);

// Builds a valid set from raw positions: drops anything outside 0..1 (1 excluded) and NaN,
// sorts, drops cues closer than the minimum slice to the previous one, puts a cue at 0 first
// and keeps at most 64. The mode is `manual`; callers set the mode they mean afterwards.
ChopCuePoints sanitizeChopCuePoints(std::vector<double> positions, long long lengthInSamples);

} // namespace nolk::domain
