/*
 * Checks AudioSampleCropRenderer's crop, mono, normalize, remove, stretch and bend renders by
 * writing a float WAV, rendering a copy and decoding the result. Most sources are ramps whose
 * value follows from channel and frame, so a copied sample can be compared exactly with the source
 * position it should come from. Successful renders mostly pass through expectWritten, which
 * checks, decodes and deletes the file; failures mostly go to expectFailure, which also demands
 * that no temporary file remains. The fixture points TMPDIR at its own folder for the length of a
 * test and puts the old value back afterwards, because the environment is shared by the whole
 * process.
 */
#include "audio/files/PrivateTemporaryFolder.h"
#include "audio/samples/AudioFormatRegistry.h"
#include "audio/samples/edit/AudioSampleCropRenderer.h"

#include "tests/support/GeneratedAudioFiles.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace nolk::audio
{
namespace
{

using test::GeneratedAudio;
using test::GeneratedAudioFiles;

// A distinct value for every frame and channel, exact in 32-bit float.
float rampValue(int channel, std::int64_t frame)
{
    // All terms are multiples of 1/262144, so nothing is rounded and tests may compare with
    // ASSERT_EQ. Channel 0 at frame 10000 is 0.038147 - 0.25 = -0.211853, and channel 1 lies
    // 0.0625 higher at the same frame.
    return static_cast<float>(frame) / 262144.0f - 0.25f + 0.0625f * static_cast<float>(channel);
}

// Samples and format of a decoded file, held in memory so that the file can be deleted while the
// samples are still being compared.
struct DecodedAudio
{
    double sampleRate { 0.0 };
    int numChannels { 0 };
    bool floatingPoint { false };
    unsigned int bitsPerSample { 0 };
    std::vector<std::vector<float>> channels;

    // The first channel speaks for the others, which decode fills from the same buffer. No
    // channels means length 0.
    std::int64_t length() const { return channels.empty() ? 0 : static_cast<std::int64_t>(channels[0].size()); }
    float at(int channel, std::int64_t frame) const
    {
        // No bounds check: callers must keep to the decoded channels and length.
        return channels[static_cast<std::size_t>(channel)][static_cast<std::size_t>(frame)];
    }
};

DecodedAudio decode(const juce::File& file)
{
    DecodedAudio decoded;
    auto reader = sharedAudioFormatRegistry().createReaderFor(file);
    // An unreadable file gives the default values, so the caller's checks on channels and length
    // fail instead of a null reader being used.
    if (reader == nullptr)
        return decoded;

    decoded.sampleRate = reader->sampleRate;
    decoded.numChannels = static_cast<int>(reader->numChannels);
    decoded.floatingPoint = reader->usesFloatingPointData;
    decoded.bitsPerSample = reader->bitsPerSample;
    juce::AudioBuffer<float> buffer(decoded.numChannels, static_cast<int>(reader->lengthInSamples));
    reader->read(&buffer, 0, buffer.getNumSamples(), 0, true, true);
    // The two flags of the call above name only a left and a right channel. With more than two,
    // the samples are read again through the overload that takes one pointer per channel; the
    // eight-channel stretch result comes this way.
    if (decoded.numChannels > 2)
        reader->read(buffer.getArrayOfWritePointers(), decoded.numChannels, 0, buffer.getNumSamples());
    for (int channel = 0; channel < decoded.numChannels; ++channel)
        decoded.channels.emplace_back(buffer.getReadPointer(channel), buffer.getReadPointer(channel) + buffer.getNumSamples());
    return decoded;
}

// Sources live in one folder; the renderers' temporary files go to another (their private
// folder inside TMPDIR), so a test can see that a failure leaves nothing behind.
class AudioSampleCropRendererTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Copied into a string because the pointer from getenv may stop being valid once setenv
        // changes the variable.
        if (const char* old = std::getenv("TMPDIR"))
            previousTmpDir = old;
        setTemporaryFolder(temporary.folder());
    }

    // GoogleTest calls this after a fatal assertion in the test body too, so a failing test does
    // not leave TMPDIR pointing at a deleted folder. A variable that was unset before is unset
    // again, not set to empty.
    void TearDown() override
    {
        if (previousTmpDir.has_value())
            ::setenv("TMPDIR", previousTmpDir->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }

    static void setTemporaryFolder(const juce::File& folder)
    {
        ::setenv("TMPDIR", folder.getFullPathName().toRawUTF8(), 1);
    }

    // The file name carries frames and channels but not the rate, so two sources differing only in
    // rate would overwrite each other within a test.
    juce::File rampSource(std::int64_t frames, int numChannels = 2, double rate = 44100.0)
    {
        const auto file = sources.file("ramp-" + juce::String(frames) + "-" + juce::String(numChannels) + ".wav");
        GeneratedAudio audio;
        audio.sampleRate = rate;
        audio.numChannels = numChannels;
        audio.numFrames = frames;
        audio.bitsPerSample = 32;
        audio.sample = rampValue;
        // EXPECT, not ASSERT: the fatal form returns without a value and does not compile in a
        // function that returns a file.
        EXPECT_TRUE(GeneratedAudioFiles::writeWav(file, audio));
        return file;
    }

    // Leaves the sample rate at GeneratedAudio's default, while expectWritten demands 44100 Hz of
    // what is rendered from it.
    juce::File generatedSource(const juce::String& name, std::int64_t frames, int numChannels,
                               test::SampleGenerator generator)
    {
        const auto file = sources.file(name + ".wav");
        GeneratedAudio audio;
        audio.numChannels = numChannels;
        audio.numFrames = frames;
        audio.bitsPerSample = 32;
        audio.sample = std::move(generator);
        EXPECT_TRUE(GeneratedAudioFiles::writeWav(file, audio));
        return file;
    }

    juce::File missingSource() const { return sources.file("missing.wav"); }

    // Renders go to this user's private folder inside TMPDIR.
    juce::File privateFolder() const { return PrivateTemporaryFolder::forCurrentUser().folder(); }

    // Looks both directly in TMPDIR and through the whole private folder. A successful render must
    // have been deleted before this is called, or it is reported as left over.
    void expectNoTemporaryFiles() const
    {
        EXPECT_TRUE(temporary.files().isEmpty()) << "a temporary file was left";
        EXPECT_TRUE(privateFolder().findChildFiles(juce::File::findFiles, true).isEmpty())
            << "a temporary file was left";
    }

    // Checks the file is a 32-bit float WAV in the temporary folder that matches its metadata,
    // and decodes it.
    DecodedAudio expectWritten(const AudioSampleCropRenderResult& result, int numChannels, std::int64_t frames)
    {
        EXPECT_TRUE(result.succeeded) << result.errorMessage;
        EXPECT_TRUE(result.errorMessage.isEmpty());
        EXPECT_EQ(result.file.getParentDirectory(), privateFolder());
        EXPECT_EQ(result.file.getFileExtension(), ".wav");
        // The metadata is compared first and the decoded file below, both against the same
        // expected values, so a result that describes its file wrongly fails.
        EXPECT_EQ(result.metadata.sampleRate, 44100.0);
        EXPECT_EQ(result.metadata.numChannels, numChannels);
        EXPECT_EQ(result.metadata.lengthInSamples, frames);
        EXPECT_DOUBLE_EQ(result.metadata.durationSeconds, static_cast<double>(frames) / 44100.0);

        auto decoded = decode(result.file);
        EXPECT_TRUE(decoded.floatingPoint);
        EXPECT_EQ(decoded.bitsPerSample, 32u);
        EXPECT_EQ(decoded.numChannels, numChannels);
        EXPECT_EQ(decoded.length(), frames);
        // The samples are already in decoded, and removing the file lets a later
        // expectNoTemporaryFiles hold.
        result.file.deleteFile();
        return decoded;
    }

    // A failed result must carry nothing but its message: file and metadata stay at their
    // defaults, so no caller can pick up a half-written render.
    void expectFailure(const AudioSampleCropRenderResult& result, const char* message)
    {
        EXPECT_FALSE(result.succeeded);
        EXPECT_EQ(result.errorMessage, juce::String(message));
        EXPECT_EQ(result.file, juce::File());
        EXPECT_EQ(result.metadata, domain::AudioSampleMetadata {});
        expectNoTemporaryFiles();
    }

    test::TemporaryFolder sources;
    test::TemporaryFolder temporary;
    // Empty when TMPDIR was not set before the test.
    std::optional<std::string> previousTmpDir;
    // Constructed before SetUp changes TMPDIR, so these tests rely on the temporary folder being
    // looked up at render time.
    AudioSampleCropRenderer renderer;
};

// --- Crop ----------------------------------------------------------------------------------

struct CropCase
{
    const char* name;
    std::int64_t start;
    // Exclusive: 100 to 300 gives 200 frames.
    std::int64_t end;
    bool reverse;
    std::int64_t firstFrame; // of the source, in file order
    // Expected length of the result, at least 1 because a crop with no length still gives one
    // frame.
    std::int64_t frames;
};

class CropRendererTest : public AudioSampleCropRendererTest, public testing::WithParamInterface<CropCase>
{
};

TEST_P(CropRendererTest, WritesTheClampedRegion)
{
    const auto& c = GetParam();
    const auto source = rampSource(100000);

    const auto decoded = expectWritten(renderer.renderCroppedCopy(source, c.start, c.end, c.reverse), 2, c.frames);
    for (std::int64_t i = 0; i < c.frames; ++i)
    {
        // Reversed output starts at the region's last frame: for 10000 to 80000, output frame 0 is
        // source frame 79999 and output frame 69999 is source frame 10000.
        const auto sourceFrame = c.reverse ? c.firstFrame + c.frames - 1 - i : c.firstFrame + i;
        for (int channel = 0; channel < 2; ++channel)
            ASSERT_EQ(decoded.at(channel, i), rampValue(channel, sourceFrame)) << c.name << " frame " << i;
    }
}

// The source has 100000 frames. A start of 150000 is therefore pulled back to 99999, and -50 to
// 200000 becomes the whole file. The case names contain spaces, which GoogleTest does not accept
// in test names, so the tests are numbered and c.name appears only in failure messages.
INSTANTIATE_TEST_SUITE_P(
    Cases, CropRendererTest,
    testing::Values(CropCase { "region", 100, 300, false, 100, 200 },
                    CropCase { "end equal to start gives one frame", 500, 500, false, 500, 1 },
                    CropCase { "inverted range gives the frame at start", 600, 200, false, 600, 1 },
                    CropCase { "start past the end gives the last frame", 150000, 160000, false, 99999, 1 },
                    CropCase { "negative start and end past the file", -50, 200000, false, 0, 100000 },
                    // Read from the end in blocks of 32768, 32768 and 4464 frames.
                    CropCase { "reversed 70000 frames", 10000, 80000, true, 10000, 70000 },
                    CropCase { "reversed single frame", 7, 7, true, 7, 1 }),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// --- Mono ----------------------------------------------------------------------------------

TEST_F(AudioSampleCropRendererTest, MonoCopyTakesOneChannelOfTheRegion)
{
    // Three channels, so that channel 2 can be chosen and the two renders take different ones; a
    // mix-up would shift the values by 0.0625.
    const auto source = rampSource(50000, 3);
    const auto forwards = expectWritten(renderer.renderMonoChannelCopy(source, 1, 1000, 41000, false), 1, 40000);
    const auto backwards = expectWritten(renderer.renderMonoChannelCopy(source, 2, 1000, 41000, true), 1, 40000);
    for (std::int64_t i = 0; i < 40000; ++i)
    {
        ASSERT_EQ(forwards.at(0, i), rampValue(1, 1000 + i)) << i;
        // The region 1000 to 41000 ends at frame 40999, which comes first when reversed.
        ASSERT_EQ(backwards.at(0, i), rampValue(2, 40999 - i)) << i;
    }
    expectNoTemporaryFiles();
}

struct MonoFailureCase
{
    const char* name;
    int sourceChannels; // 0: no file
    // Counted from 0, so a stereo file has channels 0 and 1.
    int channel;
    const char* message;
};

class MonoFailureTest : public AudioSampleCropRendererTest, public testing::WithParamInterface<MonoFailureCase>
{
};

TEST_P(MonoFailureTest, FailsWithItsMessage)
{
    const auto& c = GetParam();
    // A file that cannot be opened is expected to fail with the same message as a mono one, not
    // with the read error the other operations give.
    const auto source = c.sourceChannels > 0 ? rampSource(1000, c.sourceChannels) : missingSource();
    expectFailure(renderer.renderMonoChannelCopy(source, c.channel, 0, 1000, false), c.message);
}

// The channel count is judged before the channel: channel 0 exists in a mono file, yet the render
// is refused. Channel 2 is the first index past a stereo file.
INSTANTIATE_TEST_SUITE_P(
    Cases, MonoFailureTest,
    testing::Values(MonoFailureCase { "missing file", 0, 0, "Source sample is not stereo." },
                    MonoFailureCase { "mono file", 1, 0, "Source sample is not stereo." },
                    MonoFailureCase { "channel 2 of stereo", 2, 2, "Selected source channel is not available." },
                    MonoFailureCase { "negative channel", 2, -1, "Selected source channel is not available." }),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// --- Normalize -----------------------------------------------------------------------------

TEST_F(AudioSampleCropRendererTest, NormalizeScalesOnlyTheRegionOfTheWholeFile)
{
    // Frame 0 of channel 0 is -0.25, louder than anything in the region. A peak taken over the
    // whole file would give a gain of 3.996 instead of 0.999 / 0.211853, about 4.716.
    const auto source = rampSource(40000);
    // The region's peak is the most negative value: channel 0 at frame 10000.
    const auto result = renderer.renderNormalizedCopy(source, 10000, 30000, 0.999f);
    ASSERT_TRUE(result.succeeded) << result.errorMessage;
    EXPECT_TRUE(result.changed);
    EXPECT_EQ(result.peak, std::abs(rampValue(0, 10000)));
    EXPECT_FLOAT_EQ(result.gain, 0.999f / result.peak);
    EXPECT_EQ(result.metadata.lengthInSamples, 40000);
    EXPECT_EQ(result.metadata.numChannels, 2);

    const auto decoded = decode(result.file);
    ASSERT_EQ(decoded.length(), 40000);
    for (std::int64_t frame = 0; frame < 40000; ++frame)
        for (int channel = 0; channel < 2; ++channel)
        {
            const auto original = rampValue(channel, frame);
            // Outside the region the samples must be identical; inside, the multiplication may
            // round, so a few units in the last place are allowed. Frames 9999 and 30000 stay as
            // they were, 10000 and 29999 are scaled.
            if (frame < 10000 || frame >= 30000)
                ASSERT_EQ(decoded.at(channel, frame), original) << "outside the region at " << frame;
            else
                ASSERT_FLOAT_EQ(decoded.at(channel, frame), original * result.gain) << frame;
        }
    // This test does not use expectWritten, so it has to delete the render itself before looking
    // for leftovers.
    result.file.deleteFile();
    expectNoTemporaryFiles();
}

// Success with changed false and no file is a valid outcome, so a caller must look at changed
// before it uses the file.
TEST_F(AudioSampleCropRendererTest, NormalizeWithoutChangeWritesNoFile)
{
    const auto silent = generatedSource("silent", 5000, 2, GeneratedAudioFiles::silence());
    const auto silence = renderer.renderNormalizedCopy(silent, 0, 5000, 0.999f);
    EXPECT_TRUE(silence.succeeded);
    EXPECT_FALSE(silence.changed);
    EXPECT_EQ(silence.peak, 0.0f);
    // With a peak of 0 the target cannot be divided by it, so the gain is reported as 1.
    EXPECT_EQ(silence.gain, 1.0f);
    EXPECT_EQ(silence.file, juce::File());

    const auto atTarget = generatedSource("at-target", 5000, 1, GeneratedAudioFiles::constant(0.5f));
    // The gain would be 0.500004 / 0.5 = 1.000008. That is close enough to 1 to write nothing, but
    // the computed gain is still reported.
    const auto already = renderer.renderNormalizedCopy(atTarget, 100, 200, 0.500004f);
    EXPECT_TRUE(already.succeeded);
    EXPECT_FALSE(already.changed);
    EXPECT_EQ(already.peak, 0.5f);
    EXPECT_FLOAT_EQ(already.gain, 0.500004f / 0.5f);
    EXPECT_EQ(already.file, juce::File());
    expectNoTemporaryFiles();
}

struct NormalizeFailureCase
{
    const char* name;
    bool sourceExists;
    std::int64_t start;
    std::int64_t end;
    float target;
    const char* message;
};

class NormalizeFailureTest : public AudioSampleCropRendererTest,
                             public testing::WithParamInterface<NormalizeFailureCase>
{
};

// The normalize result has fields of its own, so it is checked here field by field instead of
// through expectFailure, and changed must be false as well.
TEST_P(NormalizeFailureTest, FailsWithItsMessage)
{
    const auto& c = GetParam();
    const auto result =
        renderer.renderNormalizedCopy(c.sourceExists ? rampSource(1000) : missingSource(), c.start, c.end, c.target);
    EXPECT_FALSE(result.succeeded);
    EXPECT_FALSE(result.changed);
    EXPECT_EQ(result.errorMessage, juce::String(c.message));
    EXPECT_EQ(result.file, juce::File());
    expectNoTemporaryFiles();
}

// Normalize does not widen a region to one frame as crop does: 500 to 500, or 2000 to 3000 in a
// file of 1000 frames, is an error.
INSTANTIATE_TEST_SUITE_P(
    Cases, NormalizeFailureTest,
    testing::Values(NormalizeFailureCase { "missing", false, 0, 10, 1.0f, "Source sample could not be read." },
                    NormalizeFailureCase { "empty", true, 500, 500, 1.0f, "Normalize region is empty." },
                    NormalizeFailureCase { "past the end", true, 2000, 3000, 1.0f, "Normalize region is empty." },
                    NormalizeFailureCase { "zero target", true, 0, 10, 0.0f, "Normalize target is invalid." },
                    NormalizeFailureCase { "NaN target", true, 0, 10, std::nanf(""), "Normalize target is invalid." },
                    NormalizeFailureCase { "infinite target", true, 0, 10, INFINITY, "Normalize target is invalid." }),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// --- Remove --------------------------------------------------------------------------------

struct RemoveCase
{
    const char* name;
    std::int64_t start;
    // Exclusive, and it may lie past the file or before start.
    std::int64_t end;
    const char* message; // null: succeeds
};

class RemoveRendererTest : public AudioSampleCropRendererTest, public testing::WithParamInterface<RemoveCase>
{
};

TEST_P(RemoveRendererTest, JoinsHeadAndTailOrFails)
{
    const auto& c = GetParam();
    const auto source = rampSource(10000);
    const auto result = renderer.renderRemovedCopy(source, c.start, c.end);
    // Failing rows stop here, so the arithmetic below deals only with regions that leave something
    // over.
    if (c.message != nullptr)
    {
        expectFailure(result, c.message);
        return;
    }

    // Works out the removed range independently of the renderer: -5 to 2500 becomes 0 to 2500 and
    // leaves 7500 frames, 9000 to 20000 becomes 9000 to 10000 and leaves 9000.
    const auto start = std::clamp<std::int64_t>(c.start, 0, 10000);
    const auto end = std::clamp<std::int64_t>(c.end, start, 10000);
    const auto decoded = expectWritten(result, 2, 10000 - (end - start));
    // Frames from start onwards come from behind the gap: with 3000 to 7000 removed, output frame
    // 3000 is source frame 7000.
    for (std::int64_t i = 0; i < decoded.length(); ++i)
        ASSERT_EQ(decoded.at(1, i), rampValue(1, i < start ? i : i + (end - start))) << c.name << " " << i;
}

// The two messages tell apart a region that removes nothing and one that removes everything. The
// range -100 to 20000 counts as the whole file once clamped.
INSTANTIATE_TEST_SUITE_P(Cases, RemoveRendererTest,
                         testing::Values(RemoveCase { "middle", 3000, 7000, nullptr },
                                         RemoveCase { "from the start only the tail", -5, 2500, nullptr },
                                         RemoveCase { "to the end only the head", 9000, 20000, nullptr },
                                         RemoveCase { "whole file", 0, 10000, "Remove result is empty." },
                                         RemoveCase { "beyond both ends", -100, 20000, "Remove result is empty." },
                                         RemoveCase { "empty", 4000, 4000, "Remove region is empty." },
                                         RemoveCase { "inverted", 5000, 4000, "Remove region is empty." }),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

// --- Stretch -------------------------------------------------------------------------------

TEST_F(AudioSampleCropRendererTest, StretchToTheRegionsOwnLengthIsAPlainCrop)
{
    const auto source = rampSource(20000);
    // The region 1000 to 9000 is already 8000 frames long, so the samples must come through bit
    // for bit.
    const auto decoded = expectWritten(renderer.renderTimeStretchedCopy(source, 1000, 9000, 8000), 2, 8000);
    for (std::int64_t i = 0; i < 8000; ++i)
        ASSERT_EQ(decoded.at(0, i), rampValue(0, 1000 + i));
}

TEST_F(AudioSampleCropRendererTest, StretchWritesTheTargetLengthWithAtMostEightChannels)
{
    // Lengthened to one and a half times; only format and length are checked, since stretched
    // samples have no simple expected value.
    const auto stereo = generatedSource("sine", 30000, 2, GeneratedAudioFiles::sine(441.0, 44100.0, 0.5f));
    expectWritten(renderer.renderTimeStretchedCopy(stereo, 0, 30000, 45000), 2, 45000);

    const auto tenChannels = generatedSource("ten", 20000, 10, GeneratedAudioFiles::sine(441.0, 44100.0, 0.5f));
    // Ten channels go in and eight come out, with the length cut from 20000 to 15000 frames.
    expectWritten(renderer.renderTimeStretchedCopy(tenChannels, 0, 20000, 15000), 8, 15000);
    expectNoTemporaryFiles();
}

struct StretchFailureCase
{
    const char* name;
    bool sourceExists;
    std::int64_t start;
    std::int64_t end;
    // Length wanted in frames; 0 and below are tried as well.
    std::int64_t target;
    const char* message;
};

class StretchFailureTest : public AudioSampleCropRendererTest, public testing::WithParamInterface<StretchFailureCase>
{
};

TEST_P(StretchFailureTest, FailsWithItsMessage)
{
    const auto& c = GetParam();
    expectFailure(renderer.renderTimeStretchedCopy(c.sourceExists ? rampSource(20000) : missingSource(), c.start,
                                                   c.end, c.target),
                  c.message);
}

// Shared by the stretch and the bend failures, since a bend whose front has to be stretched can
// fail for the same reason.
constexpr const char* tooShortMessage = "Source sample is too short for high-quality stretch.";

// Both lengths matter: 20000 source frames are still refused when the target is tiny, and 3000
// frames are refused for a target of 3100.
INSTANTIATE_TEST_SUITE_P(
    Cases, StretchFailureTest,
    testing::Values(StretchFailureCase { "missing", false, 0, 100, 200, "Source sample could not be read." },
                    StretchFailureCase { "target 0 counts as 1", true, 0, 20000, 0, tooShortMessage },
                    StretchFailureCase { "negative target", true, 0, 20000, -30, tooShortMessage },
                    StretchFailureCase { "shorter than the seek length", true, 0, 3000, 3100, tooShortMessage }),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// --- Bend ----------------------------------------------------------------------------------

TEST_F(AudioSampleCropRendererTest, BendWithoutFrontWritesOnlyTheTail)
{
    const auto source = rampSource(20000);
    // The front, 1000 to 5000, is given length 0 and disappears; the tail from 5000 to 12000
    // leaves 7000 frames.
    const auto decoded = expectWritten(renderer.renderTimelineBendCopy(source, 1000, 5000, 12000, 0), 2, 7000);
    for (std::int64_t i = 0; i < 7000; ++i)
        ASSERT_EQ(decoded.at(0, i), rampValue(0, 5000 + i));
}

TEST_F(AudioSampleCropRendererTest, BendAtTheRegionEndWritesOnlyTheStretchedFront)
{
    const auto source = generatedSource("sine", 30000, 2, GeneratedAudioFiles::sine(441.0, 44100.0, 0.5f));
    // The bend point is the region's end, so there is no tail and the result is as long as the
    // stretched front.
    expectWritten(renderer.renderTimelineBendCopy(source, 0, 30000, 30000, 40000), 2, 40000);
    expectNoTemporaryFiles();
}

TEST_F(AudioSampleCropRendererTest, BendWithTheFrontsOwnLengthCopiesTheRegion)
{
    const auto source = rampSource(20000);
    // The front 2000 to 6000 keeps its 4000 frames and 3000 frames of tail follow, so the result
    // equals a plain crop of 2000 to 9000.
    const auto decoded = expectWritten(renderer.renderTimelineBendCopy(source, 2000, 6000, 9000, 4000), 2, 7000);
    for (std::int64_t i = 0; i < 7000; ++i)
        ASSERT_EQ(decoded.at(1, i), rampValue(1, 2000 + i));
}

TEST_F(AudioSampleCropRendererTest, BendStretchesTheFrontAndCopiesTheTail)
{
    const auto source = generatedSource("sine", 40000, 1, GeneratedAudioFiles::sine(441.0, 44100.0, 0.5f));
    // The front grows from 20000 to 30000 frames and the tail adds 20000, which makes 50000.
    const auto decoded = expectWritten(renderer.renderTimelineBendCopy(source, 0, 20000, 40000, 30000), 1, 50000);
    const auto sine = GeneratedAudioFiles::sine(441.0, 44100.0, 0.5f);
    // Only the tail is compared: it must start exactly at output frame 30000 with source frame
    // 20000, unaltered by the stretch before it.
    for (std::int64_t i = 0; i < 20000; ++i)
        ASSERT_EQ(decoded.at(0, 30000 + i), sine(0, 20000 + i));
    expectNoTemporaryFiles();
}

struct BendFailureCase
{
    const char* name;
    std::int64_t regionStart;
    // Splits the region: frames before it are the front, frames from it on are the tail.
    std::int64_t bendPoint;
    std::int64_t regionEnd;
    // Length the front gets in the result; 0 drops it.
    std::int64_t bendLength;
    const char* message;
};

class BendFailureTest : public AudioSampleCropRendererTest, public testing::WithParamInterface<BendFailureCase>
{
};

TEST_P(BendFailureTest, FailsWithItsMessage)
{
    const auto& c = GetParam();
    expectFailure(renderer.renderTimelineBendCopy(rampSource(20000), c.regionStart, c.bendPoint, c.regionEnd,
                                                  c.bendLength),
                  c.message);
}

// A bend point of 500 lies before the region's start at 1000, so no front exists. With the bend at
// the end and length 0, neither front nor tail is left.
INSTANTIATE_TEST_SUITE_P(
    Cases, BendFailureTest,
    testing::Values(BendFailureCase { "nothing before the bend", 1000, 500, 9000, 100, "Bend source region is empty." },
                    BendFailureCase { "nothing would remain", 1000, 9000, 9000, 0, "Bend result is empty." },
                    BendFailureCase { "front too short to stretch", 0, 2000, 9000, 2100, tooShortMessage }),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// --- The shared frame ------------------------------------------------------------------------

TEST_F(AudioSampleCropRendererTest, UnreadableSourceFailsEveryOperation)
{
    // A file that exists but holds no audio must fail in the same way as one that does not exist.
    const auto notAudio = sources.file("text.wav");
    ASSERT_TRUE(notAudio.replaceWithText("not a wave file"));
    for (const auto& file : { missingSource(), notAudio })
    {
        constexpr const char* message = "Source sample could not be read.";
        expectFailure(renderer.renderCroppedCopy(file, 0, 10, false), message);
        expectFailure(renderer.renderRemovedCopy(file, 0, 10), message);
        // Ten frames would also be too short to stretch, so this holds only if the source is
        // opened before lengths are judged.
        expectFailure(renderer.renderTimeStretchedCopy(file, 0, 10, 20), message);
        expectFailure(renderer.renderTimelineBendCopy(file, 0, 5, 10, 3), message);
        EXPECT_EQ(renderer.renderNormalizedCopy(file, 0, 10, 1.0f).errorMessage, juce::String(message));
    }
}

TEST_F(AudioSampleCropRendererTest, MissingTemporaryFolderNamesTheOperation)
{
    const auto source = rampSource(20000);
    // A path inside the test's folder that is never created, so the ranges below are valid and the
    // only thing that can fail is making the temporary file.
    setTemporaryFolder(temporary.file("does-not-exist"));

    expectFailure(renderer.renderCroppedCopy(source, 0, 100, false),
                  "Could not create a temporary file for the truncated sample.");
    expectFailure(renderer.renderMonoChannelCopy(source, 0, 0, 100, false),
                  "Could not create a temporary file for the mono channel.");
    expectFailure(renderer.renderRemovedCopy(source, 0, 100),
                  "Could not create a temporary file for the removed sample.");
    // Long enough to pass the length check; a short region would fail with the too-short message
    // and never reach the temporary file.
    expectFailure(renderer.renderTimeStretchedCopy(source, 0, 10000, 12000),
                  "Could not create a temporary file for the stretched sample.");
    // A bend length of 0 needs no stretch, so the short front of 100 frames does no harm.
    expectFailure(renderer.renderTimelineBendCopy(source, 0, 100, 200, 0),
                  "Could not create a temporary file for the bent sample.");
    // The region's peak is 0.25, so a target of 1 asks for a gain of 4. A region already at its
    // target would succeed without needing a file.
    EXPECT_EQ(renderer.renderNormalizedCopy(source, 0, 100, 1.0f).errorMessage,
              juce::String("Could not create a temporary file for the normalized sample."));
}

} // namespace
} // namespace nolk::audio
