#pragma once

// What a sequence dragged from the pool onto the song timeline carries, and its checked reader.
#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>

namespace nolk::desktop
{

// The "type" of a sequence drag description.
inline constexpr const char* sequenceDragType = "nolkstudio.desktop.sequence";

struct SequenceDragInfo
{
    std::uint8_t sequenceNumber = 0; // 1..255 in every read result
    juce::String name;
    std::int32_t bars = 1;           // at least 1
    std::int32_t signatureNumerator = 4;
    std::int32_t signatureDenominator = 4;
};

// Empty unless the value is an object of the sequence type whose number reads above 0. Every
// member is read through its text: the number is clamped to 0..255, bars below 2 read as 1, a
// signature that is not a valid pair reads as 4/4, and a blank name as "SEQUENCE <number>".
std::optional<SequenceDragInfo> sequenceDragInfoFromDescription(const juce::var& description);

} // namespace nolk::desktop
