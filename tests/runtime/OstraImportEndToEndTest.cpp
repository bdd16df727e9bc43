// An Ostra archive in song mode opened as a user opens one: the file chosen, imported into
// the library, loaded into the session and the audio engine's sequencer.
#include "audio/engine/PadAuditionEngine.h"
#include "runtime/EngineSessionSequencer.h"
#include "runtime/ProjectSession.h"
#include "sequencer/SequencerArrangementEngine.h"
#include "sequencer/SequencerPatternEngine.h"
#include "sequencer/SequencerSequenceEngine.h"
#include "tests/runtime/FileReading.h"
#include "tests/support/IsolatedEnvironment.h"
#include "tests/support/OstraTestFiles.h"
#include "tests/support/PalloTestFiles.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace nolk::runtime
{
namespace
{
using nolk::test::OstraProjectFile;

using nolk::runtime::test::readFile;

// Checks patterns and sequences first, then song blocks and clips, then stored files and pad
// settings. The tick values below follow from 96 ticks per quarter note and a bar of four, so one
// bar is 384 ticks.
TEST(OstraImportEndToEndTest, ASongModeArchiveOpensWithItsSongOnTheTimeline)
{
    nolk::test::TemporaryFolder root;
    // The import writes its package into the user's documents folder. The environment puts that
    // folder under root, so it has to be in place before the session loads anything.
    nolk::test::IsolatedEnvironment environment { root };

    const auto kick = nolk::test::pcmWavBytes(2, 44100, 16, 4410, 1);
    const auto snare = nolk::test::pcmWavBytes(1, 48000, 16, 2400, 2);
    const auto hat = nolk::test::pcmWavBytes(1, 44100, 24, 882, 3);

    // With a ppq of 96, "time" counts ticks.
    OstraProjectFile file;
    file.transport().setProperty("bpm", 112.0);
    file.transport().setProperty("ppq", 96);
    file.transport().setProperty("isSongMode", true);
    file.padWithSample(0, "Kick", kick);
    // Pads come in groups of eight here and in groups of sixteen lanes in the engine. Index 9 is 1
    // * 8 + 1, so group 1, pad 1, lane 1 * 16 + 1 = 17. Index 31 is 3 * 8 + 7, so group 3, pad 7,
    // lane 3 * 16 + 7 = 55.
    file.padWithSample(9, "", snare, "-Snare Hit.wav").setProperty("gain", 0.5);
    file.padWithSample(31, "Hat", hat).setProperty("channelMode", "left");

    // Segment 1: one bar, kick and snare. Segment 2: two bars, the hat.
    auto& first = file.segment(0);
    OstraProjectFile::addEvent(first, 0, 0.0);
    OstraProjectFile::addEvent(first, 0, 192.0);
    OstraProjectFile::addEvent(first, 9, 96.0, 0.5);
    auto& second = file.segment(1);
    // Needed for the event at tick 600, which lies past the 384 ticks of a one-bar segment.
    second.setProperty("lengthBars", 2);
    OstraProjectFile::addEvent(second, 31, 0.0);
    OstraProjectFile::addEvent(second, 31, 600.0);
    // Segment 1 twice, segment 2 once, segment 1 once more.
    file.setSong("[1, 2, 1]", "{\"1\": 2}");

    const auto source = root.file("incoming/Live Set.ostra");
    ASSERT_TRUE(file.writeTo(source));

    auto engine = std::make_unique<audio::PadAuditionEngine>(audio::PadAuditionEngineOptions {});
    EngineSessionSequencer sequencer { *engine };
    ProjectSession session(domain::createDefaultDesktopProject());

    const auto result = session.loadProjectFromLocation(source, &sequencer);

    ASSERT_TRUE(result.ok) << result.code << ": " << result.message;
    EXPECT_EQ(result.message, "OSTRA project imported.");
    // Just this one warning is ruled out; other warnings would not fail the test.
    EXPECT_EQ(std::count(result.warnings.begin(), result.warnings.end(), ProjectSession::sequencerStateKeptWarning), 0);

    const auto package = root.file("home/Documents/Nolk Studio Projects/Live Set.nolkstudio");
    EXPECT_EQ(result.packageLocation, package);
    EXPECT_EQ(session.getCurrentProjectLocation(), package);

    // Patterns: segment 1 on groups A and B, segment 2 on group D.
    EXPECT_EQ(engine->sequencerPatternEngine().getPatternCount(), 3);
    // Three patterns but two sequences: a pattern covers one group of a segment, a sequence the
    // whole segment.
    const auto& sequences = engine->sequencerSequenceEngine();
    ASSERT_EQ(sequences.getSequenceCount(), 2);
    EXPECT_EQ(sequences.findSequence(2)->name, "OSTRA SEQUENCE 2");
    EXPECT_EQ(sequences.findSequence(2)->bars, 2);
    EXPECT_DOUBLE_EQ(engine->getSequencerTempoBpm(), 112.0);

    // The song: four blocks end to end, each with its own clips on local phrases.
    const auto& arrangement = engine->getSequencerArrangement();
    ASSERT_EQ(arrangement.getSequenceBlockCount(), 4);
    std::vector<std::int64_t> starts;
    std::vector<int> blockSequences;

    for (int index = 0; index < arrangement.getSequenceBlockCount(); ++index)
    {
        starts.push_back(arrangement.getSequenceBlockAt(index)->timelineStartTick);
        blockSequences.push_back(arrangement.getSequenceBlockAt(index)->sourceSequenceNumber);
    }

    // Each start is the sum of the lengths before it: 384 + 384 = 768 after two one-bar blocks,
    // then 768 + 768 = 1536 after the two-bar block.
    EXPECT_EQ(starts, (std::vector<std::int64_t> { 0, 384, 768, 1536 }));
    // The repeat count of 2 applies to the first song entry, not to segment 1 wherever it occurs;
    // otherwise the last entry would double too and there would be five blocks.
    EXPECT_EQ(blockSequences, (std::vector<int> { 1, 1, 2, 1 }));
    EXPECT_EQ(arrangement.getPadClipCountForLane(0), 3);
    EXPECT_EQ(arrangement.getPadClipCountForLane(17), 3);
    EXPECT_EQ(arrangement.getPadClipCountForLane(55), 1);
    // Repeats share no phrase: 3 kick clips, 3 snare clips and 1 hat clip give 7.
    EXPECT_EQ(arrangement.getLocalPadPhraseCount(), 7);

    const auto* hatClip = arrangement.getPadClipForLaneAt(55, 0);
    ASSERT_NE(hatClip, nullptr);
    EXPECT_EQ(hatClip->timelineStartTick, 768);
    EXPECT_EQ(hatClip->timelineLengthTicks, 768);
    const auto* hatPhrase = arrangement.findLocalPadPhrase(hatClip->localPhraseId);
    ASSERT_NE(hatPhrase, nullptr);
    ASSERT_EQ(hatPhrase->events.size(), 2u);
    // Event ticks count from the start of the clip, so this hit falls at 768 + 600 = 1368 on the
    // timeline.
    EXPECT_EQ(hatPhrase->events[1].startTick, 600);

    // The song plays, and the samples are stored byte for byte.
    const auto& project = session.getProject();
    EXPECT_TRUE(project.activePlaybackTarget().isSong());
    EXPECT_EQ(readFile(package.getChildFile("assets/Kick.wav")), kick);
    EXPECT_EQ(readFile(package.getChildFile("assets/pad-2-Snare Hit.wav")), snare);
    EXPECT_EQ(readFile(package.getChildFile("assets/Hat.wav")), hat);

    const auto& snarePad = project.groups().at(1).padTracks().at(1);
    ASSERT_NE(snarePad.audioSampleSource(), nullptr);
    // The last value is the length in seconds: 2400 frames / 48000 Hz = 0.05.
    EXPECT_EQ(snarePad.audioSampleSource()->metadata, (domain::AudioSampleMetadata { 48000.0, 1, 2400, 0.05 }));
    EXPECT_EQ(snarePad.name(), "pad-2-Snare Hit");
    // A linear gain of 0.5 becomes 20 * log10(0.5) = -6.02 dB.
    EXPECT_NEAR(snarePad.mixState().levelDecibels, -6.02, 0.01);

    const auto* hatSample = project.groups().at(3).padTracks().at(7).audioSampleSource();
    ASSERT_NE(hatSample, nullptr);
    EXPECT_EQ(hatSample->playback.voice.channelMode, domain::AudioChannelMode::monoLeft);
    EXPECT_EQ(hatSample->playback.muteGroup, 32);
}
} // namespace
} // namespace nolk::runtime
