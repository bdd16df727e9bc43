#pragma once

// The description a pattern carries while it is dragged from the pattern pages or the pool
// onto the song timeline: its keys, the text form of the miniature's notes, the checked reader
// and the fixed colour of each group. Free functions without state, message thread only.
#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace nolk::sequencer
{
struct Pattern;
}

namespace nolk::desktop
{

// The "type" of a pattern drag description.
inline constexpr const char* patternDragType = "nolkstudio.desktop.pattern";

// One note of a pattern's miniature.
struct PatternPreviewNote
{
    std::int32_t tick { 0 };   // from the pattern start
    std::int32_t length { 0 }; // above 0 in every built or decoded list
    std::int32_t lane { 0 };   // the pad's slot in its group, 0..15

    bool operator==(const PatternPreviewNote&) const = default;
};

// A description read back; a returned value always names a pattern and has notes.
struct PatternDragInfo
{
    std::uint64_t patternId { 0 };
    juce::String name;
    std::int32_t bars { 1 };
    std::int32_t signatureNumerator { 4 };
    std::int32_t signatureDenominator { 4 };
    std::int32_t groupIndex { 0 };
    std::vector<PatternPreviewNote> notes;
};

// The group's colour; indexes outside 0..7 take the nearest end.
juce::Colour patternGroupColour(int groupIndex);

// Per phrase in stored order, per event in stored order; events without length are left out.
std::vector<PatternPreviewNote> patternPreviewNotesForPattern(const sequencer::Pattern& pattern);
// "tick,length,lane" per note, joined by ";"; empty for a pattern without notes.
juce::String encodePatternPreviewNotes(const sequencer::Pattern& pattern);
juce::String encodePatternPreviewNotes(const std::vector<PatternPreviewNote>& notes);
// Pieces without exactly three fields and notes without length are skipped; lanes are
// clamped to 0..15.
std::vector<PatternPreviewNote> decodePatternPreviewNotes(const juce::String& text);

// Empty unless the value is an object of the pattern type with a non-zero id and at least one
// note. Every property is read through its text, so numbers written as text read the same.
std::optional<PatternDragInfo> patternDragInfoFromDescription(const juce::var& description);

// The full description of a pattern, its keys in the order readers expect.
juce::var makePatternDragDescription(const sequencer::Pattern& pattern, const juce::String& name);
// A description that carries only the type (the page has no pattern to give).
juce::var makeEmptyPatternDragDescription();

} // namespace nolk::desktop
