/*
 * Looks up the display label and the service id of a stem in one shared table, so that the two
 * cannot drift apart.
 */
#include "ui/pads/StemSeparationTargetNames.h"

#include <array>
#include <utility>

namespace nolk::ui
{

namespace
{
// The enum value is used directly as the index, so the rows must stay in the order of
// StemSeparationTarget.
constexpr std::array<std::pair<const char*, const char*>, 9> stemTable { {
    { "VOCAL", "vocals" },
    { "DRUMS", "drum" },
    { "BASS", "bass" },
    { "PIANO", "piano" },
    { "ELECTRIC GUITAR", "electric_guitar" },
    { "ACOUSTIC GUITAR", "acoustic_guitar" },
    { "SYNTH", "synthesizer" },
    { "STRINGS", "strings" },
    { "WIND", "wind" },
} };

// The range check covers values cast from outside the enum; null becomes an empty string in both
// callers.
const std::pair<const char*, const char*>* stemEntry(StemSeparationTarget target)
{
    const auto index = static_cast<int>(target);
    if (index < 0 || index >= static_cast<int>(stemTable.size()))
        return nullptr;
    return &stemTable[static_cast<std::size_t>(index)];
}
} // namespace

juce::String stemSeparationLabel(StemSeparationTarget target)
{
    const auto* entry = stemEntry(target);
    return entry != nullptr ? juce::String(entry->first) : juce::String();
}

juce::String stemSeparationLalalStemId(StemSeparationTarget target)
{
    const auto* entry = stemEntry(target);
    return entry != nullptr ? juce::String(entry->second) : juce::String();
}

} // namespace nolk::ui

