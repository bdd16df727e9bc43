// MIDI learn and mapped controls: what a learn records and shows, what a mapped value does to
// the mix, the inserts and a sample pad, and how runs of values become undo steps.
#include "MidiControllerFixture.h"

#include "desktop/controller/DesktopMidiMonitorText.h"
#include "domain/MixerChannelState.h"

namespace nolk::desktop::test
{
namespace
{
using Kind = domain::MidiMappedTargetKind;

// The target label is "pad 1" whichever pad is passed, so names and monitor lines read PAD 1 even
// for a parameter on pad(1, 2); only padTrackId decides which pad moves. The label goes in as
// lower case, and the tests expect it back in capitals.
domain::MidiMappedParameter padParameter(const domain::PadTrackId& padTrackId, std::string id,
                                         std::string label = "LEVEL")
{
    domain::MidiMappedParameter parameter;
    parameter.targetKind = Kind::pad;
    parameter.padTrackId = padTrackId;
    parameter.parameterId = std::move(id);
    parameter.targetLabel = "pad 1";
    parameter.parameterLabel = std::move(label);
    return parameter;
}

// Scales a seven-bit controller value to 0..1: 127 gives 1.0, 64 gives about 0.504. Kind, channel
// and number form the source, and the value sits beside it, so two messages from one knob have
// equal sources whatever their values.
MidiControlMessage cc(int channel, int number, int value)
{
    return { { domain::MidiControlSourceKind::controller, channel, number }, value / 127.0 };
}

class DesktopMidiLearnTest : public MidiControllerFixture
{
protected:
    // The message that completes a learn also carries the first value, so mapping with value 0
    // leaves the level at the bottom of its range. A failed assertion here leaves only this
    // helper, and the calling test goes on.
    void map(const domain::MidiMappedParameter& parameter, const MidiControlMessage& control)
    {
        learn.beginMidiMapLearn(parameter, false);
        learn.handleMidiControlMessage(control);
        ASSERT_FALSE(learn.isLearnPending());
    }
    double padLevel(const domain::PadTrackId& padTrackId) const
    {
        return session->findPadTrack(padTrackId)->mixState().levelDecibels;
    }
};

// Runs one complete learn twice. Only the flag passed to beginMidiMapLearn differs, and with it
// the name of the undo step; the mapping, the level and the monitor texts have to be the same in
// both passes.
TEST_F(DesktopMidiLearnTest, ALearntControlIsOneStepWithItsFirstValueAndTheMonitorSaysSo)
{
    struct Case
    {
        bool fromSettings;
        juce::String stepName;
    };
    for (const auto& c : { Case { false, "Map MIDI CC CH 2 #7 to LEVEL for PAD 1" },
                           Case { true, "Change MIDI map for LEVEL for PAD 1" } })
    {
        SCOPED_TRACE(c.stepName);
        // The pass before has already undone its step, so the level and the mappings are back at
        // the start. Clearing the history as well means undoNames() below lists this pass alone.
        undo.clearHistory();
        learn.beginMidiMapLearn(padParameter(pad(1, 1), "mix.levelDecibels"), c.fromSettings);
        EXPECT_EQ(view.monitorTexts.back(), "MAP MIDI: LEVEL for PAD 1");

        // While learning, a note is not learnt and says so; a controller shows nothing itself.
        const auto note = juce::MidiMessage::noteOn(1, 60, static_cast<juce::uint8>(100));
        learn.showMidiMonitorMessage(note);
        EXPECT_EQ(view.monitorTexts.back(), "MAP MIDI: UNSUPPORTED " + midiMonitorText(note));
        const auto shownBefore = view.monitorTexts.size();
        learn.showMidiMonitorMessage(juce::MidiMessage::controllerEvent(2, 7, 127));
        EXPECT_EQ(view.monitorTexts.size(), shownBefore);

        // The learnt value takes effect at once: 127 / 127.0 is 1.0, the top of the level range,
        // hence 12 dB below.
        learn.handleMidiControlMessage(cc(2, 7, 127));
        EXPECT_FALSE(learn.isLearnPending());
        EXPECT_EQ(undoNames(), (std::vector<juce::String> { c.stepName }));
        EXPECT_EQ(view.monitorTexts.back(), "MAPPED CC CH 2 #7 TO LEVEL for PAD 1");
        EXPECT_DOUBLE_EQ(padLevel(pad(1, 1)), 12.0);
        ASSERT_EQ(session->midiMappings().size(), 1u);
        EXPECT_EQ(session->midiMappings()[0].source, cc(2, 7, 0).source);

        // A single undo has to take back both the level and the mapping. Were they two steps, one
        // of them would survive this call.
        ASSERT_TRUE(undo.undo());
        EXPECT_DOUBLE_EQ(padLevel(pad(1, 1)), 0.0);
        EXPECT_TRUE(session->midiMappings().empty());
    }
}

// A refused mapping must not let its value through either: the message carries 127, yet the level
// stays at 0 dB instead of jumping to 12.
TEST_F(DesktopMidiLearnTest, ARefusedMappingLeavesNoStepAndNoMapping)
{
    learn.beginMidiMapLearn(padParameter(pad(1, 1), "mix.levelDecibels"), false);
    learn.handleMidiControlMessage(cc(0, 7, 127)); // no channel: the session refuses it
    EXPECT_EQ(view.monitorTexts.back(), "MAP MIDI FAILED");
    EXPECT_TRUE(undoNames().empty());
    EXPECT_TRUE(session->midiMappings().empty());
    EXPECT_DOUBLE_EQ(padLevel(pad(1, 1)), 0.0);
}

TEST_F(DesktopMidiLearnTest, MixValuesFollowTheControlRanges)
{
    struct Case
    {
        std::string id;
        double value;
        double expected;
    };
    // Brings each field to a double so that one table can hold levels, pans and switches. An id
    // outside the first five is read as solo, so a new row with another id needs a branch of its
    // own here.
    const auto read = [](const domain::MixerChannelState& mix, const std::string& id) {
        if (id == "mix.levelDecibels")
            return mix.levelDecibels;
        if (id == "mix.pan")
            return mix.pan;
        if (id == "mix.sendA")
            return mix.sendALevel;
        if (id == "mix.sendB")
            return mix.sendBLevel;
        return id == "mix.mute" ? (mix.muted ? 1.0 : 0.0) : (mix.soloed ? 1.0 : 0.0);
    };
    // Level runs linearly from -96 to 12 dB: 64 / 127.0 gives -96 + 0.5039 * 108, about -41.57.
    // Pan is twice the value less one, so the same 64 lands at 0.008 and not at the exact centre.
    // Values outside 0..1 stop at the nearer end. Switches turn on from one half: 64 / 127.0 and
    // 0.5 are on, 63 / 127.0 (0.496) is off.
    const std::vector<Case> cases {
        { "mix.levelDecibels", 0.0, -96.0 },        { "mix.levelDecibels", 1.0, 12.0 },
        { "mix.levelDecibels", 64 / 127.0, -41.57 }, { "mix.levelDecibels", -0.5, -96.0 },
        { "mix.levelDecibels", 3.0, 12.0 },          { "mix.pan", 64 / 127.0, 0.008 },
        { "mix.pan", 0.0, -1.0 },                    { "mix.sendA", 0.25, 0.25 },
        { "mix.sendB", -1.0, 0.0 },                  { "mix.mute", 64 / 127.0, 1.0 },
        { "mix.mute", 63 / 127.0, 0.0 },             { "mix.solo", 0.5, 1.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.id + " " + std::to_string(c.value));
        domain::MixerChannelState mix;
        // Both switches start on, so the row with mute at 63 / 127.0 passes only if the value
        // really clears it.
        mix.muted = true;
        mix.soloed = true;
        ASSERT_TRUE(DesktopMidiMappedParameters::applyMidiValueToMix(mix, c.id, c.value));
        EXPECT_NEAR(read(mix, c.id), c.expected, 0.005);
    }
    domain::MixerChannelState mix;
    EXPECT_FALSE(DesktopMidiMappedParameters::applyMidiValueToMix(mix, "mix.width", 0.5));

    // Through the session for each kind of channel; an unchanged value is no change.
    const std::vector<domain::MidiMappedParameter> targets {
        padParameter(pad(1, 2), "mix.pan"),
        [] {
            domain::MidiMappedParameter p = padParameter({}, "mix.pan");
            p.targetKind = Kind::master;
            return p;
        }(),
        [] {
            domain::MidiMappedParameter p = padParameter({}, "mix.pan");
            p.targetKind = Kind::sendB;
            return p;
        }(),
    };
    // The first call moves the pan to the far right and reports a change; the second finds it
    // there already and reports none. The checks after the loop read each channel directly, with
    // send B found at index 1.
    for (const auto& target : targets)
    {
        EXPECT_TRUE(parameters.applyMidiMappedParameterValue(target, 1.0));
        EXPECT_FALSE(parameters.applyMidiMappedParameterValue(target, 1.0));
    }
    EXPECT_DOUBLE_EQ(session->findPadTrack(pad(1, 2))->mixState().pan, 1.0);
    EXPECT_DOUBLE_EQ(session->getProject().masterMixState().pan, 1.0);
    EXPECT_DOUBLE_EQ(session->sendMixState(1).pan, 1.0);
}

TEST_F(DesktopMidiLearnTest, InsertParametersAreAddressedByEffectAndAnIndexUpToFour)
{
    const auto target = runtime::MixerInsertTarget::pad(pad(1, 1));
    ASSERT_TRUE(session->addInsertEffect(target, domain::InsertEffectType::delay));
    const auto effectId = session->findPadTrack(pad(1, 1))->insertChain().effects.at(0).id;
    // Looks the track up again on each call, so it reads the parameter as it is after the latest
    // change and not a value kept from before.
    const auto param = [&](int index) {
        return session->findPadTrack(pad(1, 1))->insertChain().effects.at(0).params[static_cast<std::size_t>(index)];
    };
    const auto before = session->findPadTrack(pad(1, 1))->insertChain();

    EXPECT_TRUE(parameters.applyMidiMappedParameterValue(padParameter(pad(1, 1), "insert:" + effectId + ":param:4"),
                                                         0.7));
    EXPECT_FLOAT_EQ(param(4), 0.7f);
    const auto afterIndexFour = session->findPadTrack(pad(1, 1))->insertChain();
    // One id past the last index, one without an effect, one without an index, one with a letter
    // for an index and one naming an effect that is not in the chain. The std::string around the
    // second entry gives the list a single element type, which the loop needs to deduce it.
    for (const auto& id : { "insert:" + effectId + ":param:5", std::string("insert::param:1"),
                            "insert:" + effectId + ":param:", "insert:" + effectId + ":param:x",
                            "insert:" + effectId + "-gone:param:1" })
    {
        SCOPED_TRACE(id);
        EXPECT_FALSE(parameters.applyMidiMappedParameterValue(padParameter(pad(1, 1), id), 0.2));
    }
    EXPECT_EQ(session->findPadTrack(pad(1, 1))->insertChain(), afterIndexFour);
    // Shows that comparing chains notices a changed parameter; without it the equality above could
    // hold even if the refused ids had written something.
    EXPECT_NE(afterIndexFour, before);

    EXPECT_EQ(DesktopMidiMappedParameters::parseInsertMidiParameterId("insert:fx-2:param:3"),
              std::make_optional(std::make_pair(std::string("fx-2"), 3)));
}

TEST_F(DesktopMidiLearnTest, PadSettingsTakeTheDescriptorRangeAndTheSettersLimits)
{
    const auto samplePad = pad(1, 1);
    giveSample(samplePad);
    // Returns a copy taken at the moment of the call, so each check sees the settings after the
    // latest apply.
    const auto playback = [&] { return session->findPadTrack(samplePad)->audioSampleSource()->playback; };
    const auto apply = [&](const std::string& id, double value) {
        return parameters.applyMidiMappedParameterValue(padParameter(samplePad, id), value);
    };

    // The range is -24 to 24 semitones with 0 in the middle. The list comes back to 0.5 from the
    // top as well, so the centre is reached from both ends.
    for (const auto& [value, semitones] : std::vector<std::pair<double, int>> { { 0.0, -24 }, { 0.5, 0 }, { 1.0, 24 }, { 0.5, 0 } })
    {
        apply("pad.pitch", value);
        EXPECT_EQ(playback().pitchSemitones, semitones);
    }
    using Engine = domain::CharacterEngine;
    // 0.3 already selects the second engine, so the range is not cut into equal thirds. Rounding
    // twice the value fits the three rows: 0.4 gives 0, 0.6 gives 1 and 1.6 gives 2.
    for (const auto& [value, engineType] :
         std::vector<std::pair<double, Engine>> { { 0.2, Engine::clean }, { 0.3, Engine::tessik }, { 0.8, Engine::pallo } })
    {
        apply("pad.character", value);
        EXPECT_EQ(playback().character.activeEngine, engineType);
    }
    // With the second engine the rate picks one of four modes.
    ASSERT_TRUE(apply("pad.rate", 0.5));
    EXPECT_EQ(playback().character.palloRateMode, domain::PalloRateMode::lofi);
    // The same id writes to a different field depending on the active engine. The loop above left
    // pallo active, so the rate went to palloRateMode; after this switch to tessik it becomes a
    // number, 0.5 giving 50.
    apply("pad.character", 0.3);
    apply("pad.rate", 0.5);
    EXPECT_EQ(playback().character.tessik.rate, 50);
    apply("pad.rate", 0.2);
    EXPECT_EQ(playback().character.tessik.rate, 30); // the setter's lowest rate

    // The end has to move first, because the start is limited by it: asked for 1.0, the start
    // stops 0.0005 short of the end, at 0.4995, and the end stays put.
    apply("pad.end", 0.5);
    apply("pad.start", 1.0);
    EXPECT_DOUBLE_EQ(playback().region.startNormalized, 0.5 - 0.0005);
    EXPECT_DOUBLE_EQ(playback().region.endNormalized, 0.5);

    // Cue 3 does not exist on a pad with two cues; ids the table does not list change nothing.
    domain::ChopCuePoints cues;
    cues.cueCount = 2;
    cues.cuePositionsNormalized[1] = 0.5;
    ASSERT_TRUE(session->setPadChopCuePoints(samplePad, cues));
    // Copies the complete sample source, so the comparison after the loop would also catch a
    // refused id that altered some other setting.
    const auto before = *session->findPadTrack(samplePad)->audioSampleSource();
    for (const auto* id : { "pad.chopCue3", "pad.chopCue0", "pad.adsr", "pad.slices", "pad.sensitivity" })
        EXPECT_FALSE(apply(id, 0.7)) << id;
    EXPECT_EQ(*session->findPadTrack(samplePad)->audioSampleSource(), before);
    EXPECT_TRUE(apply("pad.chopCue2", 0.7));

    // A pad without a sample has no playback settings to move.
    EXPECT_FALSE(parameters.applyMidiMappedParameterValue(padParameter(pad(1, 5), "pad.pitch"), 1.0));
}

TEST_F(DesktopMidiLearnTest, ARunOfValuesIsOneStepUntilAPauseOrAnotherKnob)
{
    map(padParameter(pad(1, 1), "mix.levelDecibels"), cc(1, 7, 0));
    map(padParameter(pad(1, 2), "mix.pan", "PAN"), cc(1, 8, 0));
    // Learning left steps of its own; dropping them lets the counts below start from zero.
    undo.clearHistory();

    // Two seconds of turning, a pause of half a second, then turning again.
    int value = 0;
    // Sends a new value every 100 ms and runs the timer after each one. That gap is too short to
    // count as a pause, so the run stays open however long it lasts: 2000 ms is twenty messages in
    // one step.
    const auto turn = [&](int control, double forMs) {
        for (double elapsed = 0.0; elapsed < forMs; elapsed += 100.0)
        {
            learn.handleMidiControlMessage(cc(1, control, ++value % 128));
            nowMs += 100.0;
            timer.timerCallback();
        }
    };
    turn(7, 2000.0);
    // With the 100 ms that turn adds after its last message, 600 ms have passed when the timer
    // looks, and the run is closed. The three values that follow open a second run, which is not
    // listed until it closes too.
    nowMs += 500.0;
    timer.timerCallback();
    turn(7, 300.0);
    EXPECT_EQ(undoNames(), (std::vector<juce::String> { "Change LEVEL for PAD 1 from MIDI" }));
    // A second mapped knob closes the first run at once.
    turn(8, 100.0);
    EXPECT_EQ(undoNames(), (std::vector<juce::String> { "Change LEVEL for PAD 1 from MIDI",
                                                         "Change LEVEL for PAD 1 from MIDI" }));
    // The last pan value is now 550 ms old, enough for the timer to close its run without another
    // message.
    nowMs += 450.0;
    timer.timerCallback();
    EXPECT_EQ(undoNames().back(), "Change PAN for PAD 1 from MIDI");
    EXPECT_EQ(undoNames().size(), 3u);

    // A value that changes nothing leaves no step.
    learn.handleMidiControlMessage(cc(1, 8, value % 128));
    nowMs += 1000.0;
    timer.timerCallback();
    EXPECT_EQ(undoNames().size(), 3u);
}

} // namespace
} // namespace nolk::desktop::test
