// The controller's reactions to session notifications: edits in place keep the undo history
// while a replaced project empties it, bursts of pad and parameter edits make one routing
// publication that prepares plug-ins when any of them asked for it, the song's audio clips and
// the MIXER page follow what is published, and the transport's state decides whether
// instrument-track recordings end.
#include "desktop/controller/DesktopTransportReaction.h"
#include "tests/desktop/undo/ProjectUndoControllerFixture.h"

#include "audio/engine/PadAuditionEngine.h"
#include "desktop/controller/DesktopControllerUi.h"
#include "desktop/settings/SettingsModal.h"
#include "desktop/mixer/DesktopChannelStripComponent.h"
#include "desktop/mixer/DesktopMixerWorkspace.h"
#include "domain/AutomationLane.h"
#include "domain/MidiMapping.h"
#include "domain/ProjectModel.h"
#include "project/ProjectLibraryService.h"
#include "runtime/EngineSessionSequencer.h"
#include "runtime/ProjectSession.h"
#include "tests/support/GeneratedAudioFiles.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/PadAuditionEngineTestAccess.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace nolk::test
{
namespace
{

// Changes the session of a real controller and reads what its reactions left behind: undo names,
// open gestures, dialog state, and the engine's counts and snapshots. Pad and parameter edits only
// queue a routing publication, so those tests run the message loop before they count, while
// structural mixer changes and song clips are checked without waiting for it. The transport
// reaction is tested on its own, with recording callbacks in place of the controller. Many checks
// compare with a value taken just before the edit, since setup has already published and prepared.
class DesktopControllerReactionsTest : public ProjectUndoControllerFixture
{
protected:
    // Gives the engine's running total. The tests take it before and after an edit and look only
    // at the difference.
    std::uint64_t publications() { return audio::PadAuditionEngineTestAccess::mixerRoutingPublications(*core().engine); }

    static domain::ExternalPluginInsertState hostedPlugin()
    {
        domain::ExternalPluginInsertState plugin;
        plugin.name = "Verb";
        plugin.formatName = "VST3";
        plugin.identifier = "/plugins/Verb.vst3";
        plugin.fileOrIdentifier = plugin.identifier;
        plugin.sharedInstanceId = "shared-1";
        return plugin;
    }
};

TEST_F(DesktopControllerReactionsTest, EditsInPlaceKeepTheHistoryAndAReplacedProjectEmptiesIt)
{
    struct Source
    {
        const char* name;
        std::function<bool(runtime::ProjectSession&)> edit;
    };
    // Each edit returns the session's own verdict, so a refused edit fails by name and cannot pass
    // as one that kept the history.
    const std::vector<Source> sources {
        { "MIDI mapping",
          [](runtime::ProjectSession& s) {
              domain::MidiMapping mapping;
              mapping.source.channel = 1;
              mapping.source.number = 7;
              mapping.parameter.padTrackId = domain::PadTrackId { domain::GroupId { 1 }, 3 };
              mapping.parameter.parameterId = "mix.levelDecibels";
              mapping.parameter.targetLabel = "GROUP A PAD 03";
              mapping.parameter.parameterLabel = "LEVEL";
              return s.setMidiMappings({ mapping });
          } },
        { "group colour", [](runtime::ProjectSession& s) { return s.setGroupTrackColour(domain::GroupId { 2 }, domain::TrackColour { true, 200, 10, 10 }); } },
        { "automation lane",
          [](runtime::ProjectSession& s) {
              domain::AutomationLane lane;
              lane.parameterId = "mix.levelDecibels";
              lane.points.push_back({ 0, 0.5 });
              return s.setPadAutomationLane(domain::PadTrackId { domain::GroupId { 3 }, 1 }, lane);
          } },
        { "pad insert chain",
          [](runtime::ProjectSession& s) {
              return s.addInsertEffect(runtime::MixerInsertTarget::pad(domain::PadTrackId { domain::GroupId { 4 }, 1 }),
                                       domain::InsertEffectType::reverb);
          } },
    };
    for (const auto& source : sources)
    {
        // Every case starts from an empty history and records one pad step, so what is left of an
        // earlier case cannot stand in for it.
        undo().clearHistory();
        recordPadStep(firstPad, 44);
        const auto earlierStep = undoNames().front();
        // An unchanged count shows that the edit was made in place. That is the condition for
        // keeping the history; a whole replacement is the opposite case at the end of the test.
        const auto replacements = session().getWholeProjectReplacementCount();

        ASSERT_TRUE(source.edit(session())) << source.name;
        EXPECT_EQ(session().getWholeProjectReplacementCount(), replacements) << source.name;
        ASSERT_FALSE(undoNames().empty()) << source.name;
        EXPECT_EQ(undoNames().front(), earlierStep) << source.name;
        // Names run newest first, so the last index is the oldest step: with one name it is 0.
        // Going there undoes that step too, which is why the note is back to 0 and not 44. This
        // shows that the kept step still works and is not just a name in the list.
        ASSERT_TRUE(undo().goToUndoStepAt(static_cast<int>(undoNames().size()) - 1)) << source.name;
        EXPECT_EQ(noteOf(firstPad), 0) << source.name;
    }

    // A new step gives the replacement something to empty; the loop has already undone its own.
    recordPadStep(firstPad, 45);
    ASSERT_TRUE(session().createNewProject(&sequencer()).ok);
    EXPECT_TRUE(undoNames().empty());
    EXPECT_TRUE(undo().visibleRedoNames().empty());
    EXPECT_FALSE(controller->canUndoFromEditMenu());
}

TEST_F(DesktopControllerReactionsTest, AProjectReplacedInsideAGestureBecomesOneUndoableStep)
{
    recordPadStep(firstPad, 44);
    // The open gesture changes how the replacement is treated: the history is kept, and the old
    // and new project become the two ends of one step.
    impl().beginProjectSnapshotUndoGesture("Agent edit");
    ASSERT_TRUE(session().createNewProject(&sequencer()).ok);
    impl().finishProjectSnapshotUndoGesture({});

    // The two steps are the pad edit and the gesture. The first undo brings back the old project
    // with note 44, the second takes back the note itself.
    ASSERT_EQ(undoNames().size(), 2u);
    controller->undoFromEditMenu();
    EXPECT_EQ(noteOf(firstPad), 44);
    controller->undoFromEditMenu();
    EXPECT_EQ(noteOf(firstPad), 0);
}

TEST_F(DesktopControllerReactionsTest, ANewProjectEndsALearnAndAMappingRunMeantForTheOldOne)
{
    domain::MidiMappedParameter level;
    level.targetKind = domain::MidiMappedTargetKind::pad;
    level.padTrackId = firstPad;
    level.parameterId = "mix.levelDecibels";
    level.targetLabel = "pad 1";
    level.parameterLabel = "LEVEL";
    // Dividing by 127.0 keeps the fraction: 127 gives 1.0 and 100 gives about 0.787, where
    // whole-number division would give 0 for 100.
    const auto cc = [](int value) {
        return desktop::MidiControlMessage { { domain::MidiControlSourceKind::controller, 2, 7 }, value / 127.0 };
    };
    auto& learn = Access::midiLearn(impl());

    // A learn begun before New binds nothing in the new project.
    impl().beginMidiMapLearn(level, false);
    ASSERT_TRUE(learn.isLearnPending());
    ASSERT_TRUE(session().createNewProject(&sequencer()).ok);
    EXPECT_FALSE(learn.isLearnPending());
    // If the learn were still pending, this message would bind the parameter in the new project.
    learn.handleMidiControlMessage(cc(127));
    EXPECT_TRUE(session().midiMappings().empty());

    // A run of mapped values still open when New comes ends with the old project.
    impl().beginMidiMapLearn(level, false);
    // The first message after the learn begins makes the mapping. The next one, from the same
    // source, is then a mapped value and opens the run.
    learn.handleMidiControlMessage(cc(100));
    ASSERT_EQ(session().midiMappings().size(), 1u);
    learn.handleMidiControlMessage(cc(90));
    ASSERT_TRUE(learn.midiMappingGestureLastValueMs().has_value()) << "the run is open";
    // New goes through the project lifecycle here and not straight to the session: the project has
    // unsaved changes, so the decision overlay comes first and discarding lets New continue.
    Access::projectLifecycle(impl())->beginNewProject();
    Access::projectDecisionOverlay(impl()).chooseDiscard();
    ASSERT_TRUE(session().midiMappings().empty()) << "the new project is there";
    EXPECT_FALSE(learn.midiMappingGestureLastValueMs().has_value());
    // With no gesture open and no names listed, the interrupted run can leave no step that would
    // bring old values into the new project.
    EXPECT_FALSE(Access::projectUndoGesture(impl()).isProjectGestureOpen());
    EXPECT_TRUE(undoNames().empty());
}

TEST_F(DesktopControllerReactionsTest, TheProjectActionsWaitWhileAProjectOperationRuns)
{
    // Notes both values inside the notification. Reading them after createNewProject returns would
    // show only the final state and miss the time when the actions were disabled.
    struct ActionsSeen final : runtime::ProjectSession::Listener
    {
        explicit ActionsSeen(desktop::SettingsModal& dialogToWatch) : dialog(dialogToWatch) {}
        void projectOperationChanged(runtime::ProjectSession& s) override
        {
            seen.emplace_back(s.isProjectOperationInProgress(), dialog.projectActionsEnabled);
        }
        desktop::SettingsModal& dialog;
        std::vector<std::pair<bool, bool>> seen;
    } actions(*Access::ui(impl()).settingsModal);
    session().addListener(actions);
    ASSERT_TRUE(session().createNewProject(&sequencer()).ok);
    session().removeListener(actions);
    // Exactly two notifications are expected, one when the operation starts and one when it ends,
    // and the dialog must already agree with the session in both.
    EXPECT_EQ(actions.seen, (std::vector<std::pair<bool, bool>> { { true, false }, { false, true } }))
        << "disabled while New runs, enabled after it";
    EXPECT_TRUE(Access::ui(impl()).settingsModal->saveButton.isEnabled());
}

TEST_F(DesktopControllerReactionsTest, EditBurstsMakeOnePublicationThatPreparesWhenAnyEditAskedForIt)
{
    const auto target = runtime::MixerInsertTarget::master();
    ASSERT_TRUE(session().addExternalPluginInsert(target, hostedPlugin()));
    // Parameter edits address an insert by its id, so the id is read back from the chain after the
    // insert was added.
    const auto pluginId = session().insertChainFor(target)->effects.front().id;
    // Runs what adding the plug-in queued, so that it is not counted in the first case.
    ASSERT_TRUE(dispatchPendingMessages());

    struct Case
    {
        const char* name;
        std::function<void()> edits;
        bool prepares;
    };
    int pitch = 0;
    // Notes run 41, 42, 43 and so on, staying within 40 to 89, so two calls in a row never write
    // the same note and each one is a real change.
    const auto padChange = [&] { ASSERT_TRUE(setNote(secondPad, 40 + (++pitch % 50))); };
    float value = 0.1f;
    // The value climbs by 0.1 for the same reason: the three calls in the cases below write about
    // 0.2, 0.3 and 0.4.
    const auto parameterChange = [&] {
        value += 0.1f;
        ASSERT_TRUE(session().setInsertEffectParam(target, pluginId, 0, value));
    };
    // A pad change asks for preparation and a parameter change does not. The mixed case puts the
    // parameter change last, so a queue that kept only the latest request would fail it.
    const std::vector<Case> cases {
        { "ten pad changes",
          [&] {
              for (int i = 0; i < 10; ++i)
                  padChange();
          },
          true },
        { "a pad change and a parameter change",
          [&] {
              padChange();
              parameterChange();
          },
          true },
        { "two parameter changes",
          [&] {
              parameterChange();
              parameterChange();
          },
          false },
    };
    for (const auto& c : cases)
    {
        const auto publishedBefore = publications();
        const int preparedBefore = *pluginPreparations;
        c.edits();
        // Nothing may be published while the edits are being made; the single publication belongs
        // to the message loop.
        EXPECT_EQ(publications(), publishedBefore) << c.name << ": published before the loop ran";
        ASSERT_TRUE(dispatchPendingMessages());
        EXPECT_EQ(publications(), publishedBefore + 1) << c.name;
        // Only whether preparation happened is compared, not how often, since one publication may
        // prepare more than once.
        EXPECT_EQ(*pluginPreparations > preparedBefore, c.prepares) << c.name;
    }
}

TEST_F(DesktopControllerReactionsTest, AMixerChangeAbsorbsAQueuedPublicationAndSkipsPreparationWhileAnInsertIsAdded)
{
    ASSERT_TRUE(session().addExternalPluginInsert(runtime::MixerInsertTarget::master(), hostedPlugin()));
    ASSERT_TRUE(dispatchPendingMessages());

    for (const bool insertBeingAdded : { false, true })
    {
        // Set by hand to stand for an insert being added, during which the plug-ins must not be
        // prepared again.
        Access::keepInsertsOnNextMixerChange(impl()) = insertBeingAdded;
        const auto publishedBefore = publications();
        const int preparedBefore = *pluginPreparations;
        // This queues a publication that wants preparation. The note differs between the passes,
        // 51 and then 52, so the second pass is a real change as well.
        ASSERT_TRUE(setNote(secondPad, insertBeingAdded ? 52 : 51));
        // A structural change: the mixer publishes at once.
        ASSERT_TRUE(session().addInsertEffect(runtime::MixerInsertTarget::master(), domain::InsertEffectType::reverb));
        // The count is checked before the loop runs, to show that the structural change did not
        // wait, and again after it, to show that the queued publication was absorbed and did not
        // follow as a second one.
        EXPECT_EQ(publications(), publishedBefore + 1) << insertBeingAdded;
        ASSERT_TRUE(dispatchPendingMessages());
        // Put back before the checks, so the flag does not reach any later mixer change.
        Access::keepInsertsOnNextMixerChange(impl()) = false;

        EXPECT_EQ(publications(), publishedBefore + 1) << insertBeingAdded;
        // With the flag set, even the preparation asked for by the queued pad change is left out.
        EXPECT_EQ(*pluginPreparations > preparedBefore, !insertBeingAdded) << insertBeingAdded;
    }
}

// The engine plays song clips only from a snapshot the controller publishes: an imported clip,
// a loaded project's clips and a project without any must each reach it.
TEST_F(DesktopControllerReactionsTest, TheSongsAudioClipsReachTheEngineAfterImportsAndLoads)
{
    // A missing snapshot counts as no clips. The loop stops at clipCount, which says how many
    // entries of the snapshot are in use.
    const auto publishedClipIds = [this] {
        std::vector<std::uint64_t> ids;
        const auto snapshot = audio::PadAuditionEngineTestAccess::publishedTimelineClips(*core().engine);
        if (snapshot != nullptr)
            for (int index = 0; index < snapshot->clipCount; ++index)
                ids.push_back(snapshot->clips[static_cast<std::size_t>(index)].audioClipId);
        return ids;
    };
    EXPECT_TRUE(publishedClipIds().empty()) << "a new project has no clips";

    GeneratedAudio tone;
    tone.numFrames = 4410;
    tone.sample = GeneratedAudioFiles::sine(220.0, 44100.0, 0.5f);
    const auto toneFile = folder.file("tone.wav");
    ASSERT_TRUE(GeneratedAudioFiles::writeWav(toneFile, tone));
    const auto imported = session().importAudioFileToSongTimeline(toneFile, 0, sequencer(), 0, 0, "VOCALS");
    ASSERT_TRUE(imported.ok) << imported.message;
    // No message loop runs between the import and this check, so the snapshot must be published by
    // the time the import returns.
    EXPECT_EQ(publishedClipIds(), (std::vector<std::uint64_t> { imported.audioClipId })) << "the imported clip";

    // A project with two clips, saved by another session and loaded into the controller's.
    project::ProjectLibraryOptions options;
    options.libraryDirectory = folder.file("library");
    options.operationsDirectory = folder.file("operations");
    // The writing session gets its own engine and sequencer, so its clips cannot reach the
    // controller's engine before the load.
    auto engine = std::make_unique<audio::PadAuditionEngine>(audio::PadAuditionEngineOptions {});
    runtime::EngineSessionSequencer writerSequencer { *engine };
    auto model = domain::createDefaultDesktopProject();
    model.setName("TWO CLIPS");
    runtime::ProjectSession writer { std::move(model), project::ProjectLibraryService { options } };
    std::vector<std::uint64_t> savedClips;
    // Two clips of the same file at different starts: each must get an id of its own and survive
    // the load.
    for (const std::int64_t start : { 0, 3840 })
    {
        const auto clip = writer.importAudioFileToSongTimeline(toneFile, start, writerSequencer, 0, 0, "");
        ASSERT_TRUE(clip.ok) << clip.message;
        savedClips.push_back(clip.audioClipId);
    }
    writer.markSequencerStateDirty(writerSequencer, false);
    const auto saved = writer.saveCurrentProjectAs("TWO CLIPS", &writerSequencer);
    ASSERT_TRUE(saved.ok) << saved.message;
    const auto package = options.libraryDirectory.getChildFile("TWO CLIPS.nolkstudio");
    ASSERT_TRUE(package.isDirectory());

    const auto loaded = session().loadProjectFromLocation(package, &sequencer());
    ASSERT_TRUE(loaded.ok) << loaded.message;
    auto published = publishedClipIds();
    // Both lists are sorted because the order of clips in the snapshot is not what is tested, only
    // that the same ids are there.
    std::sort(published.begin(), published.end());
    std::sort(savedClips.begin(), savedClips.end());
    EXPECT_EQ(published, savedClips) << "the loaded project's clips";

    // A new empty project leaves none playing.
    ASSERT_TRUE(session().createNewProject(&sequencer()).ok);
    EXPECT_TRUE(publishedClipIds().empty()) << "clips of the project that was replaced";
}

// The main window's MIXER page shows what the engine was last given: a track level automated at
// a previewed tick or at the playhead of a running transport, the stored level otherwise.
TEST_F(DesktopControllerReactionsTest, TheMixerPageShowsTheLevelsOfEachRoutingPublication)
{
    std::uint64_t trackId = 0;
    ASSERT_TRUE(session().createAudioTrackForSongTimeline(sequencer(), trackId, domain::AudioTrackChannelMode::stereo));
    domain::AutomationLane lane;
    lane.parameterId = "mix.levelDecibels";
    lane.enabled = true;
    // Both points hold -20, so the expected level does not depend on where between them it is
    // read. Tick 960, used below, lies past the last point at 384, where the last value still
    // holds.
    lane.points = { { 0.0, -20.0 }, { 384.0, -20.0 } };
    ASSERT_TRUE(session().setAudioTrackAutomationLane(trackId, lane));
    ASSERT_TRUE(dispatchPendingMessages());

    auto& mixer = Access::ui(impl()).lowerWorkspaceHost.mixerWorkspace();
    ASSERT_EQ(mixer.dynamicStripCount(), 1);
    const auto shown = [&] { return mixer.dynamicStrip(0).volumeDecibels(); };
    auto& publisher = desktop::DesktopPlayerComponentTestAccess::routingPublisher(*controller);
    auto& transport = audio::PadAuditionEngineTestAccess::transport(*core().engine);
    // What the audio thread does with a posted command at the start of a block.
    const auto applyTransport = [&] {
        transport.applyPendingCommand();
        transport.publishPosition();
    };
    // The lane is enabled, yet with the transport stopped and no preview the strip shows the
    // stored level.
    EXPECT_FLOAT_EQ(shown(), 0.0f);

    publisher.publishAutomationRoutingSnapshotForTick(960, false);
    EXPECT_FLOAT_EQ(shown(), -20.0f) << "a preview at a tick";
    publisher.clearAutomationSnapshotAndUi(true);
    EXPECT_FLOAT_EQ(shown(), 0.0f) << "the preview cleared";

    transport.playFromTick(960);
    applyTransport();
    // Checked first, so that a transport that did not start is not mistaken for a fault in the
    // publication.
    ASSERT_TRUE(core().engine->isSequencerTransportPlaying());
    publisher.publish(false, false);
    EXPECT_FLOAT_EQ(shown(), -20.0f) << "a publication while playing";

    transport.stop();
    applyTransport();
    publisher.publish(false, false);
    EXPECT_FLOAT_EQ(shown(), 0.0f) << "a publication after the stop";
}

TEST(DesktopTransportReactionTest, RecordArmingFinishesInstrumentRecordingsAndEnteringRecordingDoesNot)
{
    runtime::ProjectSession session { domain::createDefaultDesktopProject() };
    std::vector<std::string> steps;
    // The four callbacks only note their names, so the test sees which ones run and in what order.
    desktop::DesktopTransportReaction reaction(
        session, { [&] { steps.push_back("metronome"); }, [&] { steps.push_back("input recording"); },
                   [&] { steps.push_back("finish instrument recordings"); }, [&] { steps.push_back("diagnostics"); } });

    struct Case
    {
        std::function<void()> change;
        std::int32_t state;
        bool finishes;
    };
    // The cases form one path and must stay in this order, each starting from the state the one
    // before left: arming gives 2, playing while armed gives 3, stopping gives 0, and playing
    // unarmed gives 1. Only state 3 leaves the instrument recordings running.
    const std::vector<Case> cases {
        { [&] { session.toggleRecordArm(); }, 2, true }, { [&] { session.playTransport(); }, 3, false },
        { [&] { session.stopTransport(); }, 0, true },   { [&] { session.playTransport(); }, 1, true },
    };
    for (const auto& c : cases)
    {
        c.change();
        ASSERT_EQ(session.getTransportSnapshot(), c.state);
        // Cleared after the change, so only the reaction called on the next line is counted.
        steps.clear();
        reaction.projectTransportChanged();
        const std::vector<std::string> expected = c.finishes
            ? std::vector<std::string> { "metronome", "input recording", "finish instrument recordings", "diagnostics" }
            : std::vector<std::string> { "metronome", "input recording", "diagnostics" };
        EXPECT_EQ(steps, expected) << "state " << c.state;
    }
}

} // namespace
} // namespace nolk::test
