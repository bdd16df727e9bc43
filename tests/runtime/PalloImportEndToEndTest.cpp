// A Pallo phone project opened as a user opens one: the file chosen, imported into the
// library, loaded into the session and the audio engine's sequencer.
#include "audio/engine/PadAuditionEngine.h"
#include "runtime/EngineSessionSequencer.h"
#include "runtime/ProjectSession.h"
#include "sequencer/SequencerArrangementEngine.h"
#include "sequencer/SequencerPatternEngine.h"
#include "sequencer/SequencerSequenceEngine.h"
#include "tests/runtime/FileReading.h"
#include "tests/support/IsolatedEnvironment.h"
#include "tests/support/PalloTestFiles.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace nolk::runtime
{
namespace
{
using nolk::runtime::test::readFile;

// Builds a row mask with one byte per step, holding the value 1 at a hit and 0 elsewhere, not the
// characters '0' and '1'. For example, hits({ 0, 8 }, 16) gives 16 bytes with ones at index 0 and
// 8. Each step must be at least 0 and below stepCount, because the index is not checked.
std::string hits(std::initializer_list<int> steps, int stepCount)
{
    std::string mask(static_cast<std::size_t>(stepCount), '\0');

    for (const int step : steps)
        mask[static_cast<std::size_t>(step)] = 1;

    return mask;
}

TEST(PalloImportEndToEndTest, AnImportedProjectOpensWithItsSamplesPatternsAndSong)
{
    // Declared before the environment, so the folder is removed only after the environment that
    // uses it is gone.
    nolk::test::TemporaryFolder root;
    nolk::test::IsolatedEnvironment environment { root };

    const auto kick = nolk::test::pcmWavBytes(2, 44100, 16, 4410, 1);
    const auto snare = nolk::test::pcmWavBytes(1, 48000, 16, 2400, 2);

    nolk::test::PalloProjectFile file;
    file.setTempo("100");
    file.setSample(0, "kick", kick, 4410);
    // Slot 10 comes out as group index 1, pad index 2, which fits 8 slots to a group in the phone
    // file (8 + 2). A project group has 16 pads, so the same pad is lane 16 + 2 = 18 in the
    // engine.
    file.setSample(10, "snare", snare, 2400);

    auto& first = file.addPattern(16);
    nolk::test::PalloProjectFile::setRow(first, "patternRowMask", 0, hits({ 0, 8 }, 16));
    auto& second = file.addPattern(32);
    nolk::test::PalloProjectFile::setRow(second, "patternRowMask", 10, hits({ 4, 20 }, 32));
    nolk::test::PalloProjectFile::setRow(second, "patternRowVelocities", 10, std::string(32, '\x50'));
    // The second argument is the repeat count: the first pattern once and the second twice make
    // the three song blocks expected below.
    file.addSongEntry(0, 1);
    file.addSongEntry(1, 2);

    const auto source = root.file("incoming/Groove.pallo");
    ASSERT_TRUE(file.writeTo(source));

    auto engine = std::make_unique<audio::PadAuditionEngine>(audio::PadAuditionEngineOptions {});
    EngineSessionSequencer sequencer { *engine };
    ProjectSession session(domain::createDefaultDesktopProject());

    const auto result = session.loadProjectFromLocation(source, &sequencer);

    ASSERT_TRUE(result.ok) << result.code << ": " << result.message;
    EXPECT_EQ(result.message, "PALLO project imported.");
    // A load can succeed and still carry warnings, so result.ok alone would not show that the
    // sequencer took the imported patterns.
    EXPECT_EQ(std::count(result.warnings.begin(), result.warnings.end(), ProjectSession::sequencerStateKeptWarning), 0);

    // The package is named after the chosen file and lands in the library folder, not next to the
    // source in incoming.
    const auto package = root.file("home/Documents/Nolk Studio Projects/Groove.nolkstudio");
    EXPECT_EQ(result.packageLocation, package);
    EXPECT_EQ(session.getCurrentProjectLocation(), package);

    // The engine holds the patterns, sequences and song blocks.
    EXPECT_EQ(engine->sequencerPatternEngine().getPatternCount(), 2);
    EXPECT_EQ(engine->sequencerSequenceEngine().getSequenceCount(), 2);
    const auto& arrangement = engine->getSequencerArrangement();
    ASSERT_EQ(arrangement.getSequenceBlockCount(), 3);
    EXPECT_EQ(arrangement.getSequenceBlockAt(0)->timelineStartTick, 0);
    // The 16 steps of the first pattern last 384 ticks, 24 a step, so the 32 steps of the second
    // last 768 and its repeat starts at 1152.
    EXPECT_EQ(arrangement.getSequenceBlockAt(1)->timelineStartTick, 384);
    EXPECT_EQ(arrangement.getSequenceBlockAt(2)->timelineStartTick, 384 + 768);
    // Clips are counted per block and not per hit: the kick row has two hits but plays in one
    // block, and the snare row plays in two.
    EXPECT_EQ(arrangement.getPadClipCountForLane(0), 1);
    EXPECT_EQ(arrangement.getPadClipCountForLane(18), 2);
    EXPECT_DOUBLE_EQ(engine->getSequencerTempoBpm(), 100.0);

    // The samples are stored byte for byte and the pads carry their metadata.
    EXPECT_EQ(readFile(package.getChildFile("assets/kick.wav")), kick);
    EXPECT_EQ(readFile(package.getChildFile("assets/snare.wav")), snare);

    const auto& project = session.getProject();
    EXPECT_EQ(project.name(), "Groove");
    EXPECT_DOUBLE_EQ(project.tempo(), 100.0);
    EXPECT_TRUE(project.activePlaybackTarget().isSong());

    const auto* kickPad = project.groups().at(0).padTracks().at(0).audioSampleSource();
    const auto* snarePad = project.groups().at(1).padTracks().at(2).audioSampleSource();
    ASSERT_NE(kickPad, nullptr);
    ASSERT_NE(snarePad, nullptr);
    // The last value is the length in seconds: 4410 / 44100 = 0.1 here, and 2400 / 48000 = 0.05
    // for the snare.
    EXPECT_EQ(kickPad->metadata, (domain::AudioSampleMetadata { 44100.0, 2, 4410, 0.1 }));
    EXPECT_EQ(snarePad->metadata, (domain::AudioSampleMetadata { 48000.0, 1, 2400, 0.05 }));
    EXPECT_EQ(snarePad->asset.packageRelativeAssetPath, "assets/snare.wav");
    EXPECT_EQ(project.groups().at(1).padTracks().at(2).name(), "snare");
}
} // namespace
} // namespace nolk::runtime
