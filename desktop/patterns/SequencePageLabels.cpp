/*
 * Looks up a sequence or pattern in an engine that may be null and turns its stored name into
 * display text, with a numbered default when the name is blank or only repeats that default.
 */
#include "desktop/patterns/SequencePageLabels.h"

#include "desktop/patterns/PatternPageSelection.h"
#include "platform/UnicodeText.h"
#include "sequencer/Pattern.h"
#include "sequencer/SequencerPatternEngine.h"
#include "sequencer/SequencerSequenceEngine.h"

namespace nolk::desktop
{

juce::String sequencePageLabel(const sequencer::SequencerSequenceEngine* sequences, std::uint8_t number)
{
    // Number 0 is displayed as 1, but the lookup below still uses the raw 0.
    const auto fallback = "SEQUENCE " + juce::String(number == 0 ? 1 : static_cast<int>(number));
    const auto* sequence = sequences != nullptr ? sequences->findSequence(number) : nullptr;
    if (sequence == nullptr)
        return fallback;
    const auto name = sequence->name.trim();
    if (name.isEmpty() || name.equalsIgnoreCase(fallback))
        return fallback;
    return platform::upperCaseText(name);
}

juce::String sequencePatternLabel(const sequencer::SequencerPatternEngine* patterns, std::uint64_t patternId)
{
    const auto* pattern = patterns != nullptr ? patterns->findPattern(patternId) : nullptr;
    if (pattern == nullptr)
        return "PATTERN";
    const auto name = pattern->name.trim();
    // A found pattern proves the engine pointer is not null, so it can be dereferenced here. The
    // slot is zero-based: slot 0 gives "PATTERN 1".
    const int slot = patternSlotInGroup(*patterns, patternId);
    if (slot < 0)
        return name.isEmpty() ? juce::String("PATTERN") : platform::upperCaseText(name);
    const auto fallback = "PATTERN " + juce::String(slot + 1);
    if (name.isEmpty() || name.equalsIgnoreCase(fallback))
        return fallback;
    return platform::upperCaseText(name);
}

} // namespace nolk::desktop
