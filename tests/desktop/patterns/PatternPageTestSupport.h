#pragma once

// What the pattern pages' end-to-end tests share: colour distances for screenshot probes and the
// events of a pattern as a saved package holds them.
#include "tests/desktop/SavedSequencerState.h"

#include "sequencer/Pattern.h"
#include "sequencer/SequencerPatternEngine.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

namespace nolk::test
{

inline int colourDistance(juce::Colour a, juce::Colour b)
{
    return std::abs(a.getRed() - b.getRed()) + std::abs(a.getGreen() - b.getGreen()) + std::abs(a.getBlue() - b.getBlue());
}

inline bool coloursNear(juce::Colour a, juce::Colour b, int tolerance = 6)
{
    return colourDistance(a, b) <= tolerance;
}

struct SavedPatternEvent
{
    std::int64_t tick, length;
    int key, velocity;
    bool operator==(const SavedPatternEvent&) const = default;
};

// The events of the saved patterns named `name`, in their phrases' order; nothing when the
// package cannot be read.
inline std::optional<std::vector<SavedPatternEvent>> savedPatternEvents(const juce::File& package, const juce::String& name)
{
    const auto engine = loadSavedSequencerState(package);
    if (engine == nullptr)
        return std::nullopt;
    std::vector<SavedPatternEvent> events;
    auto& patterns = engine->sequencerPatternEngine();
    for (int index = 0; index < patterns.getPatternCount(); ++index)
    {
        const auto* pattern = patterns.findPattern(patterns.getPatternIdAt(index));
        if (pattern == nullptr || pattern->name != name)
            continue;
        for (const auto& phrase : pattern->padPhrases)
            for (const auto& event : phrase.events)
                events.push_back({ event.startTick, event.lengthTicks, event.key, event.velocity });
    }
    return events;
}

} // namespace nolk::test
