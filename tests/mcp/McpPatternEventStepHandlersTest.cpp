// The pattern event and step tools on the controller's own sequencer undo recorder: which event
// a step shows (on a grid and with free timing), what each call changes and names, and that
// every refusal and every call with nothing to do leaves the sequencer, the generation and the
// undo history as they were.
#include "McpResultChecks.h"
#include "McpSequencerToolFixture.h"
#include "mcp/McpJson.h"
#include "mcp/tools/McpPatternEventStepHandlers.h"
#include "sequencer/Pattern.h"
#include "tests/sequencer/PatternEngineTestAccess.h"

#include <gtest/gtest.h>

#include <vector>

namespace nolk::mcp::test
{
namespace
{
using json::object;
using Make = ToolHandler (*)(McpSequencerEditSources);
using Names = std::vector<juce::String>;

// Group A's pattern of 2 bars of 4/4 at 1/16 (32 steps of 24 ticks), events on pad A1.
struct EventBench : McpSequencerToolFixture
{
    EventBench() { pattern = makePattern(0, 2); }

    // Velocity 80, key 62 and length 12 all differ from the 100, 60 and 24 that a newly lit step
    // gets, so a check can tell an event that was kept from one made afresh. The pad counts from 0
    // here, while the tools' padIndex counts from 1.
    std::uint64_t hit(std::int64_t tick, int pad = 0)
    {
        sequencer::PadEventDefaults defaults;
        defaults.velocity = 80;
        defaults.key = 62;
        defaults.lengthTicks = 12;
        const auto id = patterns().addEvent(pattern, pad, tick, defaults);
        EXPECT_NE(id, 0u);
        return id;
    }

    // A failed ASSERT leaves only this function, so the calling test would go on with the grid
    // still set.
    void freeTiming() { ASSERT_TRUE(patterns().setPatternTiming(pattern, sequencer::TimingDivision::NoGrid)); }

    const sequencer::PadPhrase* phrase(int pad = 0) { return patterns().findPadPhrase(pattern, pad); }

    // Gives the ticks in the order the phrase holds them, and an empty list when the pad has no
    // phrase.
    std::vector<std::int64_t> ticks(int pad = 0)
    {
        std::vector<std::int64_t> result;
        if (const auto* p = phrase(pad))
            for (const auto& event : p->events)
                result.push_back(event.startTick);
        return result;
    }

    // Searches pad A1 only, so an event on another pad gives nullptr. The pointer leads into the
    // phrase itself and should be used before the next edit.
    const sequencer::PadEvent* event(std::uint64_t id)
    {
        if (const auto* p = phrase())
            for (const auto& e : p->events)
                if (e.eventId == id)
                    return &e;
        return nullptr;
    }

    juce::var args(std::initializer_list<std::pair<juce::Identifier, juce::var>> more) const
    {
        auto arguments = object({ { "patternId", static_cast<juce::int64>(pattern) } });
        for (const auto& [name, value] : more)
            arguments.getDynamicObject()->setProperty(name, value);
        return arguments;
    }

    // The extra members are set last and replace those of the same name, so passing groupIndex 2
    // turns the call towards group B while the rest stays.
    juce::var step(int stepIndex, bool enabled, std::initializer_list<std::pair<juce::Identifier, juce::var>> more = {})
    {
        auto arguments = args({ { "groupIndex", 1 }, { "padIndex", 1 }, { "stepIndex", stepIndex }, { "enabled", enabled } });
        for (const auto& [name, value] : more)
            arguments.getDynamicObject()->setProperty(name, value);
        return arguments;
    }

    std::uint64_t pattern = 0;
    // Set by a case's prepare function and read later by its arguments and check; 0 until then.
    std::uint64_t firstEvent = 0;
};

class McpPatternEventStepHandlersTest : public ::testing::Test
{
};

TEST_F(McpPatternEventStepHandlersTest, AStepShowsTheEventOnItsGridTickOrNearestToItWithFreeTiming)
{
    struct Case
    {
        const char* label;
        bool free;
        std::vector<std::int64_t> ticks;
        int step;
        int expectedIndex; // index into ticks, -1 for none
    };
    // With free timing the step is the tick divided by 24 and rounded, modulo 32: 760 / 24 is
    // 31.67, which rounds to 32 and wraps to 0. Among 14, 26 and 35 the distances to tick 24 are
    // 10, 2 and 11, so 26 is shown; 20 and 28 are both 4 away.
    const std::vector<Case> cases {
        { "on the grid tick", false, { 48 }, 2, 0 },
        { "one tick late on a grid", false, { 49 }, 2, -1 },
        { "the first of two on one grid tick", false, { 24, 24 }, 1, 0 },
        { "free: 35 rounds down to step 1", true, { 35 }, 1, 0 },
        { "free: 36 rounds up to step 2", true, { 36 }, 2, 0 },
        { "free: 36 is not step 1", true, { 36 }, 1, -1 },
        { "free: 760 wraps to step 0 of 32", true, { 760 }, 0, 0 },
        { "free: the nearest of those on the step", true, { 14, 26, 35 }, 1, 1 },
        { "free: a tie goes to the earlier", true, { 20, 28 }, 1, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        EventBench bench;
        if (c.free)
            bench.freeTiming();
        std::vector<std::uint64_t> ids;
        for (const auto tick : c.ticks)
            ids.push_back(bench.hit(tick));
        const auto& pattern = *bench.patterns().findPattern(bench.pattern);
        const auto shown = eventIdForStepIndex(bench.phrase(), pattern, sequencer::patternMetrics(pattern), c.step);
        // Ids follow the phrase order, which sorts by tick.
        std::uint64_t expected = 0;
        // The event is looked up by tick in phrase order, not taken from ids by index, so with two
        // events on one tick the expected one is the first in the phrase. For -1 the expected id
        // stays 0, the answer for an empty step.
        if (c.expectedIndex >= 0)
            for (const auto& event : bench.phrase()->events)
                if (event.startTick == c.ticks[static_cast<std::size_t>(c.expectedIndex)]
                    && std::find(ids.begin(), ids.end(), event.eventId) != ids.end())
                {
                    expected = event.eventId;
                    break;
                }
        EXPECT_EQ(shown, expected);
    }
}

TEST_F(McpPatternEventStepHandlersTest, EachCallMakesItsChangeAsOneStepOrChangesNothing)
{
    struct Case
    {
        const char* label;
        Make tool;
        std::function<void(EventBench&)> prepare;
        // A function rather than a value, because event ids exist only once prepare has run on the
        // bench.
        std::function<juce::var(EventBench&)> arguments;
        std::string error;       // empty: answered
        // Read only when an error is expected; an answered case is judged by its stepName instead.
        bool gestureOpened;      // for a refusal: the session refused after the gesture opened
        // May be left empty, and runs only for answered calls.
        std::function<void(EventBench&, const juce::var&)> check;
        const char* stepName;    // nullptr for an answer without a change
    };
    const auto nothing = [](EventBench&) {};
    const auto hitAt0 = [](EventBench& b) { b.firstEvent = b.hit(0); };
    // The most events a pattern holds, all on pad A1 and none on a step.
    const auto fill = [](EventBench& b) {
        // Writes straight into the stored pattern instead of adding 8192 events one by one. All of
        // them sit at tick 1, which is no step's tick on the grid, so no step is lit. The cases
        // that use this aim at pad 2, which shows that the limit counts the whole pattern and not
        // one pad.
        auto& phrase = sequencer::SequencerPatternEngineTestAccess::pattern(b.patterns(), b.pattern).padPhrases;
        phrase.push_back({ 1000000, 0, 0, {} });
        for (std::uint64_t id = 1; id <= 8192; ++id)
            phrase.back().events.push_back({ 1000000 + id, 1, 12 });
    };
    const auto eventArgs = [](std::initializer_list<std::pair<juce::Identifier, juce::var>> more) {
        std::vector<std::pair<juce::Identifier, juce::var>> members(more);
        // The members are copied into a vector because the initializer list's array is gone by the
        // time the returned function runs. The event id is read at that later call, after prepare
        // has set it.
        return [members](EventBench& b) {
            auto arguments = b.args({ { "eventId", static_cast<juce::int64>(b.firstEvent) } });
            for (const auto& [name, value] : members)
                arguments.getDynamicObject()->setProperty(name, value);
            return arguments;
        };
    };

    const std::vector<Case> cases {
        { "the last of 32 steps", handlers::setStep, nothing, [](EventBench& b) { return b.step(31, true); }, "", true,
          [](EventBench& b, const juce::var& answer) {
              // Steps count from 0, so the last of 32 is 31, at tick 31 x 24 = 744.
              EXPECT_EQ(b.ticks(), (std::vector<std::int64_t> { 744 }));
              // The comparison includes the order of the members, so moving one in the answer
              // fails here.
              EXPECT_EQ(memberNames(answer),
                        juce::StringArray({ "ok", "modelGeneration", "patternId", "groupIndex", "padIndex",
                                            "stepIndex", "enabled", "stepCount", "activeSteps", "event" }));
              EXPECT_EQ(json::toOneLineText(answer["activeSteps"]), "[31]");
          },
          "Edit steps" },
        { "one step past the pattern", handlers::setStep, nothing, [](EventBench& b) { return b.step(32, true); },
          "stepIndex 32 is out of range; pattern has 32 steps", false, {}, nullptr },
        { "a new step's defaults", handlers::setStep, nothing, [](EventBench& b) { return b.step(4, true); }, "", true,
          [](EventBench&, const juce::var& answer) {
              // Step 4 starts at tick 4 x 24 = 96, and without a given length the event lasts one
              // whole step of 24 ticks.
              const auto& event = answer["event"];
              EXPECT_EQ(static_cast<juce::int64>(event["startTick"]), 96);
              EXPECT_EQ(static_cast<int>(event["velocity"]), 100);
              EXPECT_EQ(static_cast<int>(event["key"]), 60);
              EXPECT_EQ(static_cast<juce::int64>(event["lengthTicks"]), 24);
          },
          "Edit steps" },
        { "a lit step enabled again", handlers::setStep, hitAt0, [](EventBench& b) { return b.step(0, true); }, "", false,
          [](EventBench&, const juce::var& answer) { EXPECT_FALSE(answer.hasProperty("event")); }, nullptr },
        { "an empty step disabled", handlers::setStep, nothing, [](EventBench& b) { return b.step(3, false); }, "", false,
          {}, nullptr },
        { "a step whose event is a tick late, disabled", handlers::setStep, [](EventBench& b) { b.hit(73); },
          [](EventBench& b) { return b.step(3, false); }, "", false, {}, nullptr },
        { "a lit step given a velocity", handlers::setStep, hitAt0,
          [](EventBench& b) { return b.step(0, true, { { "velocity", 90 } }); }, "", true,
          [](EventBench& b, const juce::var& answer) {
              // Only the velocity was passed, so key and length must keep the values from hit().
              // The same event id shows that the event was changed in place and not removed and
              // added again.
              const auto* event = b.event(b.firstEvent);
              ASSERT_NE(event, nullptr);
              EXPECT_EQ(event->velocity, 90);
              EXPECT_EQ(event->key, 62);
              EXPECT_EQ(event->lengthTicks, 12);
              EXPECT_EQ(static_cast<juce::int64>(answer["event"]["eventId"]), static_cast<juce::int64>(b.firstEvent));
          },
          "Edit steps" },
        { "a bad property before any change", handlers::setStep, nothing,
          [](EventBench& b) { return b.step(5, true, { { "panPercent", 101 } }); },
          "panPercent must be between -100 and 100", false, {}, nullptr },
        { "a lit step disabled", handlers::setStep, hitAt0, [](EventBench& b) { return b.step(0, false); }, "", true,
          [](EventBench& b, const juce::var& answer) {
              EXPECT_TRUE(b.ticks().empty());
              // Turning a step off still answers with an event member, but an empty one; removing
              // an event by its id leaves the member out.
              EXPECT_EQ(json::toOneLineText(answer["event"]), "{}");
          },
          "Edit steps" },
        { "free timing: every event rounding to the step goes", handlers::setStep,
          [](EventBench& b) {
              // Divided by 24, ticks 20, 24 and 35 round to step 1 and 36 rounds to step 2, so
              // only 36 stays.
              b.freeTiming();
              for (const auto tick : { 20, 24, 35, 36 })
                  b.hit(tick);
          },
          [](EventBench& b) { return b.step(1, false); }, "", true,
          [](EventBench& b, const juce::var&) { EXPECT_EQ(b.ticks(), (std::vector<std::int64_t> { 36 })); }, "Edit steps" },
        { "a move to the next page", handlers::moveStep, nothing,
          [](EventBench& b) {
              // Counted from 0, the pages are steps 0 to 15 and 16 to 31, so these neighbours lie
              // on different pages.
              return b.args({ { "groupIndex", 1 }, { "padIndex", 1 }, { "sourceStepIndex", 15 },
                              { "destinationStepIndex", 16 } });
          },
          "sourceStepIndex and destinationStepIndex must be on the same 16-step page", false, {}, nullptr },
        { "a move of an empty step onto itself", handlers::moveStep, nothing,
          [](EventBench& b) {
              // Source and destination are equal here too, yet the empty source is what gets
              // named, so that check comes before the one for equal steps. The next case has the
              // same arguments with the step lit.
              return b.args({ { "groupIndex", 1 }, { "padIndex", 1 }, { "sourceStepIndex", 3 },
                              { "destinationStepIndex", 3 } });
          },
          "Source step is empty", false, {}, nullptr },
        { "a move of a lit step onto itself", handlers::moveStep, hitAt0,
          [](EventBench& b) {
              return b.args({ { "groupIndex", 1 }, { "padIndex", 1 }, { "sourceStepIndex", 0 },
                              { "destinationStepIndex", 0 } });
          },
          "sourceStepIndex and destinationStepIndex are the same", false, {}, nullptr },
        { "a move from step 1 to step 5", handlers::moveStep, hitAt0,
          [](EventBench& b) {
              return b.args({ { "groupIndex", 1 }, { "padIndex", 1 }, { "sourceStepIndex", 0 },
                              { "destinationStepIndex", 4 } });
          },
          "", true,
          [](EventBench& b, const juce::var& answer) {
              // The event lands on 4 x 24 = 96 and keeps the velocity of 80 from hit(), so it was
              // moved and not made anew. The arguments count steps from 0, while the undo name
              // counts from 1 with two digits.
              EXPECT_EQ(b.ticks(), (std::vector<std::int64_t> { 96 }));
              EXPECT_EQ(json::toOneLineText(answer["activeSteps"]), "[4]");
              EXPECT_EQ(static_cast<int>(answer["event"]["velocity"]), 80);
          },
          "Move step 01 to 05 for GROUP A PAD 1" },
        { "a step lit on a pad of another group", handlers::setStep, nothing,
          [](EventBench& b) { return b.step(3, true, { { "groupIndex", 2 } }); },
          "GROUP B PAD 1 is outside the pattern's group, GROUP A", false, {}, nullptr },
        { "a step of another group's pad turned off", handlers::setStep, nothing,
          [](EventBench& b) { return b.step(3, false, { { "groupIndex", 2 } }); }, "", false, {}, nullptr },
        { "an event added to a full pattern", handlers::addPatternEvent, fill,
          [](EventBench& b) { return b.args({ { "groupIndex", 1 }, { "padIndex", 2 }, { "startTick", 0 } }); },
          "The pattern holds 8192 events, the most a pattern can hold.", false, {}, nullptr },
        { "a step lit in a full pattern", handlers::setStep, fill,
          [](EventBench& b) { return b.step(5, true, { { "padIndex", 2 } }); },
          "The pattern holds 8192 events, the most a pattern can hold.", false, {}, nullptr },
        { "an event for a pad of another group", handlers::addPatternEvent, nothing,
          [](EventBench& b) { return b.args({ { "groupIndex", 2 }, { "padIndex", 1 }, { "startTick", 0 } }); },
          "Pattern event add was rejected", true, {}, nullptr },
        { "an event added with its properties", handlers::addPatternEvent, nothing,
          [](EventBench& b) {
              // Tick 50 lies on no step, which this tool accepts. The velocity is left out and
              // falls back to 100.
              return b.args({ { "groupIndex", 1 }, { "padIndex", 4 }, { "startTick", 50 }, { "key", 70 },
                              { "sliceNumber", 3 } });
          },
          "", true,
          [](EventBench& b, const juce::var& answer) {
              // padIndex 4 is pad 3 in the bench's count from 0.
              EXPECT_EQ(b.ticks(3), (std::vector<std::int64_t> { 50 }));
              EXPECT_EQ(static_cast<int>(answer["event"]["key"]), 70);
              EXPECT_EQ(static_cast<int>(answer["event"]["sliceNumber"]), 3);
              EXPECT_EQ(static_cast<int>(answer["event"]["velocity"]), 100);
          },
          "Add pattern event for GROUP A PAD 4" },
        { "a move to the pattern's end", handlers::updatePatternEvent, hitAt0, eventArgs({ { "startTick", 768 } }),
          "Pattern event move was rejected", true, {}, nullptr },
        { "a move to the last tick", handlers::updatePatternEvent, hitAt0, eventArgs({ { "startTick", 767 } }), "",
          true,
          [](EventBench& b, const juce::var& answer) {
              // The pattern has 2 x 16 x 24 = 768 ticks, so 767 is the last valid start and 768 is
              // refused above. The length of 12 is cut to the 1 tick that remains before the end.
              EXPECT_EQ(static_cast<juce::int64>(answer["event"]["startTick"]), 767);
              EXPECT_EQ(static_cast<juce::int64>(answer["event"]["lengthTicks"]), 1);
              EXPECT_EQ(b.ticks(), (std::vector<std::int64_t> { 767 }));
          },
          "Edit pattern event" },
        { "a move with a velocity out of range", handlers::updatePatternEvent, [](EventBench& b) { b.firstEvent = b.hit(48); },
          eventArgs({ { "startTick", 0 }, { "velocity", 200 } }), "velocity must be between 1 and 127", false, {},
          nullptr },
        { "an event that is not there", handlers::updatePatternEvent, hitAt0,
          [](EventBench& b) { return b.args({ { "eventId", 999999 }, { "velocity", 200 } }); },
          "Unknown patternId or eventId", false, {}, nullptr },
        { "an event removed", handlers::removePatternEvent, hitAt0, eventArgs({}), "", true,
          [](EventBench& b, const juce::var& answer) {
              EXPECT_TRUE(b.ticks().empty());
              EXPECT_FALSE(answer.hasProperty("event"));
          },
          "Remove pattern event" },
        { "an event id past 32 bits", handlers::removePatternEvent, nothing,
          [](EventBench& b) { return b.args({ { "eventId", juce::int64 { 2147483648 } } }); },
          "eventId must be between 1 and 2147483647", false, {}, nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        // Each case gets a fresh bench, so no events, calls or undo steps carry over from the one
        // before.
        EventBench bench;
        c.prepare(bench);
        // The preparation edits the engine directly, so the session is told of it before the
        // snapshot is taken. The recorded calls are cleared as well, so that what is counted below
        // comes from the tool alone.
        runtime::EngineSessionSequencer sequencer(bench.engine());
        bench.session().markSequencerStateDirty(sequencer, false);
        bench.hooks->calls.clear();
        const auto before = bench.snapshot();
        const auto ticksBefore = bench.ticks();

        juce::var answer;
        // The factory gets the bench's sources and the handler it returns is called at once.
        // messageOf gives the text of the refusal, or "no error" when nothing was thrown.
        const auto error = messageOf([&] { answer = c.tool(bench.sources())(c.arguments(bench)); });
        if (! c.error.empty())
        {
            EXPECT_EQ(error, c.error);
            EXPECT_TRUE(bench.unchangedSince(before));
            EXPECT_EQ(bench.ticks(), ticksBefore);
            // A refusal by the session comes after the gesture has begun, which still has to be
            // finished, so two calls are recorded. A refusal by the tool's own checks comes
            // earlier and records none.
            EXPECT_EQ(bench.hooks->calls.size(), c.gestureOpened ? 2u : 0u);
            continue;
        }
        ASSERT_EQ(error, "no error");
        // The answer must carry the generation as it stands after the change, not the one from
        // before the call.
        EXPECT_EQ(static_cast<int>(answer["modelGeneration"]), static_cast<int>(bench.session().getModelGeneration()));
        if (c.check)
            c.check(bench, answer);
        // A call with nothing to do is answered like any other but must not open a gesture, or the
        // user would get an undo step that does nothing.
        if (c.stepName == nullptr)
        {
            EXPECT_TRUE(bench.unchangedSince(before));
            EXPECT_TRUE(bench.hooks->calls.empty());
            continue;
        }
        // After a change the project must hold the same text that the engine would save now.
        EXPECT_EQ(bench.session().getProject().sequencerStateJson(), bench.engine().saveSequencerStateJson());
        EXPECT_EQ(bench.hooks->undoNames(), (Names { c.stepName }));
        // The whole list is compared, so an extra, missing or swapped gesture call fails the case.
        EXPECT_EQ(bench.hooks->calls,
                  (std::vector<std::string> { std::string("beginSequencer ") + c.stepName, "finishSequencer" }));
    }
}

TEST_F(McpPatternEventStepHandlersTest, EventDefaultsReadEveryPropertyInOrder)
{
    // The second argument is the length used when lengthTicks is absent: 48 here, while the given
    // 5 replaces it below.
    const auto defaults = eventDefaultsFromArgs(object({}), 48);
    EXPECT_EQ(defaults.velocity, 100);
    EXPECT_EQ(defaults.key, 60);
    EXPECT_EQ(defaults.lengthTicks, 48);
    EXPECT_EQ(defaults.nudgePercent, 0);
    EXPECT_EQ(defaults.panPercent, 0);
    EXPECT_EQ(defaults.sliceNumber, 0);

    const auto given = eventDefaultsFromArgs(object({ { "velocity", 1 }, { "key", 127 }, { "lengthTicks", 5 },
                                                      { "nudgePercent", -30 }, { "panPercent", 100 },
                                                      { "sliceNumber", 64 } }),
                                             48);
    // The members stand in the order velocity, key, length, nudge, pan, slice. Several sit on the
    // edge of their range, such as velocity 1, key 127 and pan 100, so the limits themselves are
    // accepted.
    EXPECT_EQ(given, (sequencer::PadEventDefaults { 1, 127, 5, -30, 100, 64 }));

    // The first bad one in the table's order is the one named.
    EXPECT_EQ(messageOf([] { eventDefaultsFromArgs(object({ { "sliceNumber", 65 }, { "key", 128 } }), 24); }),
              "key must be between 0 and 127");
    // One tick is the shortest length accepted, the same length that an event moved to the
    // pattern's last tick is left with.
    EXPECT_EQ(messageOf([] { eventDefaultsFromArgs(object({ { "lengthTicks", 0 } }), 24); }),
              "lengthTicks must be between 1 and 2147483647");
}

} // namespace
} // namespace nolk::mcp::test
