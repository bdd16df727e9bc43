// Automation ids of the pad editor's steppers and handles, and RESET: what it restores, and that
// it is one undo gesture exactly when something changes.
#include "domain/PadTrackModel.h"
#include "tests/ui/PadEditorSessionFixture.h"

namespace
{
using nolk::domain::CharacterEngine;
using nolk::ui::PadDetailsComponent;

// Drives the pad editor with real clicks on a live session: a pad is stored, the editor is built
// on it, and a slot's menu resets one setting. Outcomes are read back from the session, the
// displayed text, the recorded gestures and the queued audio commands. Gestures and commands pile
// up, so the tests empty them before the reset they want to observe. resetThroughMenu() needs
// build() to have run, because the editor does not exist before that.
class PadDetailsResetTest : public nolk::test::PadEditorSessionFixture
{
protected:
    // RESET through the slot's own menu: a right-click on its value, then the fourth row.
    void resetThroughMenu(int slot)
    {
        auto& control = editor->stepper(slot);
        input->click(inWindow(control, control.valueBounds().getCentre()), juce::ModifierKeys::rightButtonModifier);
        // A failed assertion returns from this helper, so chooseMenuRow() does not go on to use a
        // menu that is not open.
        ASSERT_TRUE(overlay.isMenuOpen()) << "slot " << slot;
        chooseMenuRow(3);
    }
};

TEST_F(PadDetailsResetTest, IdsNameTheShownPad)
{
    // Group ids 1 to 26 become the letters A to Z; ids on either side of that range, here 0 and
    // 27, are written as numbers.
    EXPECT_EQ(PadDetailsComponent::groupAutomationLabel({ 1 }), "GROUP A");
    EXPECT_EQ(PadDetailsComponent::groupAutomationLabel({ 26 }), "GROUP Z");
    EXPECT_EQ(PadDetailsComponent::groupAutomationLabel({ 27 }), "GROUP 27");
    EXPECT_EQ(PadDetailsComponent::groupAutomationLabel({ 0 }), "GROUP 0");
    const nolk::domain::PadTrackModel far { nolk::domain::PadTrackId { nolk::domain::GroupId { 27 }, 5 }, 5, "x", {},
                                            {} };
    EXPECT_EQ(PadDetailsComponent::parameterAutomationPrefix(far), "GROUP 27 PAD 5");

    giveSample(pad1);
    auto& details = build(true);
    EXPECT_EQ(details.stepper(3).getComponentID(), "GROUP A PAD 1 - PITCH");
    EXPECT_EQ(details.getWaveform().automationParameterId("loop start"), "GROUP A PAD 1 - LOOP START");
    EXPECT_EQ(details.stepper(0).getComponentID(), "") << "PAGE never has an id";
    input->click(inWindow(details.stepper(0), details.stepper(0).valueBounds().getCentre()),
                 juce::ModifierKeys::rightButtonModifier);
    EXPECT_FALSE(overlay.isMenuOpen()) << "nor a menu";

    // Page 2 of the expanded layout: slot 1 is PAN.
    step(0, 1);
    EXPECT_EQ(details.stepper(1).getComponentID(), "GROUP A PAD 1 - PAN");

    // No pad, no ids and no menus.
    auto withoutPads = session.getProject();
    // withoutPads is a copy, so the session keeps its groups until replaceProject() swaps the
    // emptied project in.
    withoutPads.groups().clear();
    session.replaceProject(withoutPads, {}, false);
    ASSERT_EQ(session.selectedPadTrack(), nullptr);
    EXPECT_EQ(details.stepper(1).getComponentID(), "");
    EXPECT_EQ(details.getWaveform().getComponentID(), "");
    input->click(inWindow(details.stepper(1), details.stepper(1).valueBounds().getCentre()),
                 juce::ModifierKeys::rightButtonModifier);
    EXPECT_FALSE(overlay.isMenuOpen());
}

TEST_F(PadDetailsResetTest, ResetRestoresDefaultsAsOneGestureWhenSomethingChanges)
{
    giveSample(pad1, [](nolk::domain::AudioSampleSource& s) {
        s.playback.loop.loopActive = true;
        s.playback.triggerMode = nolk::domain::SampleTriggerMode::gate;
        s.playback.muteGroup = 4;
    });
    auto& details = build(true);
    // An active loop takes precedence over the trigger mode in the display: gate is stored, yet
    // the slot reads LOOP.
    EXPECT_EQ(value(1), "LOOP");

    // TYPE with an active loop: loop off, then one-shot, in one gesture.
    resetThroughMenu(1);
    EXPECT_FALSE(stored(pad1).playback.loop.loopActive);
    EXPECT_EQ(stored(pad1).playback.triggerMode, nolk::domain::SampleTriggerMode::oneShot);
    // Two fields changed inside a single begin/end pair. The end arrives without advancing the
    // clock, unlike a step, whose gesture step() has to let run out.
    EXPECT_EQ(gestures, juce::StringArray({ "begin", "end" }));
    EXPECT_EQ(value(1), "SHOT");

    // At its default: no gesture.
    gestures.clear();
    // The reset above left slot 1 at one-shot, and slot 3 was never edited, so neither has
    // anything to restore.
    resetThroughMenu(1);
    resetThroughMenu(3);
    EXPECT_TRUE(gestures.isEmpty());

    resetThroughMenu(6);
    EXPECT_EQ(stored(pad1).playback.muteGroup, 0);
    EXPECT_EQ(gestures, juce::StringArray({ "begin", "end" }));

    // LOOP and ADSR only close their overlay, without a gesture.
    gestures.clear();
    step(5, 1);
    gestures.clear();
    ASSERT_TRUE(details.isAdsrOverlayShown());
    resetThroughMenu(5);
    EXPECT_FALSE(details.isAdsrOverlayShown());
    EXPECT_FALSE(details.getWaveform().isAdsrOverlayVisible());
    step(4, 1);
    // Emptied after the step, which may record a gesture of its own, so the check below sees what
    // the reset of slot 4 records.
    gestures.clear();
    ASSERT_TRUE(details.isLoopEditorShown());
    resetThroughMenu(4);
    EXPECT_FALSE(details.isLoopEditorShown());
    EXPECT_EQ(value(4), "OFF");
    EXPECT_TRUE(gestures.isEmpty());

    // RATE: Pallo back to HIFI, Tessik back to 100.
    step(0, 2);
    // RATE is one slot with two targets: the active engine decides which field a reset writes.
    for (const auto engine : { CharacterEngine::pallo, CharacterEngine::tessik })
    {
        // Both rates are moved off their defaults in each round, so the engine alone decides which
        // one is checked.
        auto state = stored(pad1).playback.character;
        state.activeEngine = engine;
        state.palloRateMode = nolk::domain::PalloRateMode::lofi;
        state.tessik.rate = 150;
        ASSERT_TRUE(session.setPadCharacterEngineState(pad1, state));
        // Takes the command posted by the set-up out of the queue; the drain after the reset then
        // holds the reset's own command and must find exactly one.
        drainCommands();
        resetThroughMenu(2);
        const auto after = stored(pad1).playback.character;
        if (engine == CharacterEngine::pallo)
            EXPECT_EQ(after.palloRateMode, nolk::domain::PalloRateMode::hifi);
        else
            EXPECT_EQ(after.tessik.rate, 100);
        EXPECT_EQ(drainCommands(), std::vector<nolk::audio::AudioCommandType> {
                                       nolk::audio::AudioCommandType::updateCharacterEngineState });
    }
}

TEST_F(PadDetailsResetTest, LatencyResetsWithoutAGestureAndInstrumentPadsNeverReset)
{
    nolk::domain::MidiInstrumentSource settings;
    settings.latencyCompensationMs = 30;
    settings.rootNoteMidi = 50;
    ASSERT_TRUE(session.setPadSource(pad1, nolk::domain::PadSource::midiInstrumentSource(settings)));
    ASSERT_TRUE(session.selectPadTrack(pad1));
    auto& details = build(true);
    // Slot 1 is the root note on a MIDI pad. Its menu opens and the row is clicked, yet 50 stays.
    resetThroughMenu(1);
    EXPECT_EQ(session.findPadTrack(pad1)->midiInstrumentSource()->rootNoteMidi, 50);
    resetThroughMenu(3);
    EXPECT_EQ(session.findPadTrack(pad1)->midiInstrumentSource()->latencyCompensationMs, 0);
    EXPECT_EQ(value(3), "0 ms");
    EXPECT_TRUE(gestures.isEmpty());

    nolk::domain::ExternalPluginInsertState plugin;
    plugin.name = "Keys";
    plugin.formatName = "VST3";
    plugin.identifier = "keys";
    plugin.padNoteMidi = 40;
    ASSERT_TRUE(session.setPadSource(pad2, nolk::domain::PadSource::instrumentPluginSource(plugin)));
    ASSERT_TRUE(session.selectPadTrack(pad2));
    // Read after the source and selection are set, as those calls may move the generation
    // themselves.
    const auto generation = session.getModelGeneration();
    // The direct call and the menu are both tried, so neither route may write to the model.
    details.resetParameterStepper(details.stepper(1));
    resetThroughMenu(1);
    EXPECT_EQ(session.getModelGeneration(), generation);
    EXPECT_TRUE(gestures.isEmpty());
}

} // namespace
