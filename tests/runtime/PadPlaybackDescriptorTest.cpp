/*
 * Follows a pad's sample from its stored path to something that can be played. The resolver turns
 * the path into a file and a status, and two factories take a pad plus a resolver and build on
 * that: one describes the whole pad with its settings and mix, the other a single chop slice
 * played on its own. Both return a status with an optional result, which is present only for
 * status 0. Tables of pads that fail in different ways show which check wins.
 */
#include "SessionPadFixtures.h"
#include "domain/PadTrackModel.h"
#include "runtime/ChopSliceAuditionRequestFactory.h"
#include "runtime/PadPlaybackDescriptorFactory.h"
#include "runtime/ProjectAssetResolver.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace nolk::runtime
{
namespace
{

using test::padId;
using test::sampleNamed;

class PadPlaybackDescriptorTest : public ::testing::Test
{
protected:
    PadPlaybackDescriptorTest()
    {
        // Runs before each test. Only present.wav gets created, so a sample named absent has a
        // valid path with no file behind it.
        folder.file("assets").createDirectory();
        folder.file("assets/present.wav").replaceWithText("not really audio; only existence is checked");
    }

    static domain::PadTrackModel padWith(domain::PadSource source)
    {
        return domain::PadTrackModel { padId(1, 1), 1, "Pad", std::move(source), domain::PitchSemitones { 0 } };
    }

    static domain::PadTrackModel samplePad(domain::AudioSampleSource sample)
    {
        // Read before the return statement moves sample away: a braced list is evaluated left to
        // right, so reading the pitch as its last argument would touch a moved-from object.
        const domain::PitchSemitones pitch { sample.playback.pitchSemitones };
        return domain::PadTrackModel { padId(1, 1), 1, "Pad", domain::PadSource::audioSampleSource(std::move(sample)),
                                       pitch };
    }

    static domain::AudioSampleSource chopped(const std::string& assetId)
    {
        auto sample = sampleNamed(assetId);
        // Three cues make three slices. Cue 0 keeps its default, each slice runs to the next cue
        // and the last one to the end: 0 to 0.25, 0.25 to 0.5, 0.5 to 1.
        sample.chop.cueCount = 3;
        sample.chop.cuePositionsNormalized[1] = 0.25;
        sample.chop.cuePositionsNormalized[2] = 0.5;
        // Several settings from here on differ from the fixed values of a slice request, such as 8
        // voices against 1 and mute group 5 against 0, so a test can tell a copied value from a
        // replaced one.
        sample.playback.pitchSemitones = 7;
        sample.playback.reverse = true;
        sample.playback.muteGroup = 5;
        sample.playback.triggerMode = domain::SampleTriggerMode::gate;
        sample.playback.adsr = { 0.2, 0.8, 0.1, 0.5, 0.3 };
        sample.playback.loop = { true, 0.1, 0.9, 0.01, 1.0 };
        sample.playback.voice.maxVoices = 8;
        sample.playback.character.activeEngine = domain::CharacterEngine::tessik;
        sample.playback.character.tessik.rate = 44;
        return sample;
    }

    ProjectAssetResolver resolver() const { return ProjectAssetResolver { folder.folder() }; }

    nolk::test::TemporaryFolder folder;
};

TEST_F(PadPlaybackDescriptorTest, ResolverConfinesPathsToTheAssetsFolder)
{
    struct Case
    {
        const char* assetId;
        const char* path;
        std::int32_t status;
    };

    // The path is first judged as text. It must start with exactly assets/, letter case included,
    // and may hold neither a backslash nor two dots in a row, even within a name such as a..b.wav.
    // A path that passes but names no existing file, including the bare folder, is missing instead
    // of invalid.
    const Case cases[] = {
        { "a", "assets/present.wav", ResolvedAudioAsset::resolved },
        { "a", "assets/absent.wav", ResolvedAudioAsset::missing },
        { "a", "assets/", ResolvedAudioAsset::missing },
        { "a", "assets/../project.json", ResolvedAudioAsset::invalid },
        { "a", "assets/a..b.wav", ResolvedAudioAsset::invalid },
        { "a", "assets/sub\\present.wav", ResolvedAudioAsset::invalid },
        { "a", "Assets/present.wav", ResolvedAudioAsset::invalid },
        { "a", "/assets/present.wav", ResolvedAudioAsset::invalid },
        { "a", "assets", ResolvedAudioAsset::invalid },
        { "a", "", ResolvedAudioAsset::invalid },
        { "", "assets/present.wav", ResolvedAudioAsset::invalid },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.assetId) + " " + c.path);
        domain::AudioAssetReference reference;
        reference.assetId = c.assetId;
        reference.packageRelativeAssetPath = c.path;
        reference.displayName = "shown";

        const auto resolved = resolver().resolve(reference);

        EXPECT_EQ(resolved.status, c.status);
        // The reference comes back unchanged whatever the status, so a caller can still tell which
        // asset failed.
        EXPECT_EQ(resolved.reference, reference);
        // A missing file still reports where it was expected, inside the package; an invalid path
        // yields no file at all.
        if (c.status == ResolvedAudioAsset::invalid)
            EXPECT_EQ(resolved.file, juce::File {});
        else
            EXPECT_TRUE(resolved.file.isAChildOf(folder.folder()));
    }
}

// Both paths pass the text rules, so the refusal has to come from following the links to their
// real place. One link is the file itself, the other a folder in the middle of the path.
TEST_F(PadPlaybackDescriptorTest, ResolverRefusesLinksThatLeadOutOfThePackage)
{
    nolk::test::TemporaryFolder outside;
    ASSERT_TRUE(outside.file("secret.wav").replaceWithText("x"));
    ASSERT_TRUE(folder.file("assets").createDirectory());
    // The link is created at the argument and points to the file the call is made on. Failure to
    // create it ends the test, since an absent link would give missing, not invalid.
    ASSERT_TRUE(outside.file("secret.wav").createSymbolicLink(folder.file("assets/linked.wav"), true));
    ASSERT_TRUE(outside.folder().createSymbolicLink(folder.file("assets/away"), true));

    for (const char* path : { "assets/linked.wav", "assets/away/secret.wav" })
    {
        SCOPED_TRACE(path);
        domain::AudioAssetReference reference;
        reference.assetId = "a";
        reference.packageRelativeAssetPath = path;
        const auto resolved = resolver().resolve(reference);
        EXPECT_EQ(resolved.status, ResolvedAudioAsset::invalid);
        EXPECT_EQ(resolved.file, juce::File {});
    }
}

TEST_F(PadPlaybackDescriptorTest, ResolverWithoutARootNamesNoFile)
{
    // A well-formed reference without a package root counts as missing, and here missing comes
    // without a file, unlike a file absent from a real package.
    const auto resolved = ProjectAssetResolver { juce::File {} }.resolve(sampleNamed("present").asset);

    EXPECT_EQ(resolved.status, ResolvedAudioAsset::missing);
    EXPECT_EQ(resolved.file, juce::File {});
}

TEST_F(PadPlaybackDescriptorTest, DescriptorStatuses)
{
    auto outOfRangeMix = samplePad(sampleNamed("present"));
    auto mix = outOfRangeMix.mixState();
    mix.levelDecibels = 13.0;
    // The reader's constructor stores a mix without checking it, as a loaded file would.
    outOfRangeMix = domain::PadTrackModel { outOfRangeMix.id(), domain::PadSlotIndex { 1 }, outOfRangeMix.metadata(),
                                            outOfRangeMix.source(), mix, {}, {}, {} };

    auto badPlayback = sampleNamed("present");
    // Start 0.6 lies after end 0.5, which makes the playback settings invalid although the file
    // resolves.
    badPlayback.playback.region = { 0.6, 0.5 };
    auto badReference = sampleNamed("present");
    badReference.asset.packageRelativeAssetPath = "assets/../present.wav";

    struct Case
    {
        const char* name;
        domain::PadTrackModel pad;
        std::int32_t status;
    };

    // Status 1 is a pad without a source, 2 a well-formed path without a file. Status 3 covers
    // sources that are not samples as well as samples whose reference, playback or mix is invalid,
    // so a bad path gives 3, not 2.
    const Case cases[] = {
        { "empty", padWith(domain::PadSource::empty()), 1 },
        { "missing file", samplePad(sampleNamed("absent")), 2 },
        { "instrument", padWith(domain::PadSource::instrumentPluginSource(test::pluginState("synth"))), 3 },
        { "midi", padWith(domain::PadSource::midiInstrumentSource({})), 3 },
        { "invalid playback", samplePad(badPlayback), 3 },
        { "mix out of range", outOfRangeMix, 3 },
        { "invalid reference", samplePad(badReference), 3 },
        { "playable", samplePad(chopped("present")), 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto result = PadPlaybackDescriptorFactory {}.create(c.pad, resolver());
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.descriptor.has_value(), c.status == 0);
    }
}

TEST_F(PadPlaybackDescriptorTest, DescriptorCopiesThePadsSampleSettingsAndMix)
{
    auto pad = samplePad(chopped("present"));
    domain::PadTrackMixState mix;
    mix.levelDecibels = -6.0;
    mix.pan = 0.5;
    ASSERT_TRUE(pad.setMixState(mix));
    // Refers into pad, so pad must stay alive and keep its source while the checks run.
    const auto& sample = *pad.audioSampleSource();

    const auto result = PadPlaybackDescriptorFactory {}.create(pad, resolver());

    ASSERT_TRUE(result.descriptor.has_value());
    const auto& d = *result.descriptor;
    EXPECT_EQ(d.padTrackId, pad.id());
    EXPECT_EQ(d.asset.status, 0);
    EXPECT_EQ(d.asset.file, folder.file("assets/present.wav"));
    EXPECT_EQ(d.metadata, sample.metadata);
    EXPECT_EQ(d.region, sample.playback.region);
    EXPECT_EQ(d.chopCuePoints, sample.chop);
    EXPECT_EQ(d.triggerMode, domain::SampleTriggerMode::gate);
    EXPECT_EQ(d.pitchSemitones, 7);
    EXPECT_EQ(d.adsr, sample.playback.adsr);
    EXPECT_EQ(d.loop, sample.playback.loop);
    EXPECT_TRUE(d.reverse);
    EXPECT_EQ(d.voice, sample.playback.voice);
    EXPECT_EQ(d.character, sample.playback.character);
    EXPECT_EQ(d.mixState, mix);
    EXPECT_EQ(d.muteGroup, 5);
}

TEST_F(PadPlaybackDescriptorTest, SliceStatusesCheckTheSliceBeforeTheFile)
{
    auto outOfRangeMix = samplePad(chopped("present"));
    auto mix = outOfRangeMix.mixState();
    mix.pan = 4.0;
    outOfRangeMix = domain::PadTrackModel { outOfRangeMix.id(), domain::PadSlotIndex { 1 }, outOfRangeMix.metadata(),
                                            outOfRangeMix.source(), mix, {}, {}, {} };

    struct Case
    {
        const char* name;
        domain::PadTrackModel pad;
        int slice;
        std::int32_t status;
    };

    // Checks run in the order source, slice, file. Slices count from 1 to the cue count, so with
    // three cues 0, -1 and 4 give status 4 even though the file is absent, while slice 2 of the
    // same pad gets as far as status 2. The mix plays no part, so a pan of 4.0 still gives 0.
    const Case cases[] = {
        { "empty", padWith(domain::PadSource::empty()), 1, 1 },
        { "instrument", padWith(domain::PadSource::instrumentPluginSource(test::pluginState("synth"))), 1, 3 },
        { "slice 0 of a missing file", samplePad(chopped("absent")), 0, 4 },
        { "slice -1 of a missing file", samplePad(chopped("absent")), -1, 4 },
        { "slice count+1 of a missing file", samplePad(chopped("absent")), 4, 4 },
        { "no cues", samplePad(sampleNamed("present")), 1, 4 },
        { "valid slice of a missing file", samplePad(chopped("absent")), 2, 2 },
        { "mix out of range still auditions", outOfRangeMix, 1, 0 },
        { "last slice", samplePad(chopped("present")), 3, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto result = ChopSliceAuditionRequestFactory {}.create(c.pad, c.slice, resolver());
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.request.has_value(), c.status == 0);
    }
}

TEST_F(PadPlaybackDescriptorTest, SliceRequestsPlayOneSliceOnceWithThePadsPitchReverseAndColour)
{
    const auto pad = samplePad(chopped("present"));
    const std::pair<double, double> expectedRegions[] = { { 0.0, 0.25 }, { 0.25, 0.5 }, { 0.5, 1.0 } };

    for (int slice = 1; slice <= 3; ++slice)
    {
        SCOPED_TRACE(slice);
        const auto result = ChopSliceAuditionRequestFactory {}.create(pad, slice, resolver());
        ASSERT_TRUE(result.request.has_value());
        const auto& r = *result.request;

        EXPECT_EQ(r.padTrackId, pad.id());
        EXPECT_EQ(r.sampleFile, folder.file("assets/present.wav"));
        EXPECT_EQ(r.sampleMetadata, pad.audioSampleSource()->metadata);
        EXPECT_EQ(r.region.startNormalized, expectedRegions[slice - 1].first);
        EXPECT_EQ(r.region.endNormalized, expectedRegions[slice - 1].second);
        EXPECT_EQ(r.triggerId, slice);
        EXPECT_EQ(r.pitchSemitones, 7);
        EXPECT_TRUE(r.reverse);
        EXPECT_EQ(r.characterEngineState, pad.audioSampleSource()->playback.character);
        // From here the pad's own 8 voices, envelope, loop and mute group 5 give way to fixed
        // values: one voice, loop off, mute group 0.
        EXPECT_EQ(r.voiceSettings.allocationMode, domain::VoiceAllocationMode::monophonic);
        EXPECT_EQ(r.voiceSettings.maxVoices, 1);
        EXPECT_EQ(r.adsr, (domain::AdsrEnvelope { 0.0, 1.0, 0.0, 1.0, 0.0 }));
        EXPECT_EQ(r.loopSettings, (domain::LoopSettings { false, 0.0, 1.0, 0.0, 1.0 }));
        EXPECT_EQ(r.muteGroup, 0);
        EXPECT_EQ(r.triggerMode, 0);
        EXPECT_TRUE(r.chopSliceAudition);
        EXPECT_EQ(r.velocityGain, 1.0f);
    }
}

} // namespace
} // namespace nolk::runtime
