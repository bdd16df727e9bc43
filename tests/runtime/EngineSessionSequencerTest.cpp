// The project session working with the audio engine's own sequencer.
#include "audio/engine/PadAuditionEngine.h"
#include "runtime/EngineSessionSequencer.h"
#include "runtime/ProjectSession.h"
#include "sequencer/SequencerPatternEngine.h"
#include "sequencer/SequencerSequenceEngine.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <memory>

namespace nolk::runtime
{
namespace
{

class EngineSessionSequencerTest : public ::testing::Test
{
protected:
    std::unique_ptr<audio::PadAuditionEngine> engine = std::make_unique<audio::PadAuditionEngine>(
        audio::PadAuditionEngineOptions {});
    EngineSessionSequencer sequencer { *engine };
};

TEST_F(EngineSessionSequencerTest, TheSessionReachesTheEnginesSequencer)
{
    EXPECT_EQ(&sequencer.sequencerPatternEngine(), &engine->sequencerPatternEngine());
    EXPECT_EQ(&sequencer.sequencerSequenceEngine(), &engine->sequencerSequenceEngine());
    EXPECT_EQ(&sequencer.sequencerArrangement(), &engine->sequencerArrangement());
    EXPECT_TRUE(sequencer.setSequencerPlaybackSequenceNumber(1));
    EXPECT_FALSE(sequencer.setSequencerPlaybackSequenceNumber(9));
    EXPECT_FALSE(sequencer.isSequencerTransportPlaying());

    sequencer.sequencerPatternEngine().createPattern(0, "P");
    const auto text = sequencer.saveSequencerStateJson();
    EXPECT_EQ(text, engine->saveSequencerStateJson());
    sequencer.clearSequencerState();
    EXPECT_EQ(engine->sequencerPatternEngine().getPatternCount(), 0);
    EXPECT_TRUE(sequencer.loadSequencerStateJson(text));
    EXPECT_EQ(engine->sequencerPatternEngine().getPatternCount(), 1);
}

// A sequencer text the engine refuses leaves the engine, the project and the session as they were.
TEST_F(EngineSessionSequencerTest, ARefusedUndoSnapshotKeepsEverything)
{
    ProjectSession session { domain::createDefaultDesktopProject(), project::ProjectLibraryService {} };
    const auto pattern = sequencer.sequencerPatternEngine().createPattern(1, "Kept");
    ASSERT_NE(pattern, 0u);
    session.markSequencerStateDirty(sequencer, false);
    const auto stored = session.getProject().sequencerStateJson();
    const auto engineBefore = engine->saveSequencerStateJson();
    ASSERT_EQ(stored, engineBefore);

    auto snapshot = domain::createDefaultDesktopProject();
    snapshot.setName("Snapshot");
    const std::string refused = "{\"version\": 2, \"PatternEngine\": {}, \"SequenceEngine\": {}, \"Arrangement\": 7}";
    EXPECT_FALSE(session.restoreProjectUndoSnapshot(snapshot, refused, sequencer));
    EXPECT_EQ(engine->saveSequencerStateJson(), engineBefore);
    EXPECT_EQ(session.getProject().sequencerStateJson(), stored);
    EXPECT_NE(session.getProject().name(), "Snapshot");
    EXPECT_TRUE(engine->sequencerPatternEngine().hasPattern(pattern));

    // An accepted one replaces both, with the engine's own rendering of it stored.
    auto other = std::make_unique<audio::PadAuditionEngine>(audio::PadAuditionEngineOptions {});
    other->setSequencerSongName("Other");
    EXPECT_TRUE(session.restoreProjectUndoSnapshot(snapshot, other->saveSequencerStateJson(), sequencer));
    EXPECT_EQ(engine->getSequencerSongName(), "Other");
    EXPECT_EQ(session.getProject().sequencerStateJson(), engine->saveSequencerStateJson());
}

} // namespace
} // namespace nolk::runtime
