// Pads get samples from the file dialog and instruments as undo steps; instrument and insert
// editors open with the space bar on the transport and an undoable bypass; the problems they
// meet reach the overlay.
#include "tests/desktop/stems/PadContentControllerFixture.h"

#include "tests/support/GeneratedAudioFiles.h"
#include "tests/support/MessageLoop.h"

#include <gtest/gtest.h>

namespace nolk::test
{
namespace
{

class PadContentControllerTest : public PadContentControllerFixture
{
protected:
    // In undo names, group 2 with pad 3 reads as GROUP B PAD 03, and group 1 with pad 1 as GROUP A
    // PAD 01.
    const domain::PadTrackId padB3 { domain::GroupId { 2 }, 3 };
    const domain::PadTrackId padA1 { domain::GroupId { 1 }, 1 };

    // Uses EXPECT because gtest's ASSERT macros return without a value and so do not compile in a
    // function that returns a file.
    juce::File writtenWav(const juce::String& name)
    {
        const auto file = folder.file(name);
        GeneratedAudio audio;
        audio.sample = GeneratedAudioFiles::sine(440.0, audio.sampleRate, 0.5f);
        EXPECT_TRUE(GeneratedAudioFiles::writeWav(file, audio));
        return file;
    }
    const desktop::DesktopExternalPluginProblemOverlay& overlay() { return Access::pluginProblemOverlay(impl()); }
    // Runs the message loop on this thread until the import is over, and gives false after 60
    // seconds. It says only that the work has ended: a failed import finishes too.
    bool importFinished()
    {
        return dispatchMessagesUntil([this] { return !Access::audioImports(impl())->isImporting(); },
                                     std::chrono::seconds(60));
    }
    // Puts the whole card into one list, as kicker, title and message, so that a single comparison
    // covers all three.
    std::vector<juce::String> overlayTexts()
    {
        return { overlay().shownKicker(), overlay().shownTitle(), overlay().message };
    }
};

TEST_F(PadContentControllerTest, AFileChosenInTheDialogLoadsThePadAndACancelChangesNothing)
{
    // There is no group 9, and the pad is looked up before a dialog is asked for.
    impl().beginBrowseForPad(domain::PadTrackId(domain::GroupId { 9 }, 1));
    EXPECT_TRUE(dialogTitles.empty()) << "no dialog for a pad that does not exist";

    impl().beginBrowseForPad(padA1);
    ASSERT_EQ(dialogTitles, std::vector<juce::String> { "Choose audio file" });
    EXPECT_TRUE(dialogPatterns.contains("*.wav"));
    dialogCompletion(juce::File());
    EXPECT_EQ(session().findPadTrack(padA1)->state(), domain::PadSourceKind::empty);
    EXPECT_TRUE(undoNames().empty());
    EXPECT_FALSE(overlay().isVisible());

    impl().beginBrowseForPad(padA1);
    dialogCompletion(writtenWav("tone.wav"));
    // Read and copied on the import worker; the pad changes when it is done.
    EXPECT_EQ(session().findPadTrack(padA1)->state(), domain::PadSourceKind::empty);
    ASSERT_TRUE(importFinished());
    const auto* loaded = session().findPadTrack(padA1)->audioSampleSource();
    ASSERT_NE(loaded, nullptr);
    // The display name is the file name without its extension, so tone.wav becomes tone.
    EXPECT_EQ(loaded->asset.displayName, "tone");
    // One step for two dialogs: the cancelled one added none.
    EXPECT_EQ(undoNames().size(), 1u);
}

// The dialog starts in the user's home, never in the process's working folder; then where the
// last choice of any of the controller's choosers was made.
TEST_F(PadContentControllerTest, TheDialogStartsWhereTheLastChooserWasUsedElseInTheHome)
{
    const auto home = juce::File::getSpecialLocation(juce::File::userHomeDirectory);
    impl().beginBrowseForPad(padA1);
    dialogCompletion(juce::File());
    impl().beginBrowseForPad(padA1);
    ASSERT_EQ(dialogStartFolders.size(), 2u);
    EXPECT_EQ(dialogStartFolders[0], home);
    EXPECT_EQ(dialogStartFolders[1], home) << "a cancel chose no folder";

    const auto tone = writtenWav("tone.wav");
    // Answers the second dialog, which has been left open since its start folder was recorded. A
    // chosen file makes its parent folder the remembered one.
    dialogCompletion(tone);
    ASSERT_TRUE(importFinished());
    impl().beginBrowseForPad(padA1);
    EXPECT_EQ(dialogStartFolders.back(), tone.getParentDirectory());
    dialogCompletion(juce::File());

    // A folder chosen in another of its choosers, here the render destination's.
    const auto renders = folder.file("renders");
    ASSERT_TRUE(renders.createDirectory());
    // The completion given here does nothing, so the folder can only be remembered by the slot
    // that the choosers share, not by the code that asked for the file.
    Access::fileChooserSlot(impl()).launch({ .title = "Choose render destination" }, [](juce::File) {});
    // Here the choice is itself a folder, so that folder is remembered and not its parent.
    dialogCompletion(renders);
    impl().beginBrowseForPad(padA1);
    EXPECT_EQ(dialogStartFolders.back(), renders);

    // A remembered folder that has gone: the home again.
    ASSERT_TRUE(renders.deleteRecursively());
    impl().beginBrowseForPad(padA1);
    EXPECT_EQ(dialogStartFolders.back(), home);
}

TEST_F(PadContentControllerTest, AFileThatCannotBeImportedIsReportedAndChangesNothing)
{
    // The name fits the dialog's pattern and only the content is wrong, so the failure comes from
    // decoding and has to travel back from the import to the overlay.
    const auto notAudio = folder.file("notes.wav");
    ASSERT_TRUE(notAudio.replaceWithText("not audio"));
    impl().beginBrowseForPad(padA1);
    dialogCompletion(notAudio);
    ASSERT_TRUE(importFinished());
    EXPECT_EQ(session().findPadTrack(padA1)->state(), domain::PadSourceKind::empty);
    EXPECT_TRUE(undoNames().empty());
    const auto& card = Access::pluginProblemOverlay(impl());
    EXPECT_TRUE(card.isVisible());
    EXPECT_EQ(card.shownTitle(), "Audio import failed");
    EXPECT_EQ(card.message, "Selected file could not be decoded as audio.");
}

TEST_F(PadContentControllerTest, AnInstrumentIsOneNamedStepWithItsNoteClampedAndAnInstanceOfItsOwn)
{
    // Notes are held to the range 36 to 96: 20 is raised to 36, 120 is lowered to 96, and 60
    // passes unchanged.
    const struct
    {
        int padNote;
        int stored;
    } notes[] = { { 20, 36 }, { 120, 96 }, { 60, 60 } };
    for (const auto& c : notes)
    {
        auto state = instrument("Piano Bass");
        state.padNoteMidi = c.padNote;
        ASSERT_TRUE(impl().assignInstrumentPluginToPadWithUndo(padB3, state));
        EXPECT_EQ(session().findPadTrack(padB3)->instrumentPluginSource()->padNoteMidi, c.stored) << c.padNote;
    }
    // The three loads went to the same pad, so three equal names are expected. The name uses the
    // descriptive name, Piano Bass, in capitals and not the shorter name Synth.
    EXPECT_EQ(undoNames(), std::vector<juce::String>(3, "Load instrument PIANO BASS to GROUP B PAD 03"))
        << "each load is one step, with no pad step of its own";

    // Loaded separately, one plug-in makes two instances; a state with an id keeps it.
    ASSERT_TRUE(impl().assignInstrumentPluginToPadWithUndo(padA1, instrument("Piano Bass")));
    // Neither state carried an id, so both ids were made during the load. They have to differ
    // although the plug-in is the same.
    const auto first = session().findPadTrack(padA1)->instrumentPluginSource()->sharedInstanceId;
    const auto second = session().findPadTrack(padB3)->instrumentPluginSource()->sharedInstanceId;
    EXPECT_FALSE(first.empty());
    EXPECT_NE(first, second);
    // With no descriptive name the undo step falls back to the plain name, which gives SYNTH
    // below.
    auto shared = instrument("");
    shared.sharedInstanceId = "shared-1";
    ASSERT_TRUE(impl().assignInstrumentPluginToPadWithUndo(padA1, shared));
    EXPECT_EQ(session().findPadTrack(padA1)->instrumentPluginSource()->sharedInstanceId, "shared-1");
    EXPECT_EQ(undoNames().back(), "Load instrument SYNTH to GROUP A PAD 01");

    // An incomplete state opens no gesture and records nothing.
    const auto steps = undoNames().size();
    EXPECT_FALSE(impl().assignInstrumentPluginToPadWithUndo(padA1, {}));
    EXPECT_FALSE(Access::projectUndoGesture(impl()).isProjectGestureOpen());
    EXPECT_EQ(undoNames().size(), steps);
}

TEST_F(PadContentControllerTest, AnInstrumentEditorOpensWithSpaceOnTheTransportAndAFailureIsReported)
{
    // A pad without an instrument opens the chooser for it.
    ASSERT_TRUE(impl().replacePadSampleWithUndo(padA1, writtenWav("kick.wav"), "Kick").ok);
    impl().openPadInstrumentEditor(padA1);
    EXPECT_TRUE(Access::ui(impl()).instrumentPluginChooser.isVisible());
    EXPECT_EQ(Access::ui(impl()).instrumentPluginChooser.title(), "SELECT INSTRUMENT");
    EXPECT_EQ(Access::ui(impl()).instrumentPluginChooser.targetKind, desktop::InstrumentChooserTarget::pad);
    EXPECT_EQ(Access::ui(impl()).instrumentPluginChooser.padTrackId, padA1);
    EXPECT_TRUE(windows.shownSlots.empty());

    auto state = instrument("Piano Bass");
    state.sharedInstanceId = "instance-7";
    ASSERT_TRUE(impl().assignInstrumentPluginToPadWithUndo(padB3, state));
    impl().openPadInstrumentEditor(padB3);
    // The slot key is built from the instance id and does not mention the pad.
    EXPECT_EQ(windows.shownSlots, std::vector<std::string> { "pad-instrument:instance-7" });
    ASSERT_TRUE(windows.spaceKey);
    // The saved callback toggles: the first call takes the transport from 0 to 1, the second back
    // to 0.
    windows.spaceKey();
    EXPECT_EQ(session().getTransportSnapshot(), 1);
    windows.spaceKey();
    EXPECT_EQ(session().getTransportSnapshot(), 0);

    // A reason given by the windows is shown as it is, and an empty one is replaced by a default
    // sentence. The answer is set before each opening because the fake returns it during the call.
    for (const auto& [message, shown] : { std::pair<juce::String, juce::String> { "PLUGIN NOT FOUND", "PLUGIN NOT FOUND" },
                                          { "", "Instrument plugin could not be opened." } })
    {
        windows.answer = { false, message };
        impl().openPadInstrumentEditor(padB3);
        EXPECT_EQ(overlayTexts(), (std::vector<juce::String> { "EXTERNAL PLUGIN", "Instrument plugin failed", shown }));
    }
}

// Starts each test with a pad chain of two inserts: the external plug-in Space Echo at position 0
// and the built-in delay at position 1.
class InsertEditorControllerTest : public PadContentControllerTest
{
protected:
    InsertEditorControllerTest()
    {
        auto echo = instrument("");
        echo.name = "Space Echo";
        EXPECT_TRUE(session().addExternalPluginInsert(target, echo));
        EXPECT_TRUE(session().addInsertEffect(target, domain::InsertEffectType::delay));
        // The session gives out the ids, so they are read back from the chain. They are copied
        // into strings because the reference points into the session, and a test may remove the
        // insert later.
        const auto& effects = session().insertChainFor(target)->effects;
        pluginId = effects.at(0).id;
        internalId = effects.at(1).id;
    }
    const runtime::MixerInsertTarget target = runtime::MixerInsertTarget::pad(domain::PadTrackId(domain::GroupId { 1 }, 1));
    std::string pluginId;
    std::string internalId;
};

TEST_F(InsertEditorControllerTest, ChoosersOpenForNewAndKnownInsertsOnly)
{
    impl().openInsertChanger(target, "CHANGE INSERT", "no-such-insert");
    EXPECT_FALSE(Access::ui(impl()).insertEffectChooser.isVisible());

    // A known insert opens the chooser with that insert's id as the one to replace.
    impl().openInsertChanger(target, "CHANGE INSERT", internalId);
    EXPECT_TRUE(Access::ui(impl()).insertEffectChooser.isVisible());
    EXPECT_EQ(Access::ui(impl()).insertEffectChooser.title(), "CHANGE INSERT");
    EXPECT_EQ(Access::ui(impl()).insertEffectChooser.replaceEffectId(), internalId);
    EXPECT_EQ(Access::ui(impl()).insertEffectChooser.target(), target);
    impl().openInsertChooser(target, "ADD INSERT");
    EXPECT_EQ(Access::ui(impl()).insertEffectChooser.title(), "ADD INSERT");
    // The chooser is still open from the change above. Adding has to clear the id, or the next
    // pick would be taken as a replacement for the delay.
    EXPECT_EQ(Access::ui(impl()).insertEffectChooser.replaceEffectId(), "");

    // An id the chain does not hold goes to the built-in editors, which open nothing for it
    // (built-in effects open their windows there: InsertEffectEditorWindowsTest).
    impl().openInsertEditor(target, "PAD INSERT", "no-such-insert");
    EXPECT_TRUE(Access::ui(impl()).insertEffectEditor.getWindows().empty());
    EXPECT_TRUE(windows.shownSlots.empty());
}

TEST_F(PadContentControllerTest, TheTrackListOpensTheInstrumentBrowserOnlyForInstrumentTracks)
{
    std::uint64_t instrumentTrack = 0, audioTrack = 0;
    ASSERT_TRUE(session().createInstrumentTrackForSongTimeline(Access::core(impl()).sessionSequencer, instrumentTrack));
    ASSERT_TRUE(session().createAudioTrackForSongTimeline(Access::core(impl()).sessionSequencer, audioTrack,
                                                          domain::AudioTrackChannelMode::stereo));
    auto& browser = Access::ui(impl()).instrumentPluginChooser;
    // The test calls the callback that the workspace holds, in place of a click in the track list.
    auto& request = Access::ui(impl()).timelineWorkspace.onChooseInstrumentPlugin;
    ASSERT_TRUE(request);
    // An audio track and an id that no track has are turned down alike. They come before the
    // instrument track because the browser, once open, would hide a wrong opening.
    for (const std::uint64_t id : { audioTrack, std::uint64_t { 999 } })
    {
        request(id);
        EXPECT_FALSE(browser.isVisible()) << id;
    }
    request(instrumentTrack);
    EXPECT_TRUE(browser.isVisible());
    EXPECT_EQ(browser.title(), "SELECT INSTRUMENT");
    // The browser serves pads as well as tracks, so the target kind has to be set along with the
    // track id.
    EXPECT_EQ(browser.targetKind, desktop::InstrumentChooserTarget::instrumentTrack);
    EXPECT_EQ(browser.instrumentTrackId, instrumentTrack);
}

TEST_F(PadContentControllerTest, AScannedPluginsDetailLineJoinsMakerCategoryAndFileName)
{
    struct Case
    {
        const char* maker;
        const char* category;
        const char* file;
        const char* detail;
    };
    // Empty parts drop out together with their separator, and only the last part of the path is
    // used: an empty maker, Synth and /x/Keys.vst3 give "Synth / Keys.vst3".
    for (const auto& c : { Case { "Nolk Labs", "Fx", "/usr/lib/vst3/Gain.vst3", "Nolk Labs / Fx / Gain.vst3" },
                           Case { "", "Synth", "/x/Keys.vst3", "Synth / Keys.vst3" },
                           Case { "Orbit", "", "", "Orbit" }, Case { "", "", "", "" } })
    {
        domain::ExternalPluginInsertState state;
        state.manufacturerName = c.maker;
        state.category = c.category;
        state.fileOrIdentifier = c.file;
        EXPECT_EQ(impl().settingsVstPluginDetailText(state), c.detail);
    }
}

TEST_F(InsertEditorControllerTest, APluginWindowBypassesAsUndoStepsAndPlaysOnSpace)
{
    impl().openInsertEditor(target, "PAD INSERT", pluginId);
    // An insert's window is keyed by the bare effect id, without a prefix like the one pad
    // instruments have.
    ASSERT_EQ(windows.shownSlots, std::vector<std::string> { pluginId });
    EXPECT_EQ(windows.shownBypassed, false);
    EXPECT_FALSE(Access::ui(impl()).insertEffectEditor.isVisible());
    // A successful opening is logged too, with loaded=1 and nothing after the message field.
    EXPECT_EQ(log.linesStartingWith("Nolk Studio insert load: "),
              std::vector<juce::String> { "Nolk Studio insert load: external editor result effect="
                                          + juce::String(pluginId) + " loaded=1 message=" });

    // The callback receives the wanted state and does not toggle: true bypasses, false enables.
    // Each change is a step of its own, and the wording of the step follows the state.
    ASSERT_TRUE(windows.bypass(true));
    EXPECT_TRUE(session().insertChainFor(target)->effects.at(0).bypassed);
    EXPECT_EQ(undoNames().back(), "Bypass SPACE ECHO insert");
    ASSERT_TRUE(windows.bypass(false));
    EXPECT_FALSE(session().insertChainFor(target)->effects.at(0).bypassed);
    EXPECT_EQ(undoNames().back(), "Enable SPACE ECHO insert");

    // A bypass the session refuses (the insert is gone) leaves no step.
    ASSERT_TRUE(session().removeInsertEffect(target, pluginId));
    const auto steps = undoNames().size();
    EXPECT_FALSE(windows.bypass(true));
    EXPECT_EQ(undoNames().size(), steps);
    // A gesture left open by the refusal would block later project edits.
    EXPECT_FALSE(Access::projectUndoGesture(impl()).isProjectGestureOpen());

    // Space still works after the insert has gone, since it concerns only the transport.
    windows.spaceKey();
    EXPECT_EQ(session().getTransportSnapshot(), 1);
}

TEST_F(InsertEditorControllerTest, APluginWindowThatCannotOpenIsLoggedAndShownWithDefaults)
{
    windows.answer = { false, "" };
    impl().openInsertEditor(target, "PAD INSERT", pluginId);
    windows.answer = { false, "PLUGIN NOT FOUND" };
    impl().openInsertEditor(target, "PAD INSERT", pluginId);
    // The log keeps the windows' answer word for word, even when it is empty, while the overlay
    // fills in a default. The two openings so far give two lines.
    EXPECT_EQ(log.linesStartingWith("Nolk Studio insert load: "),
              (std::vector<juce::String> {
                  "Nolk Studio insert load: external editor result effect=" + juce::String(pluginId) + " loaded=0 message=",
                  "Nolk Studio insert load: external editor result effect=" + juce::String(pluginId)
                      + " loaded=0 message=PLUGIN NOT FOUND" }));
    EXPECT_EQ(overlay().message, "PLUGIN NOT FOUND");
    // The title is the insert's name, and the earlier reason must not linger once the new one is
    // empty.
    windows.answer = { false, "" };
    impl().openInsertEditor(target, "PAD INSERT", pluginId);
    EXPECT_EQ(overlayTexts(), (std::vector<juce::String> { "EXTERNAL PLUGIN", "Space Echo", "The plugin could not be loaded." }));

    // With neither a name nor a reason, both title and message take their defaults.
    Access::pluginProblemOverlay(impl()).open(juce::String(), juce::String());
    EXPECT_EQ(overlayTexts(),
              (std::vector<juce::String> { "EXTERNAL PLUGIN", "Plugin load problem", "The plugin could not be loaded." }));
}

} // namespace
} // namespace nolk::test
