// The project session working with the audio engine's own sequencer.
#include "audio/engine/PadAuditionEngine.h"
#include "runtime/EnginePadSampleEdits.h"
#include "runtime/EngineSessionSequencer.h"
#include "runtime/ProjectSession.h"
#include "sequencer/SequencerPatternEngine.h"
#include "sequencer/SequencerSequenceEngine.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace nolk::runtime
{
namespace
{

// Pairs a real engine with the session's view of it. The view is built on a reference to the
// engine, so the engine must be declared first: it is then created before the view and destroyed
// after it.
class EngineSessionSequencerTest : public ::testing::Test
{
protected:
    std::unique_ptr<audio::PadAuditionEngine> engine = std::make_unique<audio::PadAuditionEngine>(
        audio::PadAuditionEngineOptions {});
    EngineSessionSequencer sequencer { *engine };
};

TEST_F(EngineSessionSequencerTest, TheSessionReachesTheEnginesSequencer)
{
    // Addresses are compared, since the session must work on the engine's own objects; a copy with
    // equal contents would let edits go astray.
    EXPECT_EQ(&sequencer.sequencerPatternEngine(), &engine->sequencerPatternEngine());
    EXPECT_EQ(&sequencer.sequencerSequenceEngine(), &engine->sequencerSequenceEngine());
    EXPECT_EQ(&sequencer.sequencerArrangement(), &engine->sequencerArrangement());
    EXPECT_TRUE(sequencer.setSequencerPlaybackSequenceNumber(1));
    EXPECT_FALSE(sequencer.setSequencerPlaybackSequenceNumber(9));
    EXPECT_FALSE(sequencer.isSequencerTransportPlaying());

    sequencer.sequencerPatternEngine().createPattern(0, "P");
    // The text is taken while the pattern exists, then the state is cleared. The count going from
    // 0 back to 1 shows that the load restored it from the text alone.
    const auto text = sequencer.saveSequencerStateJson();
    EXPECT_EQ(text, engine->saveSequencerStateJson());
    sequencer.clearSequencerState();
    EXPECT_EQ(engine->sequencerPatternEngine().getPatternCount(), 0);
    EXPECT_TRUE(sequencer.loadSequencerStateJson(text));
    EXPECT_EQ(engine->sequencerPatternEngine().getPatternCount(), 1);
}

// The session's text of the state copies the parts an edit left alone from its last text: after
// every kind of edit it is still exactly the engine's own text.
TEST_F(EngineSessionSequencerTest, TheStateTextIsTheEnginesOwnAfterEveryEdit)
{
    // Filled in by the edit that creates the first pattern and read by the later one that adds an
    // event to it, so these two must stay in this order.
    std::uint64_t patternId = 0;
    const std::vector<std::pair<const char*, std::function<void()>>> edits {
        { "none", [] {} },
        { "a pattern", [&] { patternId = sequencer.sequencerPatternEngine().createPattern(0, "P"); } },
        { "the tempo", [&] { sequencer.setSequencerTempoBpm(97.5); } },
        { "an event", [&] {
             sequencer.sequencerPatternEngine().addEvent(patternId, 3, 96, sequencer::PadEventDefaults {});
         } },
        { "the signature", [&] { sequencer.setSequencerSignature(3, 4); } },
        { "a sequence", [&] { sequencer.sequencerSequenceEngine().createSequence("SEQUENCE 2"); } },
        { "the same tempo again", [&] { sequencer.setSequencerTempoBpm(97.5); } },
        { "everything cleared", [&] { sequencer.clearSequencerState(); } },
        { "a pattern after the clear", [&] { sequencer.sequencerPatternEngine().createPattern(1, "Q"); } },
    };
    // The edits build on one another in a single engine. Saving after each one matters: it leaves
    // a last text behind, from which the next save can copy unchanged parts.
    for (const auto& [what, edit] : edits)
    {
        SCOPED_TRACE(what);
        edit();
        // Stops at the first difference, because the edits after it would start from a text that
        // is already wrong.
        ASSERT_EQ(sequencer.saveSequencerStateJson(), engine->saveSequencerStateJson());
    }
}

// A sequencer text the engine refuses leaves the engine, the project and the session as they were.
TEST_F(EngineSessionSequencerTest, TempoAndLiveSettingsReachTheSessionFromTheEngine)
{
    // A tempo above the limit is not refused but lowered to 320, and that lowered value is what
    // the session must read back later.
    sequencer.setSequencerTempoBpm(500.0);
    EXPECT_EQ(engine->getSequencerTempoBpm(), 320.0);
    EXPECT_TRUE(sequencer.setSequencerSignature(6, 8));
    EXPECT_EQ(engine->getSequencerSignatureNumerator(), 6);

    // The effect is set on the engine directly, so finding it in the snapshot below proves that
    // the session reads the engine's live state.
    engine->setLiveEffectType(3, audio::live::LiveEffectType::Crusher);
    engine->setLiveEffectActive(3, true);
    const EnginePadSampleEdits edits(*engine);
    EXPECT_EQ(edits.getSequencerTempoBpm(), 320.0);
    EXPECT_EQ(edits.currentLiveEffectsSnapshot(), engine->currentLiveEffectsSnapshot());
    EXPECT_TRUE(edits.currentLiveEffectsSnapshot().slots[3].active);
    EXPECT_EQ(edits.externalPluginInsertProcessor(), nullptr);
}

// A timeline clip whose file path leaves the package: the load drops it, says so, and the
// project no longer names the path.
TEST_F(EngineSessionSequencerTest, AClipPathOutsideThePackageIsLeftOutWithAWarning)
{
    const nolk::test::TemporaryFolder folder;
    // Both sessions below get these options, so the second one looks in the library that the first
    // one saved to.
    project::ProjectLibraryOptions options;
    options.libraryDirectory = folder.file("library");
    options.operationsDirectory = folder.file("operations");
    const auto asset = [](int id, const char* path) {
        return "{\"audioAssetId\": " + std::to_string(id)
               + ", \"sourceLengthSamples\": 96000, \"sourceSampleRate\": 48000.0, \"numChannels\": 2, "
                 "\"asset\": {\"assetId\": \"a\", \"packageRelativeAssetPath\": \""
               + path + "\"}}";
    };
    // Clip 1 covers ticks 96 to 192 and clip 2 ticks 192 to 288, so they share a lane without
    // overlapping and neither can be dropped for that.
    const auto clip = [](int id, int assetId) {
        return "{\"audioClipId\": " + std::to_string(id) + ", \"audioLaneId\": 1, \"audioAssetId\": " + std::to_string(assetId)
               + ", \"timelineStartTick\": " + std::to_string(96 * id) + ", \"timelineLengthTicks\": 96, \"sourceLengthSamples\": 100}";
    };
    auto model = domain::createDefaultDesktopProject();
    // Asset 1 has a path inside the package and asset 2 an absolute one. Everything else about
    // them is alike, which leaves the path as the reason for dropping one.
    model.setSequencerStateJson("{\"version\": 2, \"PatternEngine\": {}, \"SequenceEngine\": {\"sequences\": []}, "
                                "\"Arrangement\": {\"AudioAssets\": ["
                                + asset(1, "assets/kept.wav") + ", " + asset(2, "/etc/hostname") + "], "
                                "\"AudioLanes\": [{\"audioLaneId\": 1}], \"AudioClips\": [" + clip(1, 1) + ", " + clip(2, 2) + "]}}");
    ProjectSession writer { std::move(model), project::ProjectLibraryService { options } };
    // No sequencer takes part in this save, so the project's text goes into the package with both
    // paths, and it is the load that has to deal with them.
    ASSERT_TRUE(writer.saveCurrentProjectAs("Clips").ok);

    // Starts from a default project, so whatever it holds after the load came from the saved
    // package.
    ProjectSession session { domain::createDefaultDesktopProject(), project::ProjectLibraryService { options } };
    const auto loaded = session.loadProjectFromLocation(writer.getCurrentProjectLocation(), &sequencer);

    // A clip left out is reported as a warning and does not make the load fail.
    ASSERT_TRUE(loaded.ok) << loaded.message;
    EXPECT_NE(std::find(loaded.warnings.begin(), loaded.warnings.end(),
                        "Timeline audio asset path is not inside the package's assets folder; its clips were left out."),
              loaded.warnings.end());
    EXPECT_EQ(engine->sequencerArrangement().getAudioClipCount(), 1);
    // Checks the project's stored text as well as the engine, since a path left there would be
    // written out again by the next save.
    EXPECT_EQ(session.getProject().sequencerStateJson().find("hostname"), std::string::npos);
    EXPECT_NE(session.getProject().sequencerStateJson().find("assets/kept.wav"), std::string::npos);
}

TEST_F(EngineSessionSequencerTest, ARefusedUndoSnapshotKeepsEverything)
{
    ProjectSession session { domain::createDefaultDesktopProject(), project::ProjectLibraryService {} };
    const auto pattern = sequencer.sequencerPatternEngine().createPattern(1, "Kept");
    ASSERT_NE(pattern, 0u);
    // Stores the engine's current text in the project. The check below needs both to agree at the
    // start, so that a later difference can only come from the restore.
    session.markSequencerStateDirty(sequencer, false);
    const auto stored = session.getProject().sequencerStateJson();
    const auto engineBefore = engine->saveSequencerStateJson();
    ASSERT_EQ(stored, engineBefore);

    auto snapshot = domain::createDefaultDesktopProject();
    snapshot.setName("Snapshot");
    // Only the arrangement is wrong, a number in place of an object. The empty pattern part before
    // it would already have wiped the kept pattern if the parts were applied one by one as they
    // are read.
    const std::string refused = "{\"version\": 2, \"PatternEngine\": {}, \"SequenceEngine\": {}, \"Arrangement\": 7}";
    EXPECT_FALSE(session.restoreProjectUndoSnapshot(snapshot, refused, sequencer));
    EXPECT_EQ(engine->saveSequencerStateJson(), engineBefore);
    EXPECT_EQ(session.getProject().sequencerStateJson(), stored);
    // The snapshot's name must not arrive either: the project is replaced only if the sequencer
    // text was accepted.
    EXPECT_NE(session.getProject().name(), "Snapshot");
    EXPECT_TRUE(engine->sequencerPatternEngine().hasPattern(pattern));

    // An accepted one replaces both, with the engine's own rendering of it stored.
    auto other = std::make_unique<audio::PadAuditionEngine>(audio::PadAuditionEngineOptions {});
    // A second engine supplies a text that is sure to be well formed, and the song name makes it
    // recognisable in the first engine.
    other->setSequencerSongName("Other");
    EXPECT_TRUE(session.restoreProjectUndoSnapshot(snapshot, other->saveSequencerStateJson(), sequencer));
    EXPECT_EQ(engine->getSequencerSongName(), "Other");
    EXPECT_EQ(session.getProject().sequencerStateJson(), engine->saveSequencerStateJson());
}

} // namespace
} // namespace nolk::runtime
