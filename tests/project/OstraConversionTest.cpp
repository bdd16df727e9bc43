/*
 * Builds OSTRA archives, imports them through the library service and checks the package and the
 * project model that come out. A test fills an OstraProjectFile, passes it to imported(), and then
 * reads both the returned model and the fixture's result. Each call of imported() overwrites that
 * result, so checks on it belong between one import and the next. Ostra counts pads from 0 in
 * banks of eight, while the project's pad numbers run sixteen to a group; padOf() and sampleOf()
 * take the Ostra number.
 */
#include "tests/project/LibraryTestSupport.h"
#include "tests/support/OstraTestFiles.h"
#include "tests/support/PalloTestFiles.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace nolk;
using namespace nolk::project;
using namespace nolk::project::test;
using nolk::test::OstraProjectFile;
using nolk::test::pcmWavBytes;

namespace
{
// Two seconds at 44100 Hz: 88200 frames.
const std::string twoSecondSample = pcmWavBytes(1, 44100, 16, 88200);

// Keeps the last import's result beside the model, because the message, the operation and the
// package's place on disk are read from the result.
class OstraConversionTest : public LibraryFixture
{
protected:
    // Imports the file and hands back the project read from the new package.
    domain::ProjectModel imported(const OstraProjectFile& file, const juce::String& fileName = "Set.ostra")
    {
        // The file name matters: the package takes its name from it.
        const auto source = temporary.file("incoming").getChildFile(fileName);
        EXPECT_TRUE(file.writeTo(source));
        result = service().importProject(source);
        EXPECT_TRUE(result.ok) << result.code << ": " << result.message;
        return result.document.model();
    }

    // Each bank fills the first pads of one group: pad 10 gives group 10 / 8 = 1 and track 10 % 8
    // = 2. at() throws for a pad the project doesn't have. The reference points into the project,
    // which must outlive it.
    static const domain::PadTrackModel& padOf(const domain::ProjectModel& project, int ostraPad)
    {
        return project.groups()
            .at(static_cast<std::size_t>(ostraPad / 8))
            .padTracks()
            .at(static_cast<std::size_t>(ostraPad % 8));
    }

    static const domain::AudioSampleSource& sampleOf(const domain::ProjectModel& project, int ostraPad)
    {
        const auto* sample = padOf(project, ostraPad).audioSampleSource();
        EXPECT_NE(sample, nullptr) << "ostra pad " << ostraPad;
        // Static, so that the returned reference stays valid when the pad has no sample. The
        // expectation has already failed by then, and the caller goes on with default values.
        static const domain::AudioSampleSource none;
        return sample != nullptr ? *sample : none;
    }

    // Tests compare the whole list, order included, so a surplus file fails them as much as an
    // absent one.
    std::vector<std::string> assetFiles() const { return entryNames(result.packageLocation.getChildFile("assets")); }

    ProjectOperationResult result;
};

TEST_F(OstraConversionTest, ThePackageThePadsPlacesAndTheirEvents)
{
    OstraProjectFile file;
    file.transport().setProperty("bpm", 93.0);
    file.pad(10).setProperty("gain", 1);
    file.setEntry("bank-B/pad-3.wav", twoSecondSample);
    OstraProjectFile::addEvent(file.segment(0), 10, 0.0);

    // The colon becomes a hyphen in the package name, and the extension is dropped.
    const auto project = imported(file, "Night:Set.ostra");

    EXPECT_EQ(result.message, "OSTRA project imported.");
    EXPECT_EQ(result.operation, "load");
    EXPECT_EQ(result.packageLocation, packageNamed("Night-Set"));
    // Compared byte for byte, so the CRLF line ends and the order of the keys count too.
    EXPECT_EQ(readBytes(result.packageLocation.getChildFile("manifest.json")),
              "{\r\n  \"kind\": \"nolkstudio-package\",\r\n  \"formatMajor\": 0,\r\n  \"formatMinor\": 8,\r\n"
              "  \"sourceFormat\": \"ostra\"\r\n}\r\n");
    EXPECT_DOUBLE_EQ(project.tempo(), 93.0);
    EXPECT_EQ(project.activePlaybackTarget(), domain::PlaybackTarget::sequence(*domain::SequenceNumber::from(1)));

    // Pad 10 is bank B's third pad: group B, slot 3; it has no name of its own.
    EXPECT_EQ(padOf(project, 10).slotIndex(), 3);
    EXPECT_EQ(padOf(project, 10).name(), "B3");
    EXPECT_EQ(sampleOf(project, 10).asset.packageRelativeAssetPath, "assets/B3.wav");
    EXPECT_EQ(sampleOf(project, 10).asset.displayName, "B3");
    // 88200 frames at 44100 Hz make the 2.0 seconds.
    EXPECT_EQ(sampleOf(project, 10).metadata, (domain::AudioSampleMetadata { 44100.0, 1, 88200, 2.0 }));
    EXPECT_EQ(readBytes(result.packageLocation.getChildFile("assets/B3.wav")), twoSecondSample);
    EXPECT_EQ(assetFiles(), (std::vector<std::string> { "B3.wav" }));

    const auto state = juce::JSON::parse(juce::String::fromUTF8(project.sequencerStateJson().c_str()));
    // Project pads are numbered sixteen to a group, so bank B's third pad is 1 * 16 + 2 = 18 here,
    // not Ostra's 10.
    EXPECT_EQ(static_cast<int>(state["PatternEngine"]["patterns"][0]["padPhrases"][0]["globalPadIndex"]), 18);
    EXPECT_EQ(static_cast<int>(state["PatternEngine"]["patterns"][0]["groupIndex"]), 1);
}

TEST_F(OstraConversionTest, AssetNamesComeFromThePadNameOrItsEntry)
{
    OstraProjectFile file;
    // The last argument ends the entry's name, which becomes pad-3-Snare Hit.wav in bank B. The
    // pad has no name, so the entry names the asset.
    file.padWithSample(10, "", twoSecondSample, "-Snare Hit.wav");
    // Cleaning leaves nothing of ###, so the file is named after the pad's number counted from 1:
    // 18 + 1 = 19.
    file.padWithSample(18, "###", twoSecondSample);
    // Two pads share a name, but their files can't: the later pad's file gets -2, while its
    // display name stays Kick.
    file.padWithSample(0, "Kick", twoSecondSample);
    file.padWithSample(1, "Kick", twoSecondSample);
    // Only the entry's file name, cleaned, names the asset.
    file.padWithSample(2, "", twoSecondSample, "-/../etc/passwd.wav");
    // A sample without frames is not imported.
    file.padWithSample(3, "Loop", pcmWavBytes(1, 44100, 16, 0));

    const auto project = imported(file);

    EXPECT_EQ(assetFiles(), (std::vector<std::string> { "Kick-2.wav", "Kick.wav", "ostra-pad-19.wav",
                                                        "pad-3-Snare Hit.wav", "passwd.wav" }));
    EXPECT_EQ(sampleOf(project, 10).asset.displayName, "pad-3-Snare Hit");
    EXPECT_EQ(sampleOf(project, 10).asset.assetId, "pad-3-Snare Hit");
    EXPECT_EQ(sampleOf(project, 18).asset.packageRelativeAssetPath, "assets/ostra-pad-19.wav");
    EXPECT_EQ(sampleOf(project, 18).asset.displayName, "###") << "the pad's own name";
    EXPECT_EQ(sampleOf(project, 1).asset.packageRelativeAssetPath, "assets/Kick-2.wav");
    EXPECT_EQ(sampleOf(project, 1).asset.displayName, "Kick");
    EXPECT_EQ(padOf(project, 3).audioSampleSource(), nullptr);
}

// One pad per case, all in one archive.
TEST_F(OstraConversionTest, PadValuesBecomeSampleSettingsAndMixes)
{
    // set changes the pad before the import, and check reads what the import made of it. A case's
    // place in the list is its pad number.
    struct Case
    {
        std::string name;
        std::function<void(juce::DynamicObject&)> set;
        std::function<void(const domain::PadTrackModel&, const domain::AudioSampleSource&)> check;
    };

    using Pad = const domain::PadTrackModel&;
    using Sample = const domain::AudioSampleSource&;
    // Gain becomes decibels as 20 * log10(gain), so 2 gives 6.02. A gain of 4 would give 12.04,
    // which the tolerance of 0.005 rejects: the expected 12.0 is the upper limit. Zero has no
    // logarithm and gives the floor of -96.
    const auto level = [](double expected)
    { return [expected](Pad pad, Sample) { EXPECT_NEAR(pad.mixState().levelDecibels, expected, 0.005); }; };
    const auto pan = [](double expected)
    { return [expected](Pad pad, Sample) { EXPECT_DOUBLE_EQ(pad.mixState().pan, expected); }; };
    // Start and end are frames, divided by the sample's 88200: 22050 gives 0.25 and 44100 gives
    // 0.5. An end of 0 stands for the sample's end, and a start after the end selects the whole
    // sample. The loop points follow the region although looping stays off.
    const auto region = [](double start, double end)
    {
        // Captured by value, since the returned lambda runs after this helper's arguments are
        // gone.
        return [start, end](Pad, Sample sample)
        {
            EXPECT_DOUBLE_EQ(sample.playback.region.startNormalized, start);
            EXPECT_DOUBLE_EQ(sample.playback.region.endNormalized, end);
            EXPECT_DOUBLE_EQ(sample.playback.loop.loopStartNormalized, start);
            EXPECT_DOUBLE_EQ(sample.playback.loop.loopEndNormalized, end);
            EXPECT_DOUBLE_EQ(sample.playback.loop.loopReleaseNormalized, end);
            EXPECT_FALSE(sample.playback.loop.loopActive);
        };
    };
    // Letter case and surrounding spaces don't count, and loop arrives as one-shot.
    const auto trigger = [](domain::SampleTriggerMode expected)
    { return [expected](Pad, Sample sample) { EXPECT_EQ(sample.playback.triggerMode, expected); }; };
    const auto channels = [](domain::AudioChannelMode expected)
    { return [expected](Pad, Sample sample) { EXPECT_EQ(sample.playback.voice.channelMode, expected); }; };
    // The mute group is the channel plus one, held between 0 and 32: 3 gives 4, 40 gives 32 and -1
    // gives 0.
    const auto muteGroup = [](int expected)
    { return [expected](Pad, Sample sample) { EXPECT_EQ(sample.playback.muteGroup, expected); }; };
    const auto value = [](const char* key, juce::var v)
    { return [key, v](juce::DynamicObject& pad) { pad.setProperty(key, v); }; };
    const auto range = [](int start, int end)
    {
        return [start, end](juce::DynamicObject& pad)
        {
            pad.setProperty("start", start);
            pad.setProperty("end", end);
        };
    };
    using Trigger = domain::SampleTriggerMode;
    using Channels = domain::AudioChannelMode;

    // The last case depends on its place: it sets nothing, and pad 22 gets mute group 22 + 1 = 23.
    // Adding or removing a case before it changes that number.
    const std::vector<Case> cases {
        { "gain 1", value("gain", 1), level(0.0) },
        { "gain 2", value("gain", 2), level(6.02) },
        { "gain 4", value("gain", 4), level(12.0) },
        { "gain 0", value("gain", 0), level(-96.0) },
        { "pan -0.5", value("pan", -0.5), pan(-0.5) },
        { "pan 3", value("pan", 3), pan(1.0) },
        { "region", range(22050, 44100), region(0.25, 0.5) },
        { "region to the end", range(22050, 0), region(0.25, 1.0) },
        { "start after end", range(44100, 22050), region(0.0, 1.0) },
        { "end past the sample", range(0, 1000000), region(0.0, 1.0) },
        { "gate", value("playMode", " GATE "), trigger(Trigger::gate) },
        { "one-shot", value("playMode", "one-shot"), trigger(Trigger::oneShot) },
        { "loop", value("playMode", "loop"), trigger(Trigger::oneShot) },
        { "Mono_Left", value("channelMode", "Mono_Left"), channels(Channels::monoLeft) },
        { "RIGHT", value("channelMode", "RIGHT"), channels(Channels::monoRight) },
        { "mono", value("channelMode", "mono"), channels(Channels::mono) },
        { "stereo", value("channelMode", "stereo"), channels(Channels::stereo) },
        { "both", value("channelMode", "both"), channels(Channels::stereo) },
        { "audioChannel 3", value("audioChannel", 3), muteGroup(4) },
        { "audioChannel 40", value("audioChannel", 40), muteGroup(32) },
        { "audioChannel -1", value("audioChannel", -1), muteGroup(0) },
        { "pitch", value("pitch", -7), [](Pad, Sample s) { EXPECT_EQ(s.playback.pitchSemitones, -7); } },
        { "own mute group", [](juce::DynamicObject&) {}, muteGroup(23) },
    };
    // Each case takes a pad of its own, and there are four banks of eight.
    ASSERT_LE(cases.size(), 32u);

    OstraProjectFile file;

    // padWithSample() hands back the pad's object, so a case sets its value after the pad has its
    // name and sample.
    for (std::size_t index = 0; index < cases.size(); ++index)
        cases[index].set(file.padWithSample(static_cast<int>(index), "pad " + juce::String(index), twoSecondSample));

    const auto project = imported(file);

    for (std::size_t index = 0; index < cases.size(); ++index)
    {
        SCOPED_TRACE(cases[index].name);
        cases[index].check(padOf(project, static_cast<int>(index)), sampleOf(project, static_cast<int>(index)));
    }
}

TEST_F(OstraConversionTest, ASongInSongModeIsThePlaybackTarget)
{
    struct Case
    {
        bool songMode;
        std::string steps;
        domain::PlaybackTarget target;
    };

    // What currSeg selects, counted from 1, while segment() counts from 0.
    const auto second = domain::PlaybackTarget::sequence(*domain::SequenceNumber::from(2));

    // Song mode alone isn't enough: step 5 leads to a segment that was given no notes, so the
    // third case falls back to the selected sequence.
    for (const auto& c : { Case { true, "[1, 2]", domain::PlaybackTarget::song() }, Case { false, "[1, 2]", second },
                           Case { true, "[5]", second } })
    {
        OstraProjectFile file;
        file.padWithSample(0, "Kick", twoSecondSample);
        file.transport().setProperty("isSongMode", c.songMode);
        file.core().setProperty("currSeg", 2);
        OstraProjectFile::addEvent(file.segment(0), 0, 0.0);
        OstraProjectFile::addEvent(file.segment(1), 0, 0.0);
        file.setSong(c.steps);

        // The length of the steps text and the letter keep the names apart: Song 6a, Song 6b and
        // Song 3a.
        const auto name = "Song " + juce::String(c.steps.size()) + (c.songMode ? "a" : "b") + ".ostra";
        const auto project = imported(file, name);

        EXPECT_EQ(project.activePlaybackTarget(), c.target) << c.songMode << " " << c.steps;
    }
}
} // namespace
