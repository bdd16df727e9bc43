// Edits made inside hosted plug-ins' own editors as undo steps, over the real Test Gain and Test
// Synth: when a change settles, when the quiet commit comes, what a step is called and holds,
// and what undo and redo write back. Ticks are stepped by hand.
#include "desktop/controller/DesktopUndoRedoService.h"
#include "desktop/pluginhost/DesktopExternalPluginHostParameterUndoAction.h"
#include "tests/desktop/HostedPluginFixture.h"
#include "tests/desktop/PluginInstanceDouble.h"
#include "tests/support/MessageLoop.h"

#include <stdexcept>

namespace nolk::test
{
namespace
{
using desktop::ExternalPluginLoadResult;
using Names = std::vector<juce::String>;

class ExternalPluginParameterUndoTest : public HostedPluginTest
{
protected:
    ExternalPluginParameterUndoTest()
    {
        // The plug-in has already changed by the time an edit is reported, so the action is
        // recorded without being performed again.
        host.setUndoableActionRecordedCallback([this](std::unique_ptr<juce::UndoableAction> action, juce::String name) {
            undo.recordAlreadyPerformed(std::move(action), name, DesktopUndoRedoService::asNewStep);
        });
        host.setPluginProblemCallback([this](std::string effectId, ExternalPluginLoadResult result) {
            problems.push_back(effectId + ": " + result.message.toStdString());
        });
    }

    // Stands in for the timer, which lets the tests count exactly how many ticks pass before a
    // step appears.
    void ticks(int count)
    {
        for (int tick = 0; tick < count; ++tick)
            desktop::DesktopExternalPluginHostTestAccess::tick(host);
    }

    juce::AudioProcessorParameter& parameter(const std::string& effectId, int index)
    {
        // There is no null check: the effect must be loaded and the index valid. A test that
        // removes the plug-in has to ask slotOf instead.
        return *slotOf(effectId)->instance->getParameters()[index];
    }

    // A move in the plug-in's editor, as it reports it to the host.
    void move(const std::string& effectId, int index, float value, bool gestures = true)
    {
        // Without gestures the host gets only the value, so it has to judge from the quiet that
        // follows when the change is over.
        auto& moved = parameter(effectId, index);
        if (gestures)
            moved.beginChangeGesture();
        moved.setValueNotifyingHost(value);
        if (gestures)
            moved.endChangeGesture();
    }

    // The double in a free slot, monitored as a loaded plug-in is.
    PluginInstanceDouble& slotWithDouble(const std::string& effectId, std::vector<PluginParameterDouble*>& parameters,
                                         std::vector<std::unique_ptr<PluginParameterDouble>> made,
                                         juce::String pluginName = "Plugin Double")
    {
        auto plugin = std::make_unique<PluginInstanceDouble>(
            PluginDoubleBehaviour { [pluginName] { return pluginName; } });
        for (auto& each : made)
        {
            // The raw pointer is taken before ownership moves to the plug-in. It stays valid for
            // as long as the slot keeps that instance.
            parameters.push_back(each.get());
            plugin->addHostedParameter(std::move(each));
        }
        // Taken before the unique_ptr is moved into the slot. The move leaves the object where it
        // is, so the reference still holds when returned.
        auto& stored = *plugin;
        for (auto& slot : impl().slots)
            if (slot.isFree())
            {
                slot.effectId = effectId;
                slot.valid = true;
                slot.state.name = pluginName.toStdString();
                slot.instance = std::move(plugin);
                // The slot's lock is held while the monitor is attached. The monitor comes last,
                // after the instance it listens to is in place.
                const juce::ScopedLock lock(slot.lock);
                impl().attachParameterMonitorLocked(slot, effectId);
                return stored;
            }
        // A reference must be returned, so with all slots taken the only way out is to throw,
        // which fails the test.
        throw std::logic_error("no free slot");
    }

    float gainOutput(const std::string& effectId)
    {
        // Measures the gain through the audio path: with samples at 0.5, a gain of 0.5 gives 0.25
        // and a gain of 1.0 gives 0.5.
        auto buffer = filled(2, 512, 0.5f);
        host.processExternalPluginInsert(0, 0, effectId, buffer);
        return buffer.getMagnitude(0, 0, 512);
    }

    desktop::DesktopUndoRedoService undo;
    std::vector<std::string> problems;
};

TEST_F(ExternalPluginParameterUndoTest, AChangeSettlesAtItsGestureEndOrAfterFourQuietPolls)
{
    struct Case
    {
        const char* name;
        bool gestures;
        // Ticks after the move without a step; the next one brings it.
        int quietTicks;
    };
    // A change closed by a gesture brings its step on tick 7, one without on tick 11. The
    // difference of four is the quiet polls needed before the value counts as settled; the wait
    // after that is the same.
    const Case cases[] = {
        { "gesture", true, 6 },
        { "no gesture", false, 10 },
    };
    for (const auto& each : cases)
    {
        SCOPED_TRACE(each.name);
        undo.clearHistory();
        ASSERT_TRUE(prepareInsert("fx-1", gainState));
        // Picks a target away from the current value so that each case is a real change: 0.5 goes
        // to 0.8, and 0.8 would go to 0.3. Moving to the value already held would record nothing.
        move("fx-1", 0, parameter("fx-1", 0).getValue() > 0.7f ? 0.3f : 0.8f, each.gestures);
        ticks(each.quietTicks);
        EXPECT_TRUE(undo.visibleUndoNames().empty());
        ticks(1);
        EXPECT_EQ(undo.visibleUndoNames(), Names { "Change GAIN for TEST GAIN insert" });
    }
}

TEST_F(ExternalPluginParameterUndoTest, AGestureHeldOpenNeverSettles)
{
    ASSERT_TRUE(prepareInsert("fx-1", gainState));
    auto& gain = parameter("fx-1", 0);
    gain.beginChangeGesture();
    gain.setValueNotifyingHost(0.9f);
    // Well beyond the 11 ticks that would commit a change without a gesture, so it is the open
    // gesture that holds the step back.
    ticks(20);
    EXPECT_TRUE(undo.visibleUndoNames().empty());
    gain.endChangeGesture();
    // The usual seven ticks count from the end of the gesture; the twenty before it do not shorten
    // the wait.
    ticks(7);
    EXPECT_EQ(undo.visibleUndoNames(), Names { "Change GAIN for TEST GAIN insert" });
}

TEST_F(ExternalPluginParameterUndoTest, AValueBackWhereItStartedRecordsNothing)
{
    ASSERT_TRUE(prepareInsert("fx-1", gainState));
    const float start = parameter("fx-1", 0).getValue();
    // The first and last lists go away and come back. The second ends 0.0000005 from the start, a
    // difference that must count as no change.
    const std::vector<std::vector<float>> moves = {
        { 0.9f, start },
        { start + 0.0000005f },
        { 0.1f, 0.7f, start },
    };
    for (const auto& values : moves)
    {
        // All the values of a list are sent before the next tick. The 12 ticks after it are one
        // more than a real change would need.
        for (const float value : values)
            move("fx-1", 0, value, false);
        ticks(12);
    }
    EXPECT_TRUE(undo.visibleUndoNames().empty());
}

TEST_F(ExternalPluginParameterUndoTest, StepsAreOnePerPluginInTheOrderTheyFirstSettled)
{
    ASSERT_TRUE(prepareInsert("fx-1", gainState));
    host.prepareExternalInstrument("inst-1", synthState, 48000.0, 512, 2);
    // Without a monitor on the instrument its moves would go unnoticed, and the test would fail
    // later with a less clear message.
    ASSERT_NE(slotOf("inst-1")->parameterMonitor, nullptr);

    // A preset: three of Test Synth's parameters at once; then the gain, in the same window.
    for (int index = 0; index < 3; ++index)
        move("inst-1", index, 0.25f + 0.1f * static_cast<float>(index));
    // One tick lets the preset settle first, which fixes its place ahead of the gain in the list.
    ticks(1);
    move("fx-1", 0, 0.9f);
    // Seven ticks have now passed since the preset but only six since the gain. Nothing is
    // recorded yet, so the later change has restarted the wait for both, and the next tick brings
    // both steps together.
    ticks(6);
    EXPECT_TRUE(undo.visibleUndoNames().empty());
    ticks(1);
    EXPECT_EQ(undo.visibleUndoNames(),
              (Names { "Change preset for TEST SYNTH insert", "Change GAIN for TEST GAIN insert" }));
}

TEST_F(ExternalPluginParameterUndoTest, UnnamedParametersAreNumberedAndBlankPluginsNamed)
{
    std::vector<PluginParameterDouble*> parameters;
    std::vector<std::unique_ptr<PluginParameterDouble>> made;
    // The fourth name is only spaces, so its step falls back to a number. Numbering starts at one,
    // so index 3 becomes "PARAMETER 4".
    for (const auto* name : { "A", "B", "C", "  " })
        made.push_back(std::make_unique<PluginParameterDouble>(name, juce::String("p-") + name));
    slotWithDouble("fx-double", parameters, std::move(made));
    std::vector<PluginParameterDouble*> blankParameters;
    std::vector<std::unique_ptr<PluginParameterDouble>> blankMade;
    blankMade.push_back(std::make_unique<PluginParameterDouble>("Drive", "drive"));
    // A plug-in name of one space is treated as blank, and the step says "EXTERNAL PLUGIN"
    // instead.
    slotWithDouble("fx-blank", blankParameters, std::move(blankMade), " ");

    parameters[3]->setValueNotifyingHost(0.6f);
    // Eleven ticks commit this change before the next begins, so the two names appear in a known
    // order.
    ticks(11);
    blankParameters[0]->setValueNotifyingHost(0.6f);
    ticks(11);
    EXPECT_EQ(undo.visibleUndoNames(),
              (Names { "Change PARAMETER 4 for PLUGIN DOUBLE insert", "Change DRIVE for EXTERNAL PLUGIN insert" }));
}

TEST_F(ExternalPluginParameterUndoTest, UndoAndRedoWriteTheValuesBackAndTheEchoRecordsNothing)
{
    ASSERT_TRUE(prepareInsert("fx-1", gainState));
    ASSERT_EQ(gainOutput("fx-1"), 0.25f);
    move("fx-1", 0, 1.0f);
    ticks(7);
    ASSERT_EQ(undo.visibleUndoNames(), Names { "Change GAIN for TEST GAIN insert" });
    // The output doubles from 0.25 to 0.5, which shows that the move reached the audio and not
    // just the parameter's stored value.
    EXPECT_EQ(gainOutput("fx-1"), 0.5f);

    ASSERT_TRUE(undo.undo());
    EXPECT_FLOAT_EQ(parameter("fx-1", 0).getValue(), 0.5f);
    EXPECT_EQ(gainOutput("fx-1"), 0.25f);
    // The plug-in reports the written value back later, as some do.
    parameter("fx-1", 0).setValueNotifyingHost(0.5f);
    // Long enough for a real change without a gesture to be committed, so the empty list shows
    // that the echo was recognised as the value undo had written.
    ticks(12);
    EXPECT_TRUE(undo.visibleUndoNames().empty());

    ASSERT_TRUE(undo.redo());
    EXPECT_FLOAT_EQ(parameter("fx-1", 0).getValue(), 1.0f);
    EXPECT_EQ(gainOutput("fx-1"), 0.5f);
    // The same echo after redo. The list must still hold the one step, not a second one for the
    // reported value.
    parameter("fx-1", 0).setValueNotifyingHost(1.0f);
    ticks(12);
    EXPECT_EQ(undo.visibleUndoNames(), Names { "Change GAIN for TEST GAIN insert" });
}

TEST_F(ExternalPluginParameterUndoTest, UndoOfTwoChangesOfOneParameterEndsWhereTheStepBegan)
{
    ASSERT_TRUE(prepareInsert("fx-1", gainState));
    // Moves the start away from the default of 0.5, so that a wrong undo to the default could not
    // pass. Clearing the history then drops this step.
    move("fx-1", 0, 0.2f);
    ticks(7);
    undo.clearHistory();

    move("fx-1", 0, 0.5f);
    // One tick settles the first change without committing it, so the step holds two entries for
    // one parameter: 0.2 to 0.5, then 0.5 to 0.8. Two entries are enough for the name to say
    // "preset".
    ticks(1);
    move("fx-1", 0, 0.8f);
    ticks(7);
    ASSERT_EQ(undo.visibleUndoNames(), Names { "Change preset for TEST GAIN insert" });
    // Undo must end at 0.2, the older entry's start, and not at the 0.5 between them. Redo must
    // end at 0.8, so the two directions need opposite orders or a merged pair of values.
    ASSERT_TRUE(undo.undo());
    EXPECT_FLOAT_EQ(parameter("fx-1", 0).getValue(), 0.2f);
    ASSERT_TRUE(undo.redo());
    EXPECT_FLOAT_EQ(parameter("fx-1", 0).getValue(), 0.8f);
}

TEST_F(ExternalPluginParameterUndoTest, UndoAfterThePluginWasRemovedChangesNothing)
{
    ASSERT_TRUE(prepareInsert("fx-1", gainState));
    move("fx-1", 0, 0.9f);
    ticks(7);
    ASSERT_EQ(undo.visibleUndoNames().size(), 1u);
    // An empty list keeps no inserts, so the slot is released while the recorded step stays in the
    // history.
    host.retainExternalPluginInserts({});
    ASSERT_EQ(slotOf("fx-1"), nullptr);
    log.clear();

    // The result is left unchecked. What counts is that the step does not bring the plug-in back
    // and that no exception is logged while applying it.
    undo.undo();
    EXPECT_EQ(slotOf("fx-1"), nullptr);
    EXPECT_TRUE(log.linesStartingWith("Nolk Studio VST runtime: parameter apply exception").empty());
}

TEST_F(ExternalPluginParameterUndoTest, APluginThatRefusesAValueLeavesProcessingAndTheOtherValuesAreWritten)
{
    std::vector<PluginParameterDouble*> parameters;
    std::vector<std::unique_ptr<PluginParameterDouble>> made;
    made.push_back(std::make_unique<PluginParameterDouble>("Tone", "tone"));
    // The third argument makes this parameter throw when a value is written to it.
    made.push_back(std::make_unique<PluginParameterDouble>("Mix", "mix", true));
    slotWithDouble("fx-double", parameters, std::move(made));
    auto& slot = *slotOf("fx-double");
    // The helper does not prepare the slot, so it is marked as processing by hand. Otherwise the
    // checks that it leaves processing would pass without proving anything.
    slot.prepared = true;
    slot.realtimeProcessor = slot.instance.get();

    // Both change in one step; the throwing one reports without storing.
    parameters[0]->setValueNotifyingHost(0.7f);
    // Tells the listeners about 0.4 without writing the value, so the refusal is not triggered
    // until undo tries to write.
    parameters[1]->sendValueChangedMessageToListeners(0.4f);
    ticks(11);
    ASSERT_EQ(undo.visibleUndoNames(), Names { "Change preset for PLUGIN DOUBLE insert" });

    undo.undo();
    // The first parameter is back at 0.0 although the other one threw, so one refusal does not
    // stop the remaining writes.
    EXPECT_FLOAT_EQ(parameters[0]->value, 0.0f);
    const ExternalPluginLoadResult failed { false, "PLUGIN PARAMETER APPLY FAILED: refused" };
    EXPECT_EQ(host.loadStatusForEffectId("fx-double"), failed);
    EXPECT_FALSE(slot.prepared);
    EXPECT_EQ(slot.realtimeProcessor.load(), nullptr);
    EXPECT_EQ(log.linesStartingWith("Nolk Studio VST runtime: parameter apply exception"),
              Names { "Nolk Studio VST runtime: parameter apply exception effect=fx-double plugin=Plugin Double message=refused" });
    // The load status can be read at once, but the problem callback goes through the message
    // queue, so pending messages must be dispatched before the list is checked.
    ASSERT_TRUE(dispatchPendingMessages());
    EXPECT_EQ(problems, std::vector<std::string> { "fx-double: PLUGIN PARAMETER APPLY FAILED: refused" });
}

} // namespace
} // namespace nolk::test
