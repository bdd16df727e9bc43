// A Koala Sampler archive opened as a user opens one: the file chosen, imported into the
// library, loaded into the session and the audio engine's sequencer.
#include "audio/engine/PadAuditionEngine.h"
#include "runtime/EngineSessionSequencer.h"
#include "runtime/ProjectSession.h"
#include "sequencer/SequencerArrangementEngine.h"
#include "sequencer/SequencerPatternEngine.h"
#include "sequencer/SequencerSequenceEngine.h"
#include "tests/runtime/FileReading.h"
#include "tests/support/IsolatedEnvironment.h"
#include "tests/support/KoalaTestFiles.h"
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
using nolk::test::KoalaProjectFile;

using nolk::runtime::test::readFile;

// Koala note times count 4096 to the quarter note.
double ticks(double tick)
{
    // The sequencer counts 96 ticks to the quarter note, so ticks(96) gives 4096 and ticks(48)
    // gives 2048.
    return tick * 4096.0 / 96.0;
}

// Adds up the events of each pad phrase in each pattern. The ids come from the engine's own index
// range, so the lookup is dereferenced without a null check.
std::size_t eventCount(const sequencer::SequencerPatternEngine& patterns)
{
    std::size_t events = 0;

    for (int index = 0; index < patterns.getPatternCount(); ++index)
        for (const auto& phrase : patterns.findPattern(patterns.getPatternIdAt(index))->padPhrases)
            events += phrase.events.size();

    return events;
}

// Member order matters: the environment is built on the root folder and the sequencer refers to
// the engine, so each must be declared after what it uses. Destruction runs in reverse, ending the
// session first.
class KoalaImportEndToEndTest : public testing::Test
{
protected:
    // Imports the archive through the session into a headless engine.
    project::ProjectOperationResult open(const KoalaProjectFile& file, const juce::String& fileName)
    {
        const auto source = root.file("incoming").getChildFile(fileName);
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(file.writeTo(source));
        return session.loadProjectFromLocation(source, &sequencer);
    }

    // Counts how often the session's kept-state warning was given; the tests expect none.
    static int keptSequencerWarnings(const project::ProjectOperationResult& result)
    {
        return static_cast<int>(std::count(result.warnings.begin(), result.warnings.end(),
                                           ProjectSession::sequencerStateKeptWarning));
    }

    nolk::test::TemporaryFolder root;
    nolk::test::IsolatedEnvironment environment { root };
    std::unique_ptr<audio::PadAuditionEngine> engine =
        std::make_unique<audio::PadAuditionEngine>(audio::PadAuditionEngineOptions {});
    EngineSessionSequencer sequencer { *engine };
    ProjectSession session { domain::createDefaultDesktopProject() };
};

TEST_F(KoalaImportEndToEndTest, AnImportedArchiveOpensWithItsSamplesPatternsAndSequences)
{
    const auto kick = nolk::test::pcmWavBytes(2, 44100, 16, 4410, 1);
    // 2400 frames at 48000 Hz last 0.05 s, the duration expected in the snare's metadata below.
    const auto snare = nolk::test::pcmWavBytes(1, 48000, 16, 2400, 2);
    const auto hat = nolk::test::pcmWavBytes(1, 44100, 24, 882, 3);

    KoalaProjectFile file;
    file.sequence().setProperty("bpm", 104.0);
    file.sequence().setProperty("swing", 0.5);
    file.sequence().setProperty("currSequenceId", 2);
    file.addSample(0, "/Users/me/Samples/Kick 01.wav");
    file.addSample(1, "/Users/me/Samples/Snare.wav");
    file.addSample(2, "C:\\Kits\\Hat.wav");
    file.addPad(0, 0, "Kick");
    // Pads are numbered through groups of 16: 17 is group index 1, pad index 1. A volume of 0.5 is
    // 20·log10(0.5), about -6.02 dB.
    file.addPad(17, 1, "Snare").setProperty("vol", 0.5);
    // 40 is 2 × 16 + 8, so this pad is found at group index 2, pad index 8.
    file.addPad(40, 2, "Hat").setProperty("pitch", -2);
    file.setEntry("sampler/0.wav", kick);
    file.setEntry("sampler/1.wav", snare);
    file.setEntry("sampler/2.wav", hat);

    auto& first = file.addSequence();
    KoalaProjectFile::addNote(first, 0, ticks(0));
    KoalaProjectFile::addNote(first, 0, ticks(192));
    KoalaProjectFile::addNote(first, 17, ticks(96), ticks(48));
    auto& second = file.addSequence();
    KoalaProjectFile::addNote(second, 40, ticks(0));
    // Tick 600 lies past the first bar's 384 ticks and before 768, which makes this sequence two
    // bars long.
    KoalaProjectFile::addNote(second, 40, ticks(600));
    KoalaProjectFile::addNote(second, 0, ticks(24));

    file.song().setProperty("name", "Live Set");
    // The buses go to the groups in order, so the second one's -6 is expected at group index 1.
    file.mixer().setProperty("buses", juce::JSON::parse("[{\"volume\": -3}, {\"volume\": -6}]"));
    file.mixer().setProperty("master", juce::JSON::parse("{\"volume\": -1.5}"));

    const auto result = open(file, "export 12.koala");

    ASSERT_TRUE(result.ok) << result.code << ": " << result.message;
    EXPECT_EQ(result.message, "Koala project imported.");
    EXPECT_EQ(keptSequencerWarnings(result), 0);

    // The package is named after the song, not after the chosen file "export 12.koala".
    const auto package = root.file("home/Documents/Nolk Studio Projects/Live Set.nolkstudio");
    EXPECT_EQ(result.packageLocation, package);
    EXPECT_EQ(session.getCurrentProjectLocation(), package);

    // The engine holds the patterns and sequences and plays the selected sequence.
    const auto& patterns = engine->sequencerPatternEngine();
    const auto& sequences = engine->sequencerSequenceEngine();
    // Each of the two sequences plays two pads from different groups, 0 and 17, then 40 and 0,
    // which makes four patterns. The six events are the three notes of each sequence.
    EXPECT_EQ(patterns.getPatternCount(), 4);
    EXPECT_EQ(eventCount(patterns), 6u);
    ASSERT_EQ(sequences.getSequenceCount(), 2);
    EXPECT_EQ(sequences.findSequence(1)->name, "KOALA SEQUENCE 1");
    EXPECT_EQ(sequences.findSequence(2)->bars, 2);
    EXPECT_EQ(engine->getSequencerArrangement().getSequenceBlockCount(), 0);
    // Follows currSequenceId, so the second sequence is selected rather than the first.
    EXPECT_EQ(engine->getSequencerPlaybackSequenceNumber(), 2);
    EXPECT_DOUBLE_EQ(engine->getSequencerTempoBpm(), 104.0);

    const auto& project = session.getProject();
    EXPECT_EQ(project.name(), "Live Set");
    EXPECT_EQ(project.activePlaybackTarget(), domain::PlaybackTarget::sequence(*domain::SequenceNumber::from(2)));

    // The samples are stored byte for byte and the pads carry their metadata.
    EXPECT_EQ(readFile(package.getChildFile("assets/Kick.wav")), kick);
    // The kick's sample path ends in "Kick 01.wav" but its asset is Kick.wav, matching the pad's
    // label.
    EXPECT_EQ(readFile(package.getChildFile("assets/Snare.wav")), snare);
    EXPECT_EQ(readFile(package.getChildFile("assets/Hat.wav")), hat);

    const auto& snarePad = project.groups().at(1).padTracks().at(1);
    // Must be fatal, since the next line dereferences the source.
    ASSERT_NE(snarePad.audioSampleSource(), nullptr);
    EXPECT_EQ(snarePad.audioSampleSource()->metadata, (domain::AudioSampleMetadata { 48000.0, 1, 2400, 0.05 }));
    EXPECT_EQ(snarePad.name(), "Snare.wav");
    EXPECT_NEAR(snarePad.mixState().levelDecibels, -6.02, 0.01);
    EXPECT_EQ(project.groups().at(2).padTracks().at(8).audioSampleSource()->playback.pitchSemitones, -2);
    EXPECT_DOUBLE_EQ(project.groups().at(1).mixState().levelDecibels, -6.0);
    EXPECT_DOUBLE_EQ(project.masterMixState().levelDecibels, -1.5);
}

// Patterns are measured in 4/4 bars whatever the project's meter: they reopen whole, and the
// transport keeps a meter the sequencer has.
TEST_F(KoalaImportEndToEndTest, ProjectsInThreeAndSevenBeatsReopenWithEveryNote)
{
    // Both passes share one session and engine, so the second import must replace the first: two
    // patterns again, not four. It also starts from a transport in 3/4, so the 4 expected for
    // seven beats cannot be a leftover.
    for (const auto& [beatsPerBar, transportNumerator] : { std::pair { 3, 3 }, std::pair { 7, 4 } })
    {
        KoalaProjectFile file;
        file.sequence().setProperty("beatsPerBar", beatsPerBar);
        file.addPad(0, 0);
        file.addPad(20, 0);
        file.setEntry("sampler/0.wav", nolk::test::pcmWavBytes(1, 44100, 16, 441));

        auto& sequence = file.addSequence();
        // Sixteen notes, 96 ticks apart, alternate between pad 0 (ticks 0, 192, ...) and pad 20
        // (ticks 96, 288, ...). The two pads lie in different groups, and each gets eight notes.
        for (int tick = 0; tick < 1536; tick += 96)
            KoalaProjectFile::addNote(sequence, tick % 192 == 0 ? 0 : 20, ticks(tick), ticks(90));

        const auto result = open(file, "meter " + juce::String(beatsPerBar) + ".koala");

        ASSERT_TRUE(result.ok) << result.message;
        EXPECT_EQ(keptSequencerWarnings(result), 0);

        const auto& patterns = engine->sequencerPatternEngine();
        EXPECT_EQ(patterns.getPatternCount(), 2) << beatsPerBar;
        EXPECT_EQ(eventCount(patterns), 16u) << beatsPerBar;

        for (int index = 0; index < patterns.getPatternCount(); ++index)
        {
            const auto* pattern = patterns.findPattern(patterns.getPatternIdAt(index));
            // 1536 ticks are four bars of 384. Measured in bars of three beats (288 ticks) or
            // seven (672), the length would not come out whole.
            EXPECT_EQ(pattern->bars, 4) << beatsPerBar;
            EXPECT_EQ(sequencer::patternLengthTicks(*pattern), 4 * 384) << beatsPerBar;
        }

        EXPECT_EQ(engine->getSequencerSignatureNumerator(), transportNumerator) << beatsPerBar;
        EXPECT_EQ(engine->getSequencerSignatureDenominator(), 4);
    }
}
} // namespace
} // namespace nolk::runtime
