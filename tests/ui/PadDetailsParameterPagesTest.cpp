// The pad editor's stepper row on sample pads: how many pages there are and what each shows,
// and what a step of each parameter stores and posts to the audio engine.
#include "domain/PadTrackModel.h"
#include "tests/ui/PadEditorSessionFixture.h"
#include "ui/padeditor/PadDetailsParameterText.h"

namespace
{
using nolk::audio::AudioCommandType;
using nolk::domain::CharacterEngine;

// Slot 0 of the row is PAGE and slots 1 to 6 hold the current page's parameters, so the same slot
// number means a different parameter on another page. Tests therefore go to a page first and then
// read or step its slots.
class PadDetailsParameterPagesTest : public nolk::test::PadEditorSessionFixture
{
protected:
    // Labels of the visible parameter slots (1..6) of the current page.
    juce::StringArray visibleLabels()
    {
        juce::StringArray labels;
        for (int slot = 1; slot < 7; ++slot)
            if (editor->stepper(slot).isVisible())
                labels.add(label(slot));
        return labels;
    }

    // Uses the PAGE arrows, as a user would. Asking `canStep` ends the loops at the first or last
    // page, so a page that does not exist fails the assertion instead of looping forever. The
    // assertion leaves only this helper; the calling test goes on.
    void goToPage(int page)
    {
        while (editor->getParameterPage() < page && editor->stepper(0).canStep(1))
            step(0, 1);
        while (editor->getParameterPage() > page && editor->stepper(0).canStep(-1))
            step(0, -1);
        ASSERT_EQ(editor->getParameterPage(), page);
    }
};

TEST_F(PadDetailsParameterPagesTest, PagesFollowLayoutEngineAndChopMode)
{
    // The expanded row shows up to six parameters a page and the compact one up to three, so one
    // expanded page becomes two compact ones. The chop page comes last. In the compact layout it
    // is page 6 for both engines tested, and page 5 then exists with AA, GAIN and OUTPUT although
    // the engine is not Tessik. With manual cues it shows TYPE alone.
    const struct
    {
        bool expanded;
        CharacterEngine engine;
        bool chop;
        int pages;
        int page;
        const char* labels; // visible slots of that page
    } cases[] = {
        { true, CharacterEngine::clean, false, 3, 1, "TYPE POLY PITCH LOOP ADSR MUTE" },
        { true, CharacterEngine::clean, false, 3, 2, "PAN REVERSE" },
        { true, CharacterEngine::clean, false, 3, 3, "CHAR" },
        { true, CharacterEngine::pallo, false, 3, 3, "CHAR RATE" },
        { true, CharacterEngine::tessik, false, 3, 3, "CHAR RATE FILTER AA GAIN OUTPUT" },
        { true, CharacterEngine::clean, true, 4, 4, "TYPE" },
        { false, CharacterEngine::clean, false, 4, 1, "TYPE POLY PITCH" },
        { false, CharacterEngine::clean, false, 4, 2, "LOOP ADSR MUTE" },
        { false, CharacterEngine::clean, false, 4, 3, "PAN REVERSE" },
        { false, CharacterEngine::pallo, false, 4, 4, "CHAR RATE" },
        { false, CharacterEngine::tessik, false, 5, 4, "CHAR RATE FILTER" },
        { false, CharacterEngine::tessik, false, 5, 5, "AA GAIN OUTPUT" },
        { false, CharacterEngine::clean, true, 6, 5, "AA GAIN OUTPUT" },
        { false, CharacterEngine::pallo, true, 6, 6, "TYPE" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.expanded ? "expanded" : "compact") + " engine "
                     + juce::String(static_cast<int>(c.engine)) + (c.chop ? " chop" : "") + " page "
                     + juce::String(c.page));
        // The engine is stored before the editor is built, so the page count is right from the
        // start and does not depend on a later refresh.
        giveSample(pad1, [&](nolk::domain::AudioSampleSource& s) { s.playback.character.activeEngine = c.engine; });
        auto& details = build(c.expanded);
        details.setChopModeActive(c.chop);
        EXPECT_EQ(details.parameterPageCount(session.selectedPadTrack()), c.pages);
        goToPage(c.page);
        EXPECT_EQ(visibleLabels().joinIntoString(" "), c.labels);
        EXPECT_EQ(value(0), juce::String(c.page));
        // The arrow to the next page works on every page but the last.
        EXPECT_EQ(details.stepper(0).canStep(1), c.page < c.pages);
        for (int slot = 1; slot < 7; ++slot)
            if (! details.stepper(slot).isVisible())
            {
                // A hidden stepper still exists, so it must also refuse to step.
                EXPECT_FALSE(details.stepper(slot).canStep(1) || details.stepper(slot).canStep(-1)) << slot;
            }
        // Removed before the next row changes the pad, so that the old editor does not react to
        // that change.
        editor.reset();
    }

    // Leaving Tessik on the fifth page lowers the page at the next refresh.
    giveSample(pad1, [](nolk::domain::AudioSampleSource& s) {
        s.playback.character.activeEngine = CharacterEngine::tessik;
    });
    build(false);
    goToPage(5);
    // A copy of the stored state with only the engine changed, so the other character settings are
    // written back as they were.
    auto state = stored(pad1).playback.character;
    state.activeEngine = CharacterEngine::pallo;
    ASSERT_TRUE(session.setPadCharacterEngineState(pad1, state));
    // Pallo has four pages in the compact layout, so page 5 is gone. The test calls no refresh:
    // storing the state is enough.
    EXPECT_EQ(editor->getParameterPage(), 4);

    // No pad: four pages with the fallback texts, every arrow but PAGE's off.
    ASSERT_TRUE(session.selectPadTrack(pad3));
    EXPECT_EQ(editor->getParameterPage(), 4);
    goToPage(1);
    // Joined into one text, so that a failure shows all three slots together.
    EXPECT_EQ(value(1) + "|" + value(2) + "|" + value(3), "SHOT|MONO|0 st");
    for (int slot = 1; slot < 4; ++slot)
        EXPECT_FALSE(editor->stepper(slot).canStep(1) || editor->stepper(slot).canStep(-1)) << slot;
}

TEST(PadDetailsParameterText, NoteNamesAndChannelLabels)
{
    using nolk::ui::padeditor::midiNoteName;
    // The octave is the number divided by 12, less 2: 60 gives 5 - 2 = 3. Numbers outside 0 to 127
    // are brought to the nearer end first, so -5 reads as 0 and 200 as 127, which is 10 octaves
    // and 7 semitones, or G8.
    EXPECT_EQ(midiNoteName(60), "C3");
    EXPECT_EQ(midiNoteName(-5), "C-2");
    EXPECT_EQ(midiNoteName(200), "G8");
    EXPECT_EQ(midiNoteName(36), "C1");
    EXPECT_EQ(midiNoteName(97), "C#6");

    nolk::domain::AudioSampleSource stereo;
    stereo.metadata.numChannels = 2;
    const std::pair<nolk::domain::AudioChannelMode, const char*> modes[] = {
        { nolk::domain::AudioChannelMode::stereo, "STEREO" },
        { nolk::domain::AudioChannelMode::monoLeft, "LEFT" },
        { nolk::domain::AudioChannelMode::monoRight, "RIGHT" },
        { nolk::domain::AudioChannelMode::mono, "MONO" },
        { static_cast<nolk::domain::AudioChannelMode>(9), "STEREO" },
    };
    for (const auto& [mode, text] : modes)
    {
        stereo.playback.voice.channelMode = mode;
        EXPECT_EQ(nolk::ui::padeditor::channelModeLabel(&stereo), text);
    }
    // Keeps the last mode of the loop above, so MONO here comes from the channel count and not
    // from the mode.
    auto mono = stereo;
    mono.metadata.numChannels = 1;
    EXPECT_EQ(nolk::ui::padeditor::channelModeLabel(&mono), "MONO");
    EXPECT_EQ(nolk::ui::padeditor::channelModeLabel(nullptr), "MONO");

    nolk::domain::ExternalPluginInsertState plugin;
    // The descriptive name comes first, then the identifier without its outer spaces, and
    // INSTRUMENT when both are empty.
    EXPECT_EQ(nolk::ui::padeditor::externalPluginDisplayName(plugin), "INSTRUMENT");
    plugin.identifier = " id ";
    EXPECT_EQ(nolk::ui::padeditor::externalPluginDisplayName(plugin), "id");
    plugin.descriptiveName = "Described";
    EXPECT_EQ(nolk::ui::padeditor::externalPluginDisplayName(plugin), "Described");
}

TEST_F(PadDetailsParameterPagesTest, StepsStoreThroughTheSession)
{
    giveSample(pad1);
    build(true);

    step(3, 1);
    EXPECT_EQ(value(3), "1 st");
    EXPECT_EQ(session.findPadTrack(pad1)->pitch().value, 1);

    step(1, 1);
    EXPECT_EQ(value(1), "GATE");
    step(1, -1);
    EXPECT_EQ(value(1), "SHOT");

    // POLY: polyphonic with one voice reads MONO; a step stores polyphonic with 16 voices.
    EXPECT_EQ(stored(pad1).playback.voice.maxVoices, 1);
    EXPECT_EQ(value(2), "MONO");
    step(2, 1);
    // The step up raises the voices along with the mode; polyphonic with the one voice it had
    // would go on reading MONO.
    EXPECT_EQ(stored(pad1).playback.voice.allocationMode, nolk::domain::VoiceAllocationMode::polyphonic);
    EXPECT_EQ(stored(pad1).playback.voice.maxVoices, 16);
    EXPECT_EQ(value(2), "POLY");
    step(2, -1);
    EXPECT_EQ(stored(pad1).playback.voice.allocationMode, nolk::domain::VoiceAllocationMode::monophonic);

    step(6, 1);
    EXPECT_EQ(value(6), "1");
    EXPECT_EQ(stored(pad1).playback.muteGroup, 1);

    // A mono sample's PAN reads MONO and cannot step.
    goToPage(2);
    EXPECT_EQ(value(1), "MONO");
    EXPECT_FALSE(editor->stepper(1).canStep(1) || editor->stepper(1).canStep(-1));
    step(2, 1);
    EXPECT_TRUE(stored(pad1).playback.reverse);
    EXPECT_EQ(value(2), "ON");

    // CHAR from OFF: +1 PALLO, +2 TESSIK, each posted to the engine.
    goToPage(3);
    // Throws away what the earlier steps posted, so that the list below holds the two engine
    // changes alone.
    drainCommands();
    EXPECT_EQ(value(1), "OFF");
    step(1, 1);
    EXPECT_EQ(value(1), "PALLO");
    EXPECT_EQ(value(2), "HIFI");
    step(1, 1);
    EXPECT_EQ(value(1), "TESSIK");
    EXPECT_EQ(stored(pad1).playback.character.activeEngine, CharacterEngine::tessik);
    EXPECT_EQ(drainCommands(), (std::vector<AudioCommandType> { AudioCommandType::updateCharacterEngineState,
                                                                AudioCommandType::updateCharacterEngineState }));
    // TESSIK is the last choice, so the arrow upwards is off.
    EXPECT_FALSE(editor->stepper(1).canStep(1));
    // On this page slot 2 is RATE and slot 6 is OUTPUT, both shown only because Tessik was chosen
    // above.
    step(2, -1);
    EXPECT_EQ(value(2), "99");
    step(6, -1);
    EXPECT_EQ(stored(pad1).playback.character.tessik.output, 65);
}

TEST_F(PadDetailsParameterPagesTest, StereoPanStopsAtEitherEnd)
{
    // The last argument makes it a stereo file; with one channel PAN would be locked to MONO.
    giveSample(
        pad1, [](nolk::domain::AudioSampleSource& s) { s.playback.voice.channelMode = nolk::domain::AudioChannelMode::monoLeft; },
        2);
    build(true);
    goToPage(2);
    EXPECT_EQ(value(1), "LEFT");
    EXPECT_FALSE(editor->stepper(1).canStep(-1));
    // Four steps for three changes: the last one starts at the end of LEFT, RIGHT, MONO, STEREO
    // and must neither wrap round to LEFT nor leave the list.
    const char* expected[] = { "RIGHT", "MONO", "STEREO", "STEREO" };
    for (const auto* text : expected)
    {
        editor->stepper(1).stepBy(1);
        EXPECT_EQ(value(1), text);
    }
    EXPECT_EQ(stored(pad1).playback.voice.channelMode, nolk::domain::AudioChannelMode::stereo);
    EXPECT_FALSE(editor->stepper(1).canStep(1));
}

TEST_F(PadDetailsParameterPagesTest, AnActiveLoopLocksTypeAndTheLoopToggleSwitchesOnlyAnUntouchedLoop)
{
    // Untouched loop: opening the editor switches it on (command 7) and TYPE reads LOOP, locked.
    giveSample(pad1);
    build(true);
    // The ADSR overlay is opened first, so that the loop step below has something to close.
    step(5, 1);
    EXPECT_TRUE(editor->isAdsrOverlayShown());
    drainCommands();
    step(4, 1);
    EXPECT_EQ(value(4), "ON");
    EXPECT_FALSE(editor->isAdsrOverlayShown()) << "the loop editor closes the ADSR overlay";
    EXPECT_EQ(value(5), "OFF");
    EXPECT_TRUE(editor->getWaveform().isLoopEditorVisible());
    EXPECT_TRUE(stored(pad1).playback.loop.loopActive);
    // Opening the editor and switching the loop on must add up to a single command.
    EXPECT_EQ(drainCommands(), std::vector<AudioCommandType> { AudioCommandType::updateLoopSettings });
    EXPECT_EQ(value(1), "LOOP");
    EXPECT_FALSE(editor->stepper(1).canStep(1) || editor->stepper(1).canStep(-1));

    // Closing the editor leaves the loop on.
    step(4, 1);
    // The slot shows whether the loop editor is open, not whether the loop plays, so OFF and an
    // active loop go together.
    EXPECT_EQ(value(4), "OFF");
    EXPECT_TRUE(stored(pad1).playback.loop.loopActive);

    // A moved loop end: the editor opens, the loop stays off, nothing is posted.
    giveSample(pad2, [](nolk::domain::AudioSampleSource& s) { s.playback.loop.loopEndNormalized = 0.5; });
    drainCommands();
    // The loop editor of pad 1 has no bearing on the newly chosen pad, so the next step opens and
    // does not close.
    EXPECT_EQ(value(4), "OFF");
    step(4, 1);
    EXPECT_EQ(value(4), "ON");
    EXPECT_FALSE(stored(pad2).playback.loop.loopActive);
    EXPECT_TRUE(drainCommands().empty());
}

} // namespace
