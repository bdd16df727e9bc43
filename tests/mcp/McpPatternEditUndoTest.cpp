// Pattern edits by the event and step tools on a pattern of many runs of events, undone and
// redone one by one on the controller's own undo history: each undo gives back the sequencer
// state exactly as it was before its edit, each redo the state after it, and the project keeps
// the engine's text throughout.
#include "McpSequencerToolFixture.h"
#include "mcp/McpJson.h"
#include "sequencer/Pattern.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nolk::mcp::test
{
namespace
{
using json::object;

TEST(McpPatternEditUndoTest, EachUndoAndRedoGivesBackTheStateOfItsEdit)
{
    McpSequencerToolFixture f;
    const auto pattern = f.makePattern(0, 16);
    sequencer::PadEventDefaults defaults;
    defaults.lengthTicks = 12;
    std::vector<std::uint64_t> events;
    for (std::int64_t tick = 0; tick < 6144; tick += 20)
        events.push_back(f.patterns().addEvent(pattern, tick % 40 == 0 ? 0 : 1, tick, defaults));
    runtime::EngineSessionSequencer sequencer(f.engine());
    f.session().markSequencerStateDirty(sequencer, false);
    f.hooks->sequencerRecorder.refreshSequencerUndoSnapshots();

    const auto id = static_cast<juce::int64>(pattern);
    const auto event = [](std::uint64_t eventId) { return static_cast<juce::int64>(eventId); };
    const std::vector<McpSequencerToolFixture::Call> calls {
        { "nolk_add_pattern_event", object({ { "patternId", id }, { "groupIndex", 1 }, { "padIndex", 1 }, { "startTick", 3001 } }) },
        { "nolk_update_pattern_event", object({ { "patternId", id }, { "eventId", event(events[100]) }, { "velocity", 20 }, { "key", 70 } }) },
        { "nolk_update_pattern_event", object({ { "patternId", id }, { "eventId", event(events[5]) }, { "startTick", 6000 } }) },
        { "nolk_set_step", object({ { "patternId", id }, { "groupIndex", 1 }, { "padIndex", 3 }, { "stepIndex", 9 }, { "enabled", true }, { "velocity", 64 } }) },
        { "nolk_set_step", object({ { "patternId", id }, { "groupIndex", 1 }, { "padIndex", 1 }, { "stepIndex", 10 }, { "enabled", false } }) },
        { "nolk_move_step", object({ { "patternId", id }, { "groupIndex", 1 }, { "padIndex", 1 }, { "sourceStepIndex", 20 }, { "destinationStepIndex", 21 } }) },
        { "nolk_remove_pattern_event", object({ { "patternId", id }, { "eventId", event(events[200]) } }) },
    };

    std::vector<std::string> states { f.engine().saveSequencerStateJson() };
    ASSERT_NO_FATAL_FAILURE(f.callEachAsAnEdit(calls, states));
    ASSERT_EQ(f.hooks->undoNames().size(), calls.size());
    ASSERT_NO_FATAL_FAILURE(f.expectEachUndoAndRedoGivesBack(states));
}

} // namespace
} // namespace nolk::mcp::test
