// A timeline clip and a pad rendered to temporary WAV files.
#include "TimelineRenderFixture.h"
#include "audio/files/PrivateTemporaryFolder.h"
#include "runtime/TimelineAudioRules.h"
#include "tests/audio/FakeExternalPluginHost.h"
#include "tests/support/IsolatedEnvironment.h"

namespace nolk::runtime
{
namespace
{

using nolk::test::CheckedWav;

// Renders land in the private temporary folder, here inside the test's own folder.
class TimelineClipPadRenderTest : public test::TimelineRenderFixture
{
protected:
    // Asks for the folder anew at each call and searches its subfolders too, so a leftover file is
    // found at any depth.
    juce::Array<juce::File> privateTemporaryFiles() const
    {
        return audio::PrivateTemporaryFolder::forCurrentUser().folder().findChildFiles(juce::File::findFiles, true);
    }

    // A 0.5 s sine of the amplitude on a pad, its asset named `displayName`.
    void assignSine(const domain::PadTrackId& pad, const std::string& displayName, float amplitude = 0.5f)
    {
        auto imported = session.audioAssetImporter().import(writeSine("pad.wav", 0.5, amplitude),
                                                           test::assetStoreOf(session), {});
        ASSERT_TRUE(imported.succeeded) << imported.errorMessage;
        // The file is pad.wav for every pad. The name is replaced in the imported source before
        // the pad gets it, which lets a test give a pad a blank sample name.
        imported.sampleSource.asset.displayName = displayName;
        ASSERT_TRUE(session.assignAudioSampleToPad(pad, imported.sampleSource));
    }

    // Must be declared before the environment that is built from it: members are constructed in
    // this order and destroyed in reverse, so the folder outlives its user.
    nolk::test::TemporaryFolder environmentRoot;
    nolk::test::IsolatedEnvironment environment { environmentRoot };
};

// The same clip is rendered twice, first covering its whole asset and then cut down to half a
// second of it.
TEST_F(TimelineClipPadRenderTest, AWholeClipIsItsAssetAndATrimmedOneAddsClip)
{
    const auto whole = importSine("TONE", 1.0);
    const auto before = arrangementText();

    const auto result = session.renderTimelineAudioClipToTemporaryFile(sequencer, whole);

    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_EQ(result.displayName, "TONE");
    EXPECT_TRUE(result.message.isEmpty());
    EXPECT_EQ(result.file.getParentDirectory(), audio::PrivateTemporaryFolder::forCurrentUser().folder());
    const auto rendered = CheckedWav::read(result.file);
    const auto asset = CheckedWav::read(assetFileOfClip(whole));
    ASSERT_TRUE(rendered.isStereoFloat(44100.0, 44100));
    // Every 11th frame of the right channel has to equal the asset exactly, as a whole clip is
    // rendered without any change to its samples.
    for (int frame = 0; frame < 44100; frame += 11)
        ASSERT_EQ(rendered.audio.getSample(1, frame), asset.audio.getSample(1, frame)) << frame;

    // The clip now covers 22050 source frames from frame 1000 on. Its 96 ticks are half a second
    // at 192 ticks a second, which is the same length.
    ASSERT_TRUE(arrangement().replaceAudioClipSource(whole, clip(whole).audioAssetId, 0, 96, 1000, 22050));
    const auto trimmed = session.renderTimelineAudioClipToTemporaryFile(sequencer, whole);
    ASSERT_TRUE(trimmed.ok) << trimmed.message;
    EXPECT_EQ(trimmed.displayName, "TONE CLIP");
    EXPECT_TRUE(CheckedWav::read(trimmed.file).isStereoFloat(44100.0, 22050));
    // Shows that the trim really changed the arrangement, so the second render was not of the same
    // clip state as the first.
    EXPECT_NE(arrangementText(), before);
}

TEST_F(TimelineClipPadRenderTest, AReversedClipIsItsSourceRangeBackwardsWithoutGainOrFades)
{
    const auto id = importSine("TONE", 1.0);
    ASSERT_TRUE(arrangement().replaceAudioClipSource(id, clip(id).audioAssetId, 0, 96, 1000, 22050));
    ASSERT_TRUE(arrangement().setAudioClipReverse(id, true));
    // A gain of -12 dB would scale the samples to about a quarter, and the fades would bend both
    // ends. Either one, if applied, would break the exact comparison below.
    ASSERT_TRUE(arrangement().setAudioClipGainDb(id, -12.0f));
    ASSERT_TRUE(arrangement().setAudioClipFades(id, 24, 24));

    const auto result = session.renderTimelineAudioClipToTemporaryFile(sequencer, id);

    ASSERT_TRUE(result.ok) << result.message;
    const auto rendered = CheckedWav::read(result.file);
    const auto asset = CheckedWav::read(assetFileOfClip(id));
    ASSERT_EQ(rendered.numFrames, 22050);
    // Frame 0 must be asset frame 1000 + 22050 - 1 = 23049, the last of the range, and frame 22049
    // must be asset frame 1000, the first.
    for (int frame = 0; frame < 22050; ++frame)
        ASSERT_EQ(rendered.audio.getSample(0, frame), asset.audio.getSample(0, 1000 + 22050 - 1 - frame)) << frame;
}

TEST_F(TimelineClipPadRenderTest, AClipThatCannotBeRenderedSaysWhyAndLeavesNothing)
{
    const auto id = importSine("TONE", 1.0);
    const auto broken = importSine("BROKEN", 1.0);
    // The asset now claims 100 samples while the clip still refers to a full second of it, so its
    // source range no longer fits.
    arrangement().findAudioAssetMetadataMutable(clip(broken).audioAssetId)->sourceLengthSamples = 100;
    const auto missing = importSine("MISSING", 1.0);
    // Only the file goes. The clip and its asset entry stay, so the render gets as far as looking
    // for the source.
    ASSERT_TRUE(assetFileOfClip(missing).deleteFile());

    // Each failure has its own message. Clip id 0 and an id that no clip has are answered alike.
    const struct
    {
        std::uint64_t clipId;
        const char* message;
    } cases[] = {
        { 0, "Selected audio clip is not available." },
        { id + 1000, "Selected audio clip is not available." },
        { broken, "Selected audio clip has invalid source data." },
        { missing, "Selected audio clip source file is not available." },
    };
    for (const auto& c : cases)
    {
        const auto result = session.renderTimelineAudioClipToTemporaryFile(sequencer, c.clipId);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.message, c.message) << c.clipId;
        EXPECT_TRUE(result.displayName.isEmpty());
    }
    EXPECT_TRUE(privateTemporaryFiles().isEmpty());
}

TEST_F(TimelineClipPadRenderTest, APadRendersThroughItsLevelAndPanAsASampleRender)
{
    const auto pad = test::padId(1, 1);
    assignSine(pad, "Kick");
    // Compared at the end, after three renders and two changes to the pad's mix in the session:
    // none of them may alter the live engine's sequencer state.
    const auto liveState = engine->saveSequencerStateJson();

    const auto result = session.renderPadToTemporaryFileForSongTimeline(liveEngineView, pad);

    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_EQ(result.displayName, "Kick RENDER");
    EXPECT_EQ(result.file.getParentDirectory(), audio::PrivateTemporaryFolder::forCurrentUser().folder());
    const auto rendered = CheckedWav::read(result.file);
    // The file's own length is passed as the expected one, so this checks channels, format and
    // rate but sets no length.
    EXPECT_TRUE(rendered.isStereoFloat(44100.0, rendered.numFrames));
    EXPECT_GT(rendered.peak, 0.1f);

    // -6 dB and hard left: half as loud, and nothing on the right.
    auto mix = session.findPadTrack(pad)->mixState();
    // -6 dB is a factor of 10^(-6/20), about 0.501.
    mix.levelDecibels = -6.0;
    mix.pan = -1.0;
    ASSERT_TRUE(session.setPadMixState(pad, mix));
    const auto quieter = CheckedWav::read(session.renderPadToTemporaryFileForSongTimeline(liveEngineView, pad).file);
    // Left is compared with left. Panning hard left keeps that channel at its centred loudness
    // within the tolerance, so the level alone explains the factor.
    EXPECT_NEAR(quieter.audio.getMagnitude(0, 0, static_cast<int>(quieter.numFrames)),
                rendered.audio.getMagnitude(0, 0, static_cast<int>(rendered.numFrames)) * 0.501f, 0.05f);
    EXPECT_EQ(quieter.audio.getMagnitude(1, 0, static_cast<int>(quieter.numFrames)), 0.0f);

    // At -96 dB the factor would be about 0.000016, yet the file must be exactly zero. A silent
    // pad still renders with success.
    mix.levelDecibels = -96.0;
    ASSERT_TRUE(session.setPadMixState(pad, mix));
    const auto silent = session.renderPadToTemporaryFileForSongTimeline(liveEngineView, pad);
    ASSERT_TRUE(silent.ok) << silent.message;
    EXPECT_EQ(CheckedWav::read(silent.file).peak, 0.0f);

    EXPECT_EQ(engine->saveSequencerStateJson(), liveState);
}

TEST_F(TimelineClipPadRenderTest, PadRenderNames)
{
    // The sample name comes first, then the pad name, then "PAD", with outer spaces dropped and
    // blanks counted as empty. " RENDER" is added unless the name already ends in that word, in
    // any case: "Loop render" stays as it is, while "Prerender" is a different word and gets it.
    const struct
    {
        const char* sampleName;
        const char* padName;
        const char* rendered;
    } cases[] = {
        { "Kick", "Pad", "Kick RENDER" },       { "  Kick  ", "", "Kick RENDER" },
        { "", " Snare ", "Snare RENDER" },      { "", "", "PAD RENDER" },
        { " ", "  ", "PAD RENDER" },            { "Loop render", "", "Loop render" },
        { "LOOP Render", "", "LOOP Render" },   { "Prerender", "", "Prerender RENDER" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(timelinePadRenderName(c.sampleName, c.padName), c.rendered) << c.sampleName << "/" << c.padName;

    // End to end: no sample name and a blank pad name (as a loaded project may hold).
    const auto pad = test::padId(2, 3);
    assignSine(pad, "");
    // Written straight to the track, not through a session call, so that the blank name stays in
    // place for the render.
    session.findMutablePadTrack(pad)->setCustomName("   ");
    const auto result = session.renderPadToTemporaryFileForSongTimeline(liveEngineView, pad);
    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_EQ(result.displayName, "PAD RENDER");
}

TEST_F(TimelineClipPadRenderTest, APadThatCannotBeRenderedSaysWhyAndLeavesNothing)
{
    // No sample has been assigned yet, so the render is refused before there is anything to
    // prepare.
    const auto empty = session.renderPadToTemporaryFileForSongTimeline(liveEngineView, test::padId(1, 1));
    EXPECT_FALSE(empty.ok);
    EXPECT_EQ(empty.message, "Selected pad has no renderable sample.");
    EXPECT_EQ(session.renderPadToTemporaryFileForSongTimeline(liveEngineView, test::padId(9, 1)).message,
              "Selected pad has no renderable sample.");

    assignSine(test::padId(1, 2), "Gone");
    const auto* sample = session.findPadTrack(test::padId(1, 2))->audioSampleSource();
    // The pad keeps its sample source and loses only the file behind it. It therefore passes the
    // first check and fails while the sample is prepared.
    ASSERT_TRUE(test::assetStoreOf(session).resolveAsset(sample->asset).deleteFile());
    EXPECT_EQ(session.renderPadToTemporaryFileForSongTimeline(liveEngineView, test::padId(1, 2)).message,
              "Selected pad sample could not be prepared.");

    // A host that cannot give the render instances of its own.
    assignSine(test::padId(1, 3), "Hosted");
    audio::test::FakeExternalPluginHost host;
    host.setOfflineHostsAvailable(false);
    // The pad has a good sample and no insert was added. The host alone, unable to make offline
    // instances, stops the render.
    engine->setExternalPluginInsertProcessor(&host);
    EXPECT_EQ(session.renderPadToTemporaryFileForSongTimeline(liveEngineView, test::padId(1, 3)).message,
              "Could not render the selected pad.");
    // The engine outlives this local host, so it must not keep the pointer.
    engine->setExternalPluginInsertProcessor(nullptr);

    EXPECT_TRUE(privateTemporaryFiles().isEmpty());
}

} // namespace
} // namespace nolk::runtime
