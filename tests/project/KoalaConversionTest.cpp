/*
 * Builds small Koala archives, imports them through the project service and checks the project
 * read back from the written package. A test fills a KoalaProjectFile, mostly through
 * padWithSample, then calls imported, which writes the archive, runs the import and keeps the
 * outcome in the fixture's result. The returned model is inspected with padOf and sampleOf, while
 * package files are reached through result, so both checks have to follow that call. Many expected
 * values are fractions of one shared two-second sample, which keeps the arithmetic short.
 */
#include "tests/project/LibraryTestSupport.h"
#include "tests/support/KoalaTestFiles.h"
#include "tests/support/PalloTestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace nolk;
using namespace nolk::project;
using namespace nolk::project::test;
using nolk::test::KoalaProjectFile;
using nolk::test::pcmWavBytes;

namespace
{
// Two seconds at 44100 Hz.
const std::string twoSeconds = pcmWavBytes(1, 44100, 16, 88200);

// The model comes back from imported by value, so references that padOf and sampleOf hand out into
// it last only as long as the test's own project variable.
class KoalaConversionTest : public LibraryFixture
{
protected:
    // Imports the file and hands back the project read from the new package.
    domain::ProjectModel imported(const KoalaProjectFile& file, const juce::String& fileName = "Beat.koala")
    {
        const auto source = temporary.file("incoming").getChildFile(fileName);
        EXPECT_TRUE(file.writeTo(source));
        // Kept in the member before the model is returned, so a test can still check the message,
        // the operation and the package location.
        result = service().importProject(source);
        // EXPECT instead of ASSERT, because GoogleTest's fatal assertions need a function
        // returning void. A failed import is reported here and the test then carries on with
        // whatever model the result holds.
        EXPECT_TRUE(result.ok) << result.code << ": " << result.message;
        return result.document.model();
    }

    // A pad on sample `sampleId`, whose two-second file the archive holds.
    static juce::DynamicObject& padWithSample(KoalaProjectFile& file, int pad, int sampleId,
                                              const juce::String& label = {})
    {
        // Pads may share a sample id; the entry is then set again with the same bytes. Tests that
        // need other sample bytes call setEntry and addPad themselves.
        file.setEntry("sampler/" + std::to_string(sampleId) + ".wav", twoSeconds);
        return file.addPad(pad, sampleId, label);
    }

    // Turns a flat Koala pad number into a group and a place in it, 16 pads to a group: 17 gives
    // group 1, place 1, and 63 gives group 3, place 15, both counted from zero.
    static const domain::PadTrackModel& padOf(const domain::ProjectModel& project, int koalaPad)
    {
        return project.groups()
            .at(static_cast<std::size_t>(koalaPad / 16))
            .padTracks()
            .at(static_cast<std::size_t>(koalaPad % 16));
    }

    // A pad without a sample is reported as a failure, after which an empty static source is
    // returned, so the caller can go on comparing fields without following a null pointer. It has
    // to be static because the function returns a reference.
    static const domain::AudioSampleSource& sampleOf(const domain::ProjectModel& project, int koalaPad)
    {
        const auto* sample = padOf(project, koalaPad).audioSampleSource();
        EXPECT_NE(sample, nullptr) << "koala pad " << koalaPad;
        static const domain::AudioSampleSource none;
        return sample != nullptr ? *sample : none;
    }

    // Reads the package of the last import, so imported has to run first.
    std::vector<std::string> assetFiles() const { return entryNames(result.packageLocation.getChildFile("assets")); }

    ProjectOperationResult result;
};

TEST_F(KoalaConversionTest, ThePackageTheProjectAndItsPlacement)
{
    KoalaProjectFile file;
    file.sequence().setProperty("bpm", 97.5);
    padWithSample(file, 17, 1);
    padWithSample(file, 63, 2);
    auto& sequence = file.addSequence();
    KoalaProjectFile::addNote(sequence, 17, 0.0);
    KoalaProjectFile::addNote(sequence, 63, 4096.0);
    KoalaProjectFile::addNote(file.addSequence(), 17, 0.0);
    // The stored id 2 is expected back as sequence number 2, with no offset applied.
    file.sequence().setProperty("currSequenceId", 2);

    // The archive sets no project name of its own here, so the file name supplies it: the
    // extension goes and the colon, which not every file system accepts, becomes a dash.
    const auto project = imported(file, "My:Beat.koala");

    EXPECT_EQ(result.message, "Koala project imported.");
    EXPECT_EQ(result.operation, "load");
    EXPECT_EQ(result.packageLocation, packageNamed("My-Beat"));
    EXPECT_EQ(project.name(), "My-Beat");
    // Compared byte for byte, so the CRLF line ends, the two-space indent, the key order and the
    // final line break are all part of the expectation.
    EXPECT_EQ(readBytes(result.packageLocation.getChildFile("manifest.json")),
              "{\r\n  \"kind\": \"nolkstudio-package\",\r\n  \"formatMajor\": 0,\r\n  \"formatMinor\": 8,\r\n"
              "  \"sourceFormat\": \"koala\"\r\n}\r\n");
    EXPECT_DOUBLE_EQ(project.tempo(), 97.5);
    EXPECT_EQ(project.activePlaybackTarget(), domain::PlaybackTarget::sequence(*domain::SequenceNumber::from(2)));

    // Slot indexes count from one: pad 17 is place 1 of its group and gets slot 2, pad 63 is place
    // 15 and gets slot 16.
    EXPECT_EQ(padOf(project, 17).slotIndex(), 2);
    EXPECT_EQ(sampleOf(project, 17).asset.packageRelativeAssetPath, "assets/Koala Sample 1.wav");
    EXPECT_EQ(padOf(project, 63).slotIndex(), 16);
    EXPECT_EQ(sampleOf(project, 63).asset.assetId, "Koala Sample 2");
    EXPECT_EQ(readBytes(result.packageLocation.getChildFile("assets/Koala Sample 2.wav")), twoSeconds);

    // Counts over the whole project, because the checks above would not notice a sample that also
    // landed on a pad the archive never mentions.
    int sampled = 0;
    for (const auto& group : project.groups())
        for (const auto& pad : group.padTracks())
            sampled += pad.audioSampleSource() != nullptr ? 1 : 0;

    EXPECT_EQ(sampled, 2);

    const auto state = juce::JSON::parse(juce::String::fromUTF8(project.sequencerStateJson().c_str()));
    const auto& patterns = *state["PatternEngine"]["patterns"].getArray();
    // Fatal, since the lines below index into the array.
    ASSERT_EQ(patterns.size(), 3);
    EXPECT_EQ(static_cast<int>(patterns[0]["padPhrases"][0]["globalPadIndex"]), 17);
    EXPECT_EQ(static_cast<int>(patterns[1]["padPhrases"][0]["globalPadIndex"]), 63);
    // Unlike the slot index, the group index counts from zero: 63 / 16 = 3.
    EXPECT_EQ(static_cast<int>(patterns[1]["groupIndex"]), 3);
}

TEST_F(KoalaConversionTest, TheArchivesProjectNameWins)
{
    KoalaProjectFile file;
    padWithSample(file, 0, 0);
    file.song().setProperty("name", "Live Set");

    const auto project = imported(file);

    EXPECT_EQ(project.name(), "Live Set");
    EXPECT_EQ(result.packageLocation, packageNamed("Live Set"));
}

// File stems come from the label of the lowest pad number using a sample, while display names come
// from the sample itself. The two have to be kept apart when changing either.
TEST_F(KoalaConversionTest, ASharedSampleIsWrittenOnceUnderTheLowestPadsLabel)
{
    KoalaProjectFile file;
    file.addSample(2, "/Users/me/Samples/Kit Hit.wav");
    // Pad 5 is added before pad 0 on purpose: the stem must be Kick, from the lower pad number,
    // and not Snare, from the pad that comes first in the file.
    padWithSample(file, 5, 2, "Snare");
    padWithSample(file, 0, 2, "Kick");
    // A label without a usable character falls back to a stem built from the sample id, as does
    // the empty label on the next pad, though the two fallbacks are spelled differently.
    padWithSample(file, 1, 4, "###");
    padWithSample(file, 2, 0, "");
    // A different sample with a label already taken gets a numbered stem, Kick-2, so it does not
    // overwrite Kick.wav.
    padWithSample(file, 3, 7, "Kick");

    const auto project = imported(file);

    // Five pads give four files, as pads 0 and 5 share sample 2. The list is in byte order, where
    // a dash sorts before a dot and capitals before small letters.
    EXPECT_EQ(assetFiles(), (std::vector<std::string> { "Kick-2.wav", "Kick.wav", "Koala Sample 0.wav",
                                                        "koala-sample-4.wav" }));
    EXPECT_EQ(sampleOf(project, 0).asset.packageRelativeAssetPath, "assets/Kick.wav");
    EXPECT_EQ(sampleOf(project, 5).asset.packageRelativeAssetPath, "assets/Kick.wav");
    EXPECT_EQ(sampleOf(project, 5).asset.displayName, "Kit Hit.wav");
    EXPECT_EQ(padOf(project, 0).name(), "Kit Hit.wav") << "pads show the sample's name, not their label";
    EXPECT_EQ(padOf(project, 5).name(), "Kit Hit.wav");
    EXPECT_EQ(sampleOf(project, 1).asset.displayName, "Koala Sample 4");
    EXPECT_EQ(sampleOf(project, 3).asset.assetId, "Kick-2");
}

// Labels and names of any script and length: kept as letters, shortened where a file name
// would be too long, never a reason to refuse the import.
TEST_F(KoalaConversionTest, LongNamesOfAnyScriptAreShortenedNotRefused)
{
    // Each character takes three bytes in UTF-8, so 120 of them make 360 bytes, above the 255
    // checked below, although the character count alone would fit. The project name is twice as
    // long.
    juce::String longLabel;
    for (int i = 0; i < 120; ++i)
        longLabel += juce::String::fromUTF8("\xe9\x9f\xb3");
    KoalaProjectFile file;
    padWithSample(file, 0, 1, longLabel);
    // The literal is split before the last letter because e is a hex digit and would otherwise be
    // read as part of the preceding escape.
    padWithSample(file, 1, 2, juce::String::fromUTF8("Gr\xc3\xbc\xc3\x9f" "e"));
    file.song().setProperty("name", longLabel + longLabel);

    const auto project = imported(file);

    // Stops here on a failed import, which imported itself only reports.
    ASSERT_TRUE(result.ok);
    const auto packageName = result.packageLocation.getFileName();
    EXPECT_LE(packageName.getNumBytesAsUTF8(), 255u);
    // Requires whole characters at the start, so replacing them with dashes or cutting the name to
    // nothing would fail.
    EXPECT_TRUE(packageName.startsWith(juce::String::fromUTF8("\xe9\x9f\xb3\xe9\x9f\xb3")));
    EXPECT_EQ(assetFiles().size(), 2u);
    for (const auto& name : assetFiles())
        EXPECT_LE(name.size(), 255u) << name;
    EXPECT_EQ(sampleOf(project, 1).asset.packageRelativeAssetPath, juce::String::fromUTF8("assets/Gr\xc3\xbc\xc3\x9f" "e.wav").toStdString());
    EXPECT_TRUE(juce::String::fromUTF8(sampleOf(project, 0).asset.assetId.c_str())
                    .startsWith(juce::String::fromUTF8("\xe9\x9f\xb3")));
}

// Pad volumes are linear gains and become decibels held to -96 to 12; pans run from 0 to 1 and
// become 2 * pan - 1, held to -1 to 1. Bus and master volumes are already decibels.
TEST_F(KoalaConversionTest, MixesFromGainAndPan)
{
    struct Case
    {
        double volume;
        double pan;
        bool muted;
        double levelDecibels;
        double expectedPan;
    };

    // Gain 10 would be +20 dB and stops at 12; gain 0.0000005 would be about -126 dB and stops at
    // -96, like gain 0, whose logarithm has no finite value. Pan 0.75 gives 0.5, and pan 1.4 would
    // give 1.8 and stops at 1.
    const std::vector<Case> cases { { 1.0, 0.0, false, 0.0, -1.0 },
                                    { 0.5, 0.75, true, 20.0 * std::log10(0.5), 0.5 },
                                    { 0.0, 1.4, false, -96.0, 1.0 },
                                    { 10.0, 0.5, false, 12.0, 0.0 },
                                    { 0.0000005, -3.0, false, -96.0, -1.0 } };
    KoalaProjectFile file;

    for (std::size_t i = 0; i < cases.size(); ++i)
    {
        auto& pad = padWithSample(file, static_cast<int>(i), 0);
        pad.setProperty("vol", cases[i].volume);
        pad.setProperty("pan", cases[i].pan);
        pad.setProperty("muted", cases[i].muted);
    }

    // One bus for each group, in order: -3 is kept, 20 is lowered to 12, a bus without a volume
    // gets 0 and -200 is raised to -96.
    file.mixer().setProperty("buses",
                             juce::JSON::parse("[{\"volume\": -3}, {\"volume\": 20}, {}, {\"volume\": -200}]"));
    file.mixer().setProperty("master", juce::JSON::parse("{\"volume\": -6.5}"));

    const auto project = imported(file);

    for (std::size_t i = 0; i < cases.size(); ++i)
    {
        const auto& mix = padOf(project, static_cast<int>(i)).mixState();
        EXPECT_NEAR(mix.levelDecibels, cases[i].levelDecibels, 1e-9) << "volume " << cases[i].volume;
        EXPECT_DOUBLE_EQ(mix.pan, cases[i].expectedPan) << "pan " << cases[i].pan;
        EXPECT_EQ(mix.muted, cases[i].muted);
    }

    // A literal figure for gain 0.5, independent of the formula that the case table shares with
    // the conversion.
    EXPECT_NEAR(padOf(project, 1).mixState().levelDecibels, -6.02, 0.01);
    EXPECT_DOUBLE_EQ(project.groups()[0].mixState().levelDecibels, -3.0);
    EXPECT_DOUBLE_EQ(project.groups()[1].mixState().levelDecibels, 12.0);
    EXPECT_DOUBLE_EQ(project.groups()[2].mixState().levelDecibels, 0.0);
    EXPECT_DOUBLE_EQ(project.groups()[3].mixState().levelDecibels, -96.0);
    EXPECT_DOUBLE_EQ(project.masterMixState().levelDecibels, -6.5);
}

// A region is start and end divided by the frame count: 22050 / 88200 = 0.25 and 44100 / 88200 =
// 0.5. Where no usable region results, the whole sample plays.
TEST_F(KoalaConversionTest, RegionsFromFrames)
{
    KoalaProjectFile file;
    auto& inner = padWithSample(file, 0, 0);
    inner.setProperty("start", 22050);
    inner.setProperty("end", 44100);
    padWithSample(file, 1, 0).setProperty("start", 22050);
    auto& backwards = padWithSample(file, 2, 0);
    backwards.setProperty("start", 44100);
    backwards.setProperty("end", 22050);
    // Without a WAV header there is no frame count to divide by, so frames 10 to 20 cannot become
    // fractions. The import still succeeds and copies the bytes unchanged.
    file.setEntry("sampler/9.wav", "no wav header here");
    auto& headerless = file.addPad(3, 9);
    headerless.setProperty("start", 10);
    headerless.setProperty("end", 20);

    const auto project = imported(file);

    EXPECT_EQ(sampleOf(project, 0).playback.region, (domain::SampleRegion { 0.25, 0.5 }));
    EXPECT_EQ(sampleOf(project, 1).playback.region, (domain::SampleRegion { 0.0, 1.0 }));
    EXPECT_EQ(sampleOf(project, 2).playback.region, (domain::SampleRegion { 0.0, 1.0 }));
    EXPECT_EQ(sampleOf(project, 3).playback.region, (domain::SampleRegion { 0.0, 1.0 }));
    EXPECT_EQ(sampleOf(project, 0).metadata, (domain::AudioSampleMetadata { 44100.0, 1, 88200, 2.0 }));
    EXPECT_EQ(sampleOf(project, 3).metadata, (domain::AudioSampleMetadata { 0.0, 2, 0, 0.0 }));
    EXPECT_EQ(readBytes(result.packageLocation.getChildFile("assets/Koala Sample 9.wav")), "no wav header here");
}

TEST_F(KoalaConversionTest, LoopsTriggerModesAndEnvelopes)
{
    KoalaProjectFile file;
    auto& looping = padWithSample(file, 0, 0);
    looping.setProperty("looping", true);
    looping.setProperty("loopPoint", 44100);
    looping.setProperty("xfade", 441);
    // The region ends at 44100 and the loop point is the same frame, which leaves a loop of no
    // length.
    auto& lateLoop = padWithSample(file, 1, 0);
    lateLoop.setProperty("looping", true);
    lateLoop.setProperty("end", 44100);
    lateLoop.setProperty("loopPoint", 44100);
    lateLoop.setProperty("xfade", 441);
    auto& earlyLoop = padWithSample(file, 2, 0);
    earlyLoop.setProperty("looping", true);
    earlyLoop.setProperty("start", 44100);
    earlyLoop.setProperty("loopPoint", 22050);
    auto& gated = padWithSample(file, 3, 0);
    gated.setProperty("oneshot", false);
    gated.setProperty("attack", 0.5);
    gated.setProperty("release", 5.0);
    gated.setProperty("reverse", true);

    const auto project = imported(file);

    const auto& loop = sampleOf(project, 0).playback;
    EXPECT_TRUE(loop.loop.loopActive);
    EXPECT_DOUBLE_EQ(loop.loop.loopStartNormalized, 0.5);
    EXPECT_DOUBLE_EQ(loop.loop.loopEndNormalized, 1.0);
    EXPECT_DOUBLE_EQ(loop.loop.loopReleaseNormalized, 1.0);
    // The crossfade is in seconds, not a fraction: 441 frames / 44100 Hz = 0.01.
    EXPECT_DOUBLE_EQ(loop.loop.crossfadeSeconds, 0.01);
    EXPECT_EQ(loop.triggerMode, domain::SampleTriggerMode::gate) << "even though the pad is a one-shot";

    const auto& late = sampleOf(project, 1).playback;
    EXPECT_FALSE(late.loop.loopActive) << "the loop would start at the region's end";
    // A dropped loop also loses its requested 0.01 s crossfade, and its bounds fall back to the
    // region, 0 to 0.5. The trigger mode still follows the looping flag.
    EXPECT_EQ(late.loop, (domain::LoopSettings { false, 0.0, 0.5, 0.0, 0.5 }));
    EXPECT_EQ(late.triggerMode, domain::SampleTriggerMode::gate);

    const auto& early = sampleOf(project, 2).playback;
    EXPECT_TRUE(early.loop.loopActive) << "a loop point before the region start is kept";
    EXPECT_DOUBLE_EQ(early.loop.loopStartNormalized, 0.25);

    const auto& gate = sampleOf(project, 3).playback;
    EXPECT_EQ(gate.triggerMode, domain::SampleTriggerMode::gate);
    EXPECT_TRUE(gate.reverse);
    EXPECT_FALSE(gate.loop.loopActive);
    EXPECT_EQ(sampleOf(project, 0).playback.adsr, domain::AdsrEnvelope {});
    // 0.5 s of 2 s and 5 s (held to 1); the package's reader then keeps the fractions
    // within the whole.
    EXPECT_NEAR(gate.adsr.attackFraction / gate.adsr.releaseFraction, 0.25, 1e-9);
    // The fractions 0.25 and 1 add up to 1.25, so scaling them to a sum of 1 gives 0.2 and 0.8 and
    // leaves their ratio at 0.25.
    EXPECT_DOUBLE_EQ(gate.adsr.attackFraction + gate.adsr.releaseFraction, 1.0);
}

// Seconds are divided by the two-second duration: 0.5 becomes 0.25 and 0.2 becomes 0.1. Their sum
// stays below 1, so no rescaling shows.
TEST_F(KoalaConversionTest, EnvelopeFractionsOfTheSamplesDuration)
{
    KoalaProjectFile file;
    auto& pad = padWithSample(file, 0, 0);
    pad.setProperty("attack", 0.5);
    pad.setProperty("release", 0.2);
    file.setEntry("sampler/1.wav", "RIFF");
    file.addPad(1, 1).setProperty("attack", 0.5);

    const auto project = imported(file);

    EXPECT_DOUBLE_EQ(sampleOf(project, 0).playback.adsr.attackFraction, 0.25);
    EXPECT_DOUBLE_EQ(sampleOf(project, 0).playback.adsr.releaseFraction, 0.1);
    EXPECT_EQ(sampleOf(project, 1).playback.adsr, domain::AdsrEnvelope {}) << "no duration to measure by";
}

TEST_F(KoalaConversionTest, ChokeGroupsAndPitch)
{
    struct Case
    {
        int chokeGroup;
        double pitch;
        int muteGroup;
        int semitones;
    };

    // Choke groups are held to 0 to 32. Pitches are rounded with halves going away from zero, 2.5
    // to 3 and -2.5 to -3, then held to 24 either way. The value -1e300 lies far outside an int,
    // so it must be limited before any conversion to one.
    const std::vector<Case> cases { { 40, 2.5, 32, 3 }, { -1, -2.5, 0, -3 }, { 5, 30.0, 5, 24 },
                                    { 0, -1e300, 0, -24 } };
    KoalaProjectFile file;

    for (std::size_t i = 0; i < cases.size(); ++i)
    {
        auto& pad = padWithSample(file, static_cast<int>(i), 0);
        pad.setProperty("chokeGroup", cases[i].chokeGroup);
        pad.setProperty("pitch", cases[i].pitch);
    }

    const auto project = imported(file);

    for (std::size_t i = 0; i < cases.size(); ++i)
    {
        const auto& playback = sampleOf(project, static_cast<int>(i)).playback;
        EXPECT_EQ(playback.muteGroup, cases[i].muteGroup) << "choke group " << cases[i].chokeGroup;
        EXPECT_EQ(playback.pitchSemitones, cases[i].semitones) << "pitch " << cases[i].pitch;
        // The choke group ends up in muteGroup alone; the voice's own setting stays unset.
        EXPECT_FALSE(playback.voice.chokeGroup.has_value());
    }
}
} // namespace
