#pragma once

#include "tests/support/JsonKeys.h"

#include "sequencer/SequencePatternSlot.h"
#include "sequencer/SequencerPatternEngine.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace nolk::sequencer::test
{

// Counts notifications and records the revision the engine showed at each, so a test can
// check that every change makes exactly one step and that the listener sees it complete.
class CountingListener : public SequencerPatternEngine::Listener
{
public:
    explicit CountingListener(const SequencerPatternEngine& engineToWatch) : engine(engineToWatch) {}

    void sequencerPatternEngineChanged() override
    {
        ++calls;
        lastRevisionSeen = engine.getRevision();
    }

    const SequencerPatternEngine& engine;
    int calls { 0 };
    std::uint64_t lastRevisionSeen { 0 };
};

inline juce::var parseJson(const char* text)
{
    juce::var result;
    const auto parsed = juce::JSON::parse(juce::String::fromUTF8(text), result);
    EXPECT_TRUE(parsed.wasOk()) << parsed.getErrorMessage();
    return result;
}

inline juce::String toJsonText(const juce::var& value)
{
    return juce::JSON::toString(value, true);
}

using nolk::test::keysOf;

// A pattern slot of a sequence: the pattern's group, its id and where it starts.
inline SequencePatternSlot slot(int group, std::uint64_t patternId, std::int64_t startTick)
{
    return { static_cast<std::uint8_t>(group), patternId, startTick };
}

} // namespace nolk::sequencer::test

// Readable failure messages for the records compared in the tests.
namespace nolk::sequencer
{
inline void PrintTo(const SequencePatternSlot& slot, std::ostream* out)
{
    *out << "{group " << static_cast<int>(slot.groupIndex) << ", pattern " << slot.patternId << ", tick " << slot.startTick << "}";
}

inline void PrintTo(const PadEvent& event, std::ostream* out)
{
    *out << "{id " << event.eventId << ", tick " << event.startTick << ", length " << event.lengthTicks << ", velocity "
         << static_cast<int>(event.velocity) << ", nudge " << static_cast<int>(event.nudgePercent) << ", key "
         << static_cast<int>(event.key) << ", pan " << static_cast<int>(event.panPercent) << ", slice "
         << static_cast<int>(event.sliceNumber) << "}";
}
} // namespace nolk::sequencer
