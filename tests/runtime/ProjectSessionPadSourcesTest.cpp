/*
 * Checks how a ProjectSession selects pads, stores instrument sources on pads and tracks, and
 * releases the files of replaced sources. One fixture builds a session in a temporary library and
 * records its listener calls; tests clear the log after their preparations so that it shows only
 * the step under test. Refusals are checked through an unchanged model generation or a silent log.
 * The last two tests plant a kept undo copy through ProjectSessionTestAccess and follow its file
 * until a save deletes it.
 */
#include "ProjectSessionTestAccess.h"
#include "RecordingSessionListener.h"
#include "SessionInTemporaryLibrary.h"
#include "SessionPadFixtures.h"
#include "runtime/ProjectSession.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace nolk::runtime
{
namespace
{

using test::padId;
using test::pluginState;
using test::RecordingSessionListener;
using test::sampleNamed;
using Log = std::vector<std::string>;

// Track 8 is the audio counterpart, used where the instrument setters must refuse.
constexpr std::uint64_t instrumentTrackId = 7;

// Extends the default project with one instrument track, one audio track and a group without pads,
// so the rules for each can be tested in the same session.
domain::ProjectModel projectWithInstrumentTrack()
{
    auto model = domain::createDefaultDesktopProject();
    model.addAudioTrack(domain::AudioTrackModel { instrumentTrackId, "Keys", {}, {}, {},
                                                  domain::AudioTrackChannelMode::stereo,
                                                  domain::AudioTrackKind::instrument, std::nullopt, {} });
    model.addAudioTrack(domain::AudioTrackModel { 8, "Vocals", {}, {}, {}, domain::AudioTrackChannelMode::stereo,
                                                  domain::AudioTrackKind::audio, std::nullopt, {} });
    // A group without pads, for the selection rules.
    model.addGroup(domain::GroupModel { domain::GroupId { 9 }, 8, "Empty group", {}, {}, {}, {} });
    return model;
}

// Member order matters here: the folder has to outlive the session stored in it, and the log must
// exist before the listener that refers to it.
class ProjectSessionPadSourcesTest : public ::testing::Test
{
protected:
    // The session is created in the body, when the listener member is already constructed and can
    // be attached at once.
    ProjectSessionPadSourcesTest()
    {
        session = test::makeSessionInFolder(folder, projectWithInstrumentTrack());
        session->addListener(listener);
    }

    // Detaches before any member is destroyed; the listener goes before the session, which would
    // otherwise keep a reference to it.
    ~ProjectSessionPadSourcesTest() override { session->removeListener(listener); }

    // Uses the pointer without a test, so ask only for pads that exist; padId(1, 99) serves as the
    // missing one. The reference shows the live model, not a copy.
    const domain::PadTrackModel& pad(std::uint16_t group, std::uint16_t number) const
    {
        return *session->findPadTrack(padId(group, number));
    }

    nolk::test::TemporaryFolder folder;
    std::unique_ptr<ProjectSession> session;
    Log log;
    RecordingSessionListener listener { log };
};

TEST_F(ProjectSessionPadSourcesTest, SelectionRules)
{
    ASSERT_TRUE(session->selectPadTrack(padId(1, 5)));
    EXPECT_EQ(log, (Log { "selection" }));

    log.clear();
    // Selecting the group that is already selected keeps pad 5 and doesn't jump to the group's
    // first pad.
    EXPECT_TRUE(session->selectGroup(domain::GroupId { 1 }));
    EXPECT_TRUE(session->selectPadTrack(padId(1, 5)));
    EXPECT_TRUE(log.empty()) << "an unchanged selection tells nobody";
    EXPECT_EQ(session->getSelection().padTrackId, padId(1, 5));

    EXPECT_TRUE(session->selectGroup(domain::GroupId { 2 }));
    EXPECT_EQ(session->getSelection().groupId.value, 2);
    EXPECT_EQ(session->getSelection().padTrackId, padId(2, 1)) << "another group selects its first pad";
    EXPECT_EQ(log, (Log { "selection" }));

    log.clear();
    // The empty group, the unknown group and the unknown pad are all refused, and the selection
    // made before stays whole.
    EXPECT_FALSE(session->selectGroup(domain::GroupId { 9 })) << "a group without pads has nothing to select";
    EXPECT_FALSE(session->selectGroup(domain::GroupId { 42 }));
    EXPECT_FALSE(session->selectPadTrack(padId(1, 99)));
    EXPECT_EQ(session->getSelection().padTrackId, padId(2, 1));
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(session->isDirty()) << "selecting never marks the project";
}

// Assigning a plug-in stores a corrected copy: the note is limited to 36 to 96, and a state
// without a key receives a generated one, while a given key is kept.
TEST_F(ProjectSessionPadSourcesTest, InstrumentStatesAreNormalisedWhenStored)
{
    struct Case
    {
        const char* name;
        std::string sharedId;
        std::int32_t note;
        std::int32_t storedNote;
    };

    const Case cases[] = {
        { "no key", "", 60, 60 },
        { "given key", "my-key", 60, 60 },
        { "note below", "", 20, 36 },
        { "note above", "", 100, 96 },
    };

    // All cases use the same pad, so each assignment also replaces the source left by the one
    // before.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto state = pluginState("synth", c.sharedId);
        state.padNoteMidi = c.note;

        ASSERT_TRUE(session->assignInstrumentPluginToPad(padId(1, 1), state));

        const auto* stored = pad(1, 1).instrumentPluginSource();
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(stored->padNoteMidi, c.storedNote);
        // A generated key differs from run to run, so only its form can be checked.
        if (c.sharedId.empty())
            EXPECT_TRUE(test::isHexInstanceId(stored->sharedInstanceId)) << stored->sharedInstanceId;
        else
            EXPECT_EQ(stored->sharedInstanceId, c.sharedId);
    }

    auto invalid = pluginState("synth");
    invalid.formatName.clear();
    // Read after the loop, whose successful assignments changed it. The two refusals, one for a
    // state without a format name and one for a missing pad, must then leave it alone.
    const auto generation = session->getModelGeneration();
    EXPECT_FALSE(session->assignInstrumentPluginToPad(padId(1, 1), invalid));
    EXPECT_FALSE(session->assignInstrumentPluginToPad(padId(1, 99), pluginState("synth")));
    EXPECT_EQ(session->getModelGeneration(), generation);
}

// These setters update a source that is already there and never change the kind of a pad.
TEST_F(ProjectSessionPadSourcesTest, SettersRefuseAPadOfAnotherKind)
{
    ASSERT_TRUE(session->assignAudioSampleToPad(padId(1, 1), sampleNamed("kick")));
    ASSERT_TRUE(session->assignInstrumentPluginToPad(padId(1, 2), pluginState("synth")));
    const auto generation = session->getModelGeneration();

    EXPECT_FALSE(session->setPadInstrumentPluginState(padId(1, 1), pluginState("synth")));
    EXPECT_FALSE(session->setPadMidiInstrumentState(padId(1, 2), {}));
    EXPECT_EQ(session->getModelGeneration(), generation);
    // The kind alone decides: the pad holds "synth" and still accepts the state of "other".
    EXPECT_TRUE(session->setPadInstrumentPluginState(padId(1, 2), pluginState("other")));
}

// Latency is limited to 0 to 100 and the root note to 36 to 96, whichever of the two setters
// stores them.
TEST_F(ProjectSessionPadSourcesTest, MidiInstrumentSettingsAreClamped)
{
    struct Case
    {
        std::int32_t latency, storedLatency, root, storedRoot;
    };

    // Each row gives latency, stored latency, root and stored root: 150 becomes 100 and -5 becomes
    // 0, while root 12 becomes 36 and 120 becomes 96.
    const Case cases[] = { { 150, 100, 60, 60 }, { -5, 0, 12, 36 }, { 40, 40, 120, 96 } };

    // The pad must be a MIDI instrument first, because setPadMidiInstrumentState refuses a pad of
    // another kind.
    ASSERT_TRUE(session->setPadSource(padId(1, 3), domain::PadSource::midiInstrumentSource({})));

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.latency);
        domain::MidiInstrumentSource settings;
        settings.latencyCompensationMs = c.latency;
        settings.rootNoteMidi = c.root;

        log.clear();
        ASSERT_TRUE(session->setPadMidiInstrumentState(padId(1, 3), settings));
        EXPECT_EQ(pad(1, 3).midiInstrumentSource()->latencyCompensationMs, c.storedLatency);
        EXPECT_EQ(pad(1, 3).midiInstrumentSource()->rootNoteMidi, c.storedRoot);
        EXPECT_EQ(log, (Log { "pad pad-track-1-3" }));

        // Stores the same raw settings as a whole source on a second pad, to show that this path
        // clamps as well.
        ASSERT_TRUE(session->setPadSource(padId(1, 4), domain::PadSource::midiInstrumentSource(settings)));
        EXPECT_EQ(pad(1, 4).midiInstrumentSource()->latencyCompensationMs, c.storedLatency);
        EXPECT_EQ(pad(1, 4).midiInstrumentSource()->rootNoteMidi, c.storedRoot);
    }
}

TEST_F(ProjectSessionPadSourcesTest, SharedInstancesAreListedOnceAndRemovedEverywhere)
{
    // Both states carry the same key but different contents, which makes it visible whose state
    // the list returns.
    auto first = pluginState("synth", "shared-key");
    first.stateBase64 = "first";
    auto second = first;
    second.stateBase64 = "second";
    ASSERT_TRUE(session->assignInstrumentPluginToPad(padId(1, 1), first));
    ASSERT_TRUE(session->assignInstrumentPluginToPad(padId(2, 3), second));
    ASSERT_TRUE(session->assignInstrumentPluginToInstrumentTrack(instrumentTrackId, second));
    ASSERT_TRUE(session->assignInstrumentPluginToPad(padId(1, 2), pluginState("other", "other-key")));
    // Gives this pad a custom name, which must survive the removal, while the pad that was not
    // renamed falls back to "EMPTY".
    ASSERT_TRUE(session->renamePadTrack(padId(2, 3), "  Lead  "));

    const auto listed = session->sharedInstrumentPlugins();
    // Four places use two keys, so the list has two entries.
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].stateBase64, "first") << "the first pad supplies the listed state";
    EXPECT_EQ(listed[1].sharedInstanceId, "other-key");

    const auto generation = session->getModelGeneration();
    log.clear();
    EXPECT_EQ(session->removeInstrumentPluginInstance("shared-key"), 3);
    // Two pads and one track make three steps but four calls, since the track is reported as both
    // "model" and "mixer".
    EXPECT_EQ(session->getModelGeneration(), generation + 3);
    EXPECT_EQ(log, (Log { "pad pad-track-1-1", "pad pad-track-2-3", "model", "mixer" }));

    // The pads keep the instrument kind without a plug-in, so a null source pointer doesn't mean
    // that state() is empty.
    for (const auto* emptied : { &pad(1, 1), &pad(2, 3) })
    {
        EXPECT_EQ(emptied->state(), domain::PadSourceKind::instrumentPlugin) << "an empty instrument slot";
        EXPECT_EQ(emptied->instrumentPluginSource(), nullptr);
    }
    EXPECT_EQ(pad(1, 1).name(), "EMPTY");
    EXPECT_EQ(pad(2, 3).name(), "Lead") << "a custom name stays";
    EXPECT_EQ(session->findAudioTrack(instrumentTrackId)->instrumentPluginSource(), nullptr);
    EXPECT_TRUE(session->findAudioTrack(instrumentTrackId)->isInstrumentTrack());
    EXPECT_NE(pad(1, 2).instrumentPluginSource(), nullptr);

    EXPECT_EQ(session->removeInstrumentPluginInstance(""), 0);
    // No user of the key is left, so a repeated removal counts zero and leaves the generation as
    // it is.
    EXPECT_EQ(session->removeInstrumentPluginInstance("shared-key"), 0);
    EXPECT_EQ(session->getModelGeneration(), generation + 3);
}

// A track can take over an instrument that a pad already holds, found by its key or, where the pad
// stores none, by the plug-in identifier. The identifier then becomes the key stored on the track.
TEST_F(ProjectSessionPadSourcesTest, InstrumentTracks)
{
    // A pad state keyed by its identifier alone, as an older project stores it.
    domain::PadSource identifierOnly = domain::PadSource::instrumentPluginSource(pluginState("com.maker.synth"));
    // setPadSource stores the missing key as it is; assignInstrumentPluginToPad would generate
    // one, and the lookup by identifier would no longer be tested.
    ASSERT_TRUE(session->setPadSource(padId(1, 1), identifierOnly));
    ASSERT_EQ(pad(1, 1).instrumentPluginSource()->sharedInstanceId, "");

    log.clear();
    EXPECT_FALSE(session->assignSharedInstrumentToInstrumentTrack(instrumentTrackId, "unknown"));
    EXPECT_FALSE(session->assignSharedInstrumentToInstrumentTrack(instrumentTrackId, ""));
    EXPECT_FALSE(session->assignSharedInstrumentToInstrumentTrack(8, "com.maker.synth")) << "not an instrument track";
    EXPECT_FALSE(session->setInstrumentTrackPluginState(instrumentTrackId, pluginState("x"))) << "holds no plug-in yet";
    EXPECT_TRUE(log.empty());

    EXPECT_TRUE(session->assignSharedInstrumentToInstrumentTrack(instrumentTrackId, "com.maker.synth"));
    EXPECT_EQ(session->findAudioTrack(instrumentTrackId)->instrumentPluginSource()->sharedInstanceId, "com.maker.synth");
    EXPECT_EQ(log, (Log { "model", "mixer" }));

    log.clear();
    EXPECT_TRUE(session->setInstrumentTrackMidiInputSource(instrumentTrackId, "keyboard"));
    // Repeating the same input returns false and adds no call, so the log below holds a single
    // entry.
    EXPECT_FALSE(session->setInstrumentTrackMidiInputSource(instrumentTrackId, "keyboard"));
    EXPECT_FALSE(session->setInstrumentTrackMidiInputSource(8, "keyboard"));
    EXPECT_EQ(log, (Log { "model" }));
}

// Clearing a pad drops its kept undo copy at once but only marks the file. The next successful
// save deletes the file and empties the list of marks.
TEST_F(ProjectSessionPadSourcesTest, SourceChangesForgetTheKeptUndoCopyWithoutDeletingItsFile)
{
    // A saved package whose assets hold the kept copy's file.
    ASSERT_TRUE(session->assignAudioSampleToPad(padId(1, 1), sampleNamed("edited")));
    // The project needs a saved package first, because the kept file is created at a path inside
    // it.
    ASSERT_TRUE(session->saveCurrentProjectAs("Kept").ok);
    const auto keptFile = session->getCurrentProjectLocation().getChildFile("assets/before-edit.wav");
    // Plain text is enough, as the test only looks at whether the file exists.
    ASSERT_TRUE(keptFile.replaceWithText("audio"));
    ProjectSessionTestAccess::keepUndoCopy(*session, padId(1, 1), sampleNamed("before-edit"));

    // Moves the mix away from its default, so the later comparison proves that clearing resets it.
    auto mix = pad(1, 1).mixState();
    mix.levelDecibels = -10.0;
    ASSERT_TRUE(session->setPadMixState(padId(1, 1), mix));
    log.clear();

    ASSERT_TRUE(session->clearPadToDefault(padId(1, 1)));

    EXPECT_EQ(log, (Log { "pad pad-track-1-1" }));
    EXPECT_FALSE(ProjectSessionTestAccess::hasUndoCopy(*session, padId(1, 1)));
    EXPECT_TRUE(keptFile.existsAsFile()) << "the file waits for the next save";
    ASSERT_EQ(session->assetsMarkedForRemoval().size(), 1u);
    EXPECT_EQ(session->assetsMarkedForRemoval()[0].packageRelativeAssetPath, "assets/before-edit.wav");
    EXPECT_EQ(pad(1, 1).state(), domain::PadSourceKind::empty);
    EXPECT_EQ(pad(1, 1).mixState(), domain::PadTrackMixState {});
    EXPECT_TRUE(pad(1, 1).insertChain().effects.empty());

    ASSERT_TRUE(session->saveCurrentProject().ok);
    EXPECT_FALSE(keptFile.exists());
    EXPECT_TRUE(session->assetsMarkedForRemoval().empty());
}

// Pad 2 plays the same sample that pad 1 keeps as its undo copy. Clearing pad 1 forgets the copy
// but must not mark the file, or the next save would delete audio that pad 2 still uses.
TEST_F(ProjectSessionPadSourcesTest, AKeptCopySharedWithAnotherPadIsNotMarked)
{
    ASSERT_TRUE(session->assignAudioSampleToPad(padId(1, 2), sampleNamed("shared")));
    ProjectSessionTestAccess::keepUndoCopy(*session, padId(1, 1), sampleNamed("shared"));

    ASSERT_TRUE(session->clearPadSource(padId(1, 1)));

    EXPECT_FALSE(ProjectSessionTestAccess::hasUndoCopy(*session, padId(1, 1)));
    EXPECT_TRUE(session->assetsMarkedForRemoval().empty());
}

} // namespace
} // namespace nolk::runtime
