/*
 * Tests the session's basic contract: what it selects at construction, which calls change the
 * project, and who is told about it. A real change makes the session dirty, raises the model
 * generation by one and calls the listeners, while transport and import options leave the project
 * untouched. Most tests register a listener that writes each callback as a word into a shared log,
 * then compare the log, the dirty flag and the generation before and after a call. Later tests
 * cover removal of listeners during a pass, notifications posted to the message thread, transport
 * states, writing the sequencer state back and two small value types.
 */
#include "FakeSequencerEngine.h"
#include "ProjectSessionTestAccess.h"
#include "RecordingSessionListener.h"
#include "SessionPadFixtures.h"
#include "runtime/ProjectSession.h"
#include "runtime/TimelineAudioMidiExtractionMode.h"
#include "tests/support/TemporaryFolder.h"

#include <juce_events/juce_events.h>
#include <gtest/gtest.h>

#include <regex>

namespace nolk::runtime
{
namespace
{

using test::FakeSequencerEngine;
using test::RecordingSessionListener;
using Log = std::vector<std::string>;

using test::padId;

// Keeps the files of a test in its own temporary folder. The sessions are locals of the test
// bodies, so they are gone before the fixture destroys the folder.
class ProjectSessionTest : public ::testing::Test
{
protected:
    project::ProjectLibraryService libraryInTemporaryFolder()
    {
        project::ProjectLibraryOptions options;
        options.libraryDirectory = folder.file("library");
        options.operationsDirectory = folder.file("operations");
        return project::ProjectLibraryService { std::move(options) };
    }

    // Each call builds its own library service on the same two directories, so two sessions in one
    // test share a work folder.
    std::unique_ptr<ProjectSession> makeSession(domain::ProjectModel model = domain::createDefaultDesktopProject())
    {
        return std::make_unique<ProjectSession>(std::move(model), libraryInTemporaryFolder());
    }

    nolk::test::TemporaryFolder folder;
};

// --- Construction ---------------------------------------------------------------------------

TEST_F(ProjectSessionTest, SelectsGroupOneAndItsFirstPad)
{
    auto model = domain::createDefaultDesktopProject();
    auto& groupOne = model.groups().front();
    ASSERT_EQ(groupOne.id().value, 1);
    ASSERT_GT(groupOne.padTracks().size(), 1u);
    // The id of the second pad is taken before the erase, because the erase moves that pad to the
    // front. With the original first pad gone, the test shows that the selection follows the list
    // and not a fixed pad id.
    const auto firstPad = groupOne.padTracks()[1].id();
    groupOne.padTracks().erase(groupOne.padTracks().begin());

    const auto session = makeSession(std::move(model));

    EXPECT_EQ(session->getSelection().groupId.value, 1);
    EXPECT_EQ(session->getSelection().padTrackId, firstPad);
    ASSERT_NE(session->selectedPadTrack(), nullptr);
    EXPECT_EQ(session->selectedPadTrack()->id(), firstPad);
    // Selecting at construction must not count as an edit.
    EXPECT_FALSE(session->isDirty());
    EXPECT_EQ(session->getModelGeneration(), 0u);
    EXPECT_FALSE(session->hasCurrentProjectLocation());
}

TEST_F(ProjectSessionTest, ModelWithoutGroupOneLeavesNothingSelected)
{
    auto model = domain::createDefaultDesktopProject();
    std::erase_if(model.groups(), [](const domain::GroupModel& g) { return g.id().value == 1; });

    const auto session = makeSession(std::move(model));

    // The selection still names group 1 and its first pad although neither exists, so callers have
    // to check the looked-up pointers for null. For an unknown pad the group id is 0.
    EXPECT_EQ(session->getSelection().groupId.value, 1);
    EXPECT_EQ(session->getSelection().padTrackId, padId(1, 1));
    EXPECT_EQ(session->selectedGroup(), nullptr);
    EXPECT_EQ(session->selectedPadTrack(), nullptr);
    EXPECT_EQ(session->findGroupIdForPad(padId(1, 1)).value, 0);
}

TEST_F(ProjectSessionTest, StagingRootIsAFreshUncreatedFolderUnderTheWorkFolder)
{
    const auto first = makeSession();
    const auto second = makeSession();
    const auto root = first->getStagingRoot();

    EXPECT_EQ(root.getParentDirectory(), folder.file("operations"));
    // The name carries two hexadecimal parts after the prefix, and two sessions over the same
    // folder get different roots.
    EXPECT_TRUE(std::regex_match(root.getFileName().toStdString(), std::regex("session-[0-9a-f]+-[0-9a-f]+")))
        << root.getFileName();
    // Asking for the path creates nothing on disk, neither the root nor the operations folder
    // above it.
    EXPECT_FALSE(root.exists());
    EXPECT_FALSE(folder.file("operations").exists());
    EXPECT_NE(root, second->getStagingRoot());
}

TEST_F(ProjectSessionTest, QueriesMatchPadsByTextAcrossGroups)
{
    const auto session = makeSession();
    const auto& lastGroup = session->getProject().groups().back();
    const auto lastPad = lastGroup.padTracks().back().id();

    // The id is built anew from its text, so the lookup has to compare values and not objects. The
    // last pad of the last group is used so that the search must go beyond the first group.
    ASSERT_NE(session->findPadTrack(domain::PadTrackId { lastPad.value() }), nullptr);
    EXPECT_EQ(session->findGroupIdForPad(lastPad), lastGroup.id());
    EXPECT_EQ(session->findPadTrack(domain::PadTrackId { std::string("pad-track-99-1") }), nullptr);
    EXPECT_EQ(session->findGroup(domain::GroupId { 99 }), nullptr);
    EXPECT_EQ(session->findAudioTrack(0xdeadbeefu), nullptr);
}

// --- Mutators -------------------------------------------------------------------------------

TEST_F(ProjectSessionTest, UnchangedPlaybackTargetChangesNothing)
{
    const auto session = makeSession();
    Log log;
    RecordingSessionListener listener { log };
    session->addListener(listener);

    // Setting the target it already has returns false and leaves no trace, unlike the real change
    // further down, which gives one generation step and one callback.
    EXPECT_FALSE(session->setActivePlaybackTarget(session->getActivePlaybackTarget()));
    EXPECT_FALSE(session->isDirty());
    EXPECT_EQ(session->getModelGeneration(), 0u);
    EXPECT_TRUE(log.empty());

    EXPECT_TRUE(session->setActivePlaybackTarget(domain::PlaybackTarget::song()));
    EXPECT_TRUE(session->isDirty());
    EXPECT_EQ(session->getModelGeneration(), 1u);
    EXPECT_EQ(log, (Log { "playbackTarget" }));
    EXPECT_TRUE(session->getActivePlaybackTarget().isSong());
    session->removeListener(listener);
}

// Builds a mapping the session accepts. Parameter id and controller number are the parts that
// vary, so the parameter of a freshly built mapping can be used to find a stored one for removal.
domain::MidiMapping mappingFor(std::string parameterId, int controller)
{
    domain::MidiMapping mapping;
    mapping.source.channel = 1;
    mapping.source.number = controller;
    mapping.parameter.targetKind = domain::MidiMappedTargetKind::master;
    mapping.parameter.parameterId = std::move(parameterId);
    mapping.parameter.targetLabel = "Master";
    mapping.parameter.parameterLabel = "Level";
    return mapping;
}

TEST_F(ProjectSessionTest, MidiMappingCommandsMarkAndNotifyOnlyWhenTheModelChanges)
{
    struct Step
    {
        const char* name;
        std::function<bool(ProjectSession&)> command;
        bool changed;
        std::size_t mappingsAfter;
    };

    // The steps run in this order on one session and build on each other. An empty mapping is
    // refused, one is stored, and removing a parameter not yet mapped keeps the count at 1. The
    // new list replaces the old one, giving 2 and not 3, and the last removal leaves 1.
    const Step steps[] = {
        { "invalid mapping refused", [](ProjectSession& s) { return s.setMidiMapping({}); }, false, 0 },
        { "valid mapping stored", [](ProjectSession& s) { return s.setMidiMapping(mappingFor("mix.levelDecibels", 7)); }, true, 1 },
        { "removing an unmapped parameter", [](ProjectSession& s) { return s.removeMidiMappingForParameter(mappingFor("mix.pan", 8).parameter); }, false, 1 },
        { "list replaced", [](ProjectSession& s) { return s.setMidiMappings({ mappingFor("mix.pan", 8), mappingFor("mix.sendA", 9) }); }, true, 2 },
        { "mapped parameter removed", [](ProjectSession& s) { return s.removeMidiMappingForParameter(mappingFor("mix.pan", 8).parameter); }, true, 1 },
    };

    const auto session = makeSession();
    Log log;
    RecordingSessionListener listener { log };
    session->addListener(listener);

    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.name);
        log.clear();
        const auto dirtyBefore = session->isDirty();
        const auto generationBefore = session->getModelGeneration();

        EXPECT_EQ(step.command(*session), step.changed);
        EXPECT_EQ(session->midiMappings().size(), step.mappingsAfter);
        // Dirty never goes back within the steps: once the first change has set it, a refused step
        // must leave it set.
        EXPECT_EQ(session->isDirty(), step.changed || dirtyBefore);
        // Replacing the list stores two mappings but still counts as one change, with one step of
        // the generation and one callback.
        EXPECT_EQ(session->getModelGeneration(), generationBefore + (step.changed ? 1u : 0u));
        EXPECT_EQ(log, step.changed ? Log { "model" } : Log {});
    }
}

TEST_F(ProjectSessionTest, ImportOptionsAreNoProjectChange)
{
    const auto session = makeSession();
    Log log;
    RecordingSessionListener listener { log };
    session->addListener(listener);

    // A sample rate of 0 is the state before any options were set.
    EXPECT_EQ(session->audioAssetImportOptions().sampleRate, 0.0);
    session->setAudioAssetImportOptions({ 48000.0, 2 });

    EXPECT_EQ(session->audioAssetImportOptions().sampleRate, 48000.0);
    EXPECT_EQ(session->audioAssetImportOptions().bitDepth, 2);
    EXPECT_FALSE(session->isDirty());
    EXPECT_EQ(session->getModelGeneration(), 0u);
    EXPECT_TRUE(log.empty());
    session->removeListener(listener);
}

// --- Listeners ------------------------------------------------------------------------------

struct MixerOnlyListener : ProjectSession::Listener
{
    int calls { 0 };
    void projectMixerChanged(ProjectSession&) override { ++calls; }
};

// The counterpart for the broadest callback, used to see which notifications are passed on as a
// model change.
struct ModelOnlyListener : ProjectSession::Listener
{
    int calls { 0 };
    void projectModelChanged(ProjectSession&) override { ++calls; }
};

TEST_F(ProjectSessionTest, DefaultCallbacksForwardToTheBroaderOnes)
{
    const auto session = makeSession();
    MixerOnlyListener mixer;
    ModelOnlyListener model;
    session->addListener(mixer);
    session->addListener(model);

    // Parameter, insert effect and mixer notifications all end in the mixer callback, giving 3
    // calls. They go no further: the listener for model changes stays at 0.
    session->notifyMixerParametersChanged();
    session->notifyInsertEffectParametersChanged(MixerInsertTarget::master(), "abc", 2);
    session->notifyMixerChanged();
    EXPECT_EQ(mixer.calls, 3);
    EXPECT_EQ(model.calls, 0);

    // Automation takes the other way and arrives as a model change, so the mixer count stays at 3.
    session->notifyAutomationChanged();
    EXPECT_EQ(model.calls, 1);
    EXPECT_EQ(mixer.calls, 3);

    session->removeListener(mixer);
    session->removeListener(model);
}

TEST_F(ProjectSessionTest, ListenersAreCalledInInsertionOrderAndOnce)
{
    const auto session = makeSession();
    Log log;
    RecordingSessionListener a { log, "a:" }, b { log, "b:" }, c { log, "c:" };
    // b is added before a, so the order of the calls comes from the order of adding. The second
    // adding of b neither calls it twice nor moves it behind a.
    session->addListener(b);
    session->addListener(a);
    session->addListener(b);
    session->addListener(c);

    session->markDirtyAndNotifyPad(padId(2, 3));

    EXPECT_EQ(log, (Log { "b:pad pad-track-2-3", "a:pad pad-track-2-3", "c:pad pad-track-2-3" }));
    EXPECT_TRUE(session->isDirty());
    // Three listeners are called, but the project changed once, so the generation rises by one.
    EXPECT_EQ(session->getModelGeneration(), 1u);
}

// Changes the list of listeners from within a callback, which is the case a plain loop over that
// list would not survive. Null pointers turn either action off.
struct RemovingListener : ProjectSession::Listener
{
    ProjectSession::Listener* toRemove { nullptr };
    ProjectSession::Listener* toAdd { nullptr };
    void projectMixerChanged(ProjectSession& session) override
    {
        if (toRemove != nullptr)
            session.removeListener(*toRemove);
        if (toAdd != nullptr)
            session.addListener(*toAdd);
    }
};

TEST_F(ProjectSessionTest, RemovalDuringAPassIsHonouredAndAdditionWaits)
{
    const auto session = makeSession();
    Log log;
    RecordingSessionListener removed { log, "removed:" }, added { log, "added:" }, kept { log, "kept:" };
    RemovingListener remover;
    remover.toRemove = &removed;
    remover.toAdd = &added;
    // The remover has to come first: it acts before the pass has reached the listener it removes,
    // which must then be skipped in this same pass.
    session->addListener(remover);
    session->addListener(removed);
    session->addListener(kept);

    session->notifyMixerChanged();
    EXPECT_EQ(log, (Log { "kept:mixer" }));

    log.clear();
    // Without this the second pass would remove and add again. The listener added during the first
    // pass is now called too, and after the one that was there before it.
    remover.toRemove = remover.toAdd = nullptr;
    session->notifyMixerChanged();
    EXPECT_EQ(log, (Log { "kept:mixer", "added:mixer" }));
}

// Runs the message loop in slices of 5 ms until the condition holds, for at most 2000 slices or
// about 10 seconds. It gives up silently, so the caller must check the result itself.
void dispatchUntil(const std::function<bool()>& done)
{
    for (int i = 0; i < 2000 && ! done(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
}

TEST_F(ProjectSessionTest, AsyncMixerNotificationArrivesOnlyWhileTheSessionLives)
{
    // Posted messages need a running message manager. It is declared first so that it outlives the
    // session and the listener.
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    Log log;
    RecordingSessionListener listener { log };

    auto session = makeSession();
    session->addListener(listener);
    session->notifyMixerChangedAsync();
    session->notifyMixerChangedAsync();
    // Nothing may arrive before the message loop runs. The two requests are then delivered
    // separately and are not merged into one.
    EXPECT_TRUE(log.empty());
    dispatchUntil([&] { return log.size() >= 2; });
    EXPECT_EQ(log, (Log { "mixer", "mixer" }));

    log.clear();
    session->notifyMixerChangedAsync();
    // The session is destroyed while its message is still waiting. The message must then do
    // nothing, neither reach the listener nor touch the dead session.
    session.reset();

    // Messages run in posting order, so once this one has run the session's has too.
    bool sentinelRan = false;
    juce::MessageManager::callAsync([&] { sentinelRan = true; });
    dispatchUntil([&] { return sentinelRan; });
    // An empty log proves something only if the loop really ran past the session's message, so
    // this check has to come first.
    ASSERT_TRUE(sentinelRan);
    EXPECT_TRUE(log.empty());
}

// --- Transport ------------------------------------------------------------------------------

enum class Op { play, stop, toggle };

TEST_F(ProjectSessionTest, TransportTransitions)
{
    // setUp brings a new session into the starting state, op is the step under test, and expected
    // is the snapshot: 0 stopped, 1 playing, 2 record armed, 3 recording.
    struct Case
    {
        std::vector<Op> setUp;
        Op op;
        std::int32_t expected;
        bool notifies;
        bool keepsRecordings;
    };

    // Play keeps the held notes even when it changes nothing, and stop drops them even when
    // already stopped and silent. Toggling keeps them just where it leads from playing into
    // recording. From armed, play leads to 3, and toggling again from there falls back to 1
    // without stopping.
    const Case cases[] = {
        { {}, Op::play, 1, true, true },
        { {}, Op::stop, 0, false, false },
        { {}, Op::toggle, 2, true, false },
        { { Op::play }, Op::play, 1, false, true },
        { { Op::play }, Op::toggle, 3, true, true },
        { { Op::play }, Op::stop, 0, true, false },
        { { Op::toggle }, Op::play, 3, true, true },
        { { Op::toggle }, Op::toggle, 0, true, false },
        { { Op::toggle }, Op::stop, 0, true, false },
        { { Op::play, Op::toggle }, Op::toggle, 1, true, false },
        { { Op::play, Op::toggle }, Op::play, 1, true, true },
        { { Op::play, Op::toggle }, Op::stop, 0, true, false },
    };

    auto apply = [](ProjectSession& s, Op op) {
        switch (op)
        {
            case Op::play: s.playTransport(); break;
            case Op::stop: s.stopTransport(); break;
            case Op::toggle: s.toggleRecordArm(); break;
        }
    };

    int index = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(index++);
        const auto session = makeSession();
        for (auto op : c.setUp)
            apply(*session, op);

        // The held entry and the listener are added after the setup, as the setup's own
        // transitions could drop the entry and would be logged.
        ProjectSessionTestAccess::holdRecording(*session, {});
        Log log;
        RecordingSessionListener listener { log };
        session->addListener(listener);

        apply(*session, c.op);

        EXPECT_EQ(session->getTransportSnapshot(), c.expected);
        EXPECT_EQ(log, c.notifies ? Log { "transport" } : Log {});
        EXPECT_EQ(ProjectSessionTestAccess::heldRecordingCount(*session), c.keepsRecordings ? 1u : 0u);
        EXPECT_FALSE(session->isDirty());
        EXPECT_EQ(session->getModelGeneration(), 0u);
        session->removeListener(listener);
    }
}

TEST_F(ProjectSessionTest, KillAllAudioStopsThenReportsPanic)
{
    const auto session = makeSession();
    Log log;
    RecordingSessionListener listener { log };
    session->addListener(listener);

    session->playTransport();
    log.clear();
    // A null engine is accepted: the session still stops its transport and reports the panic, in
    // that order.
    session->killAllAudioNow(nullptr);
    EXPECT_EQ(log, (Log { "transport", "panic" }));
    EXPECT_EQ(session->getTransportSnapshot(), 0);

    log.clear();
    FakeSequencerEngine engine;
    // The transport is already stopped, so no transport change is reported, but the panic is, and
    // the engine is told to kill its audio.
    session->killAllAudioNow(&engine);
    EXPECT_EQ(log, (Log { "panic" }));
    EXPECT_EQ(engine.killCalls, 1);
    session->removeListener(listener);
}

// --- Sequencer write-back -------------------------------------------------------------------

TEST_F(ProjectSessionTest, SequencerWriteBackMarksEvenAnUnchangedState)
{
    const auto session = makeSession();
    FakeSequencerEngine engine;
    // The engine holds exactly the state the project already has. Writing it back must still mark
    // the project, so the session does not compare the two.
    engine.state = session->getProject().sequencerStateJson();
    Log log;
    RecordingSessionListener listener { log };
    session->addListener(listener);

    session->markSequencerStateDirty(engine, false);
    EXPECT_TRUE(session->isDirty());
    EXPECT_EQ(session->getModelGeneration(), 1u);
    EXPECT_EQ(log, (Log { "sequencer" }));

    engine.state = "{\"changed\":1}";
    session->markSequencerStateDirty(engine, true);
    EXPECT_EQ(session->getProject().sequencerStateJson(), engine.state);
    EXPECT_EQ(session->getModelGeneration(), 2u);

    log.clear();
    // Without an engine there is no state to take over: the listeners are called, but the
    // generation stays at 2.
    session->markSequencerStateDirty();
    EXPECT_EQ(session->getModelGeneration(), 2u);
    EXPECT_EQ(log, (Log { "sequencer" }));
    session->removeListener(listener);
}

TEST_F(ProjectSessionTest, PatternSyncNeedsAnExistingActiveSequence)
{
    // The engine is shared by all cases, so its revision and call count are read anew before each
    // one and compared as differences.
    FakeSequencerEngine engine;
    const auto sequence = engine.sequences.createSequence("One");
    ASSERT_EQ(sequence, 1);
    const auto pattern = engine.patterns.createPattern(0, "Beat");
    ASSERT_NE(pattern, 0u);

    struct Case
    {
        const char* name;
        domain::PlaybackTarget target;
        bool synced;
    };
    const Case cases[] = {
        { "song", domain::PlaybackTarget::song(), false },
        { "pattern", domain::PlaybackTarget::pattern(), false },
        { "missing sequence", domain::PlaybackTarget::sequence(*domain::SequenceNumber::from(5)), false },
        { "existing sequence", domain::PlaybackTarget::sequence(*domain::SequenceNumber::from(1)), true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto session = makeSession();
        session->setActivePlaybackTarget(c.target);
        // Read after the target is set, because that step raises the generation itself. The sync
        // must not raise it, not even when it succeeds.
        const auto generation = session->getModelGeneration();
        const auto revision = engine.sequences.getRevision();
        const auto playbackCalls = engine.playbackSequenceCalls;

        EXPECT_EQ(session->syncPatternWithActiveSequence(engine, pattern), c.synced);
        EXPECT_EQ(session->getModelGeneration(), generation);
        EXPECT_EQ(engine.playbackSequenceCalls, playbackCalls + (c.synced ? 1 : 0));
        if (! c.synced)
        {
            EXPECT_EQ(engine.sequences.getRevision(), revision);
        }
    }
}

TEST_F(ProjectSessionTest, PlayingSongTargetIsPreservedWhileAnythingPlays)
{
    const auto session = makeSession();
    FakeSequencerEngine engine;
    EXPECT_FALSE(session->shouldPreservePlayingSongPlaybackTarget(engine));

    session->setActivePlaybackTarget(domain::PlaybackTarget::song());
    // The song target alone is not enough. After this the engine's transport and the session's are
    // switched on one at a time, and either suffices.
    EXPECT_FALSE(session->shouldPreservePlayingSongPlaybackTarget(engine));
    engine.transportPlaying = true;
    EXPECT_TRUE(session->shouldPreservePlayingSongPlaybackTarget(engine));
    engine.transportPlaying = false;
    session->playTransport();
    EXPECT_TRUE(session->shouldPreservePlayingSongPlaybackTarget(engine));
}

// --- Small functions ------------------------------------------------------------------------

TEST(TimelineAudioMidiExtractionModeTest, NamesAndWords)
{
    using Mode = TimelineAudioMidiExtractionMode;
    // Surrounding whitespace and letter case are ignored, but the whole word must match: "drum"
    // and "chords please" give no mode instead of a near one.
    const std::pair<std::string, std::optional<Mode>> words[] = {
        { " Chords", Mode::chords }, { "DRUMS ", Mode::drums }, { "\tmelody\n", Mode::melody },
        { "drum", std::nullopt },    { "", std::nullopt },      { "chords please", std::nullopt },
    };
    for (const auto& [text, expected] : words)
        EXPECT_EQ(timelineAudioMidiExtractionModeFromString(text), expected) << text;

    EXPECT_EQ(timelineAudioMidiExtractionModeName(Mode::drums), "DRUMS");
    EXPECT_EQ(timelineAudioMidiExtractionModeName(Mode::chords), "CHORDS");
    EXPECT_EQ(timelineAudioMidiExtractionModeName(Mode::melody), "MELODY");
    // A value outside the enum falls back to the name of the melody mode.
    EXPECT_EQ(timelineAudioMidiExtractionModeName(static_cast<Mode>(7)), "MELODY");
}

TEST(TransportStateTest, RecordArmCycle)
{
    TransportState state;
    state.toggleRecordArm();
    EXPECT_TRUE(state.isRecordingArmed());
    state.play();
    EXPECT_TRUE(state.isRecording());
    // Recording counts as playing too, and toggling the arm while recording returns to plain
    // playing without a stop.
    EXPECT_TRUE(state.isPlaying());
    state.toggleRecordArm();
    EXPECT_EQ(state.getSnapshot(), TransportState::playing);
    state.stop();
    EXPECT_EQ(state.getSnapshot(), TransportState::stopped);
}

// A snapshot value read back through fromSnapshot answers as the state it stands for; a value
// outside 0..3 is none of them.
TEST(TransportStateTest, ASnapshotValueAnswersAsTheStateItStandsFor)
{
    struct Case
    {
        std::int32_t snapshot;
        bool stopped, playing, armed, recording;
    };
    // Recording answers yes to playing but no to armed, since armed means waiting for play. The
    // value 9 matches no state, yet it is handed back unchanged and not corrected to a valid one.
    const Case cases[] = { { TransportState::stopped, true, false, false, false },
                           { TransportState::playing, false, true, false, false },
                           { TransportState::recordArmed, false, false, true, false },
                           { TransportState::recording, false, true, false, true },
                           { 9, false, false, false, false } };
    for (const auto& each : cases)
    {
        const auto state = TransportState::fromSnapshot(each.snapshot);
        EXPECT_EQ(state.isStopped(), each.stopped) << each.snapshot;
        EXPECT_EQ(state.isPlaying(), each.playing) << each.snapshot;
        EXPECT_EQ(state.isRecordingArmed(), each.armed) << each.snapshot;
        EXPECT_EQ(state.isRecording(), each.recording) << each.snapshot;
        EXPECT_EQ(state.getSnapshot(), each.snapshot);
    }
}

} // namespace
} // namespace nolk::runtime
