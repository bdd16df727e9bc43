#pragma once

#include "sequencer/PadPhrase.h"
#include "sequencer/realtime/PatternMetrics.h"
#include "sequencer/realtime/TimingDivision.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace nolk::sequencer
{

// A pattern of one group: per pad of the group with content, one phrase of events.
struct Pattern
{
    std::uint64_t patternId { 0 };
    std::uint8_t groupIndex { 0 };       // 0..7
    juce::String name;
    std::int32_t bars { 2 };             // 1..64, never below the signature's minimum
    std::int32_t signatureNumerator { 4 };
    std::int32_t signatureDenominator { 4 };
    TimingDivision timing { TimingDivision::Sixteenth };
    std::int32_t swingPercent { 50 };    // 50..75, 50 is straight
    std::int32_t humanizePercent { 0 };  // 0..99
    std::int32_t probabilityPercent { 0 }; // 0..99
    std::vector<PadPhrase> padPhrases;   // in creation order, at most one per pad

    bool operator==(const Pattern&) const = default;
};

int minimumPatternBars(const Pattern& pattern) noexcept;
std::int64_t ticksPerBar(const Pattern& pattern) noexcept;
PatternMetrics patternMetrics(const Pattern& pattern) noexcept;

// Effective bars (raised to the minimum, capped at 64) x the signature's bar.
std::int64_t patternLengthTicks(const Pattern& pattern) noexcept;

} // namespace nolk::sequencer
