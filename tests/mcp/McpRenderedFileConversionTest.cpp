// The conversion of a temporary song render into the file an agent asked for: rate, channels,
// sample format, MP3 encoding, the memory it holds and what is left behind on failure.
#include "audio/samples/AudioFormatRegistry.h"
#include "mcp/McpRenderedFileConversion.h"
#include "tests/support/GeneratedAudioFiles.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/WavFileCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <malloc.h>

namespace nolk::mcp::test
{
namespace
{
using nolk::test::CheckedWav;
using nolk::test::GeneratedAudio;
using nolk::test::GeneratedAudioFiles;

// Channel c of frame f is c + f / 100000: a ramp per channel, so interpolation and channel
// order both show.
float rampSample(int channel, std::int64_t frame)
{
    // One channel step is 0.1 and one frame step is 0.00001, so frame 100 of channel 1 is 0.101.
    // Swapped channels or a position wrong by one frame therefore change the value by far more
    // than the 1.0e-6 the rate test allows.
    return static_cast<float>(channel) * 0.1f + static_cast<float>(frame) / 100000.0f;
}

// GoogleTest builds a new fixture for each test, so the folder, the file counter and the stop
// callback never carry over from one test to the next.
class RenderedFileConversionTest : public ::testing::Test
{
protected:
    // Writes a ramp file into the temporary folder and returns it. The write is checked with
    // EXPECT because the ASSERT macros return without a value and can't be used in a function that
    // returns a file.
    juce::File source(double rate, int channels, std::int64_t frames)
    {
        GeneratedAudio audio;
        audio.sampleRate = rate;
        audio.numChannels = channels;
        audio.numFrames = frames;
        audio.bitsPerSample = 32;
        audio.sample = rampSample;
        // The counter goes up before it is used, giving source-1.wav, source-2.wav and so on, so a
        // test can hold several sources without overwriting one.
        const auto file = folder.file("source-" + juce::String(++sources) + ".wav");
        EXPECT_TRUE(GeneratedAudioFiles::writeWav(file, audio));
        return file;
    }

    // Folds the two results of writeRenderedFile into one string, "written" or the error text, so
    // that a table row can state success or an exact message in the same column. It also hands
    // over whatever `stop` holds at the time of the call.
    juce::String convert(const juce::File& from, const juce::File& to, const juce::String& fileType, double rate,
                         int bitDepth, int kbps = 320, const audio::Mp3EncoderFactory& encoder = audio::makeLameMp3Encoder)
    {
        juce::String error;
        const bool written = writeRenderedFile(from, to, fileType, rate, bitDepth, kbps, error, stop, encoder);
        // The return value and the message must agree: true with an empty error, false with a
        // text. This is checked on each conversion, whatever the calling test goes on to compare.
        EXPECT_EQ(written, error.isEmpty()) << error;
        return written ? juce::String("written") : error;
    }

    nolk::test::TemporaryFolder folder;
    int sources { 0 };
    // Empty unless a test assigns it, so most conversions here run with a stop callback that holds
    // no function.
    std::function<bool()> stop;
};

TEST_F(RenderedFileConversionTest, WavOutputHasTheRequestedRateLengthChannelsAndSampleFormat)
{
    // Expected lengths are frames * target / source, rounded to the nearest. 4801 frames from
    // 48000 to 44100 give 4410.92, so 4411, and a single frame gives 0.92, so 1 rather than an
    // empty file.
    const struct
    {
        const char* description;
        double sourceRate;
        int sourceChannels;
        std::int64_t frames;
        double targetRate;
        int bitDepth;
        int expectedChannels;
        std::int64_t expectedFrames;
    } cases[] = {
        { "48000 down to 44100", 48000.0, 2, 4801, 44100.0, 32, 2, std::llround(4801.0 * 44100.0 / 48000.0) },
        { "44100 up to 48000", 44100.0, 2, 4410, 48000.0, 24, 2, 4800 },
        { "equal rates", 44100.0, 2, 3000, 44100.0, 32, 2, 3000 },
        { "mono stays mono", 44100.0, 1, 2000, 48000.0, 16, 1, std::llround(2000.0 * 48000.0 / 44100.0) },
        { "four channels keep the first two", 48000.0, 4, 1000, 48000.0, 32, 2, 1000 },
        { "one frame", 48000.0, 2, 1, 44100.0, 24, 2, 1 },
        // Many blocks of output: the blocks join without a seam, up and down.
        { "192000 down to 44100 over many blocks", 192000.0, 2, 100001, 44100.0, 32, 2,
          std::llround(100001.0 * 44100.0 / 192000.0) },
        { "8000 up to 48000 over many blocks", 8000.0, 1, 9001, 48000.0, 32, 1, 54006 },
    };

    for (const auto& c : cases)
    {
        const auto target = folder.file(juce::String(c.description) + ".wav");
        ASSERT_EQ(convert(source(c.sourceRate, c.sourceChannels, c.frames), target, "wav", c.targetRate, c.bitDepth),
                  "written")
            << c.description;
        const auto wav = CheckedWav::read(target);
        ASSERT_TRUE(wav.readable) << c.description;
        EXPECT_EQ(wav.sampleRate, c.targetRate) << c.description;
        EXPECT_EQ(wav.numChannels, c.expectedChannels) << c.description;
        EXPECT_EQ(wav.numFrames, c.expectedFrames) << c.description;
        EXPECT_EQ(wav.bitsPerSample, c.bitDepth) << c.description;
        // Only 32 bits means float samples here; the 16 and 24 bit rows must come out as integer
        // formats. The sample check below is limited to the float rows, where no integer rounding
        // enters the comparison.
        EXPECT_EQ(wav.floatingPoint, c.bitDepth == 32) << c.description;

        // Every output frame lies on the line between its two source neighbours.
        if (c.bitDepth == 32)
            for (int channel = 0; channel < wav.numChannels; ++channel)
                for (int frame = 0; frame < wav.numFrames; ++frame)
                {
                    // The position of an output frame measured in source frames, held at the last
                    // source frame because upsampling runs past it. From 8000 to 48000 the last
                    // output frame, 54005, falls at 9000.83 and is held at 9000.
                    const double x = std::min(frame * c.sourceRate / c.targetRate, static_cast<double>(c.frames - 1));
                    // The source is a straight ramp, so its value at a fractional position is
                    // exactly what linear interpolation between the two neighbours gives. The
                    // expected value needs no second reading of the source file.
                    const auto expected = static_cast<float>(channel) * 0.1f + static_cast<float>(x / 100000.0);
                    ASSERT_NEAR(wav.audio.getSample(channel, frame), expected, 1.0e-6f)
                        << c.description << " channel " << channel << " frame " << frame;
                }
    }
}

// Uses exact equality where the test above allows a tolerance: with equal rates each sample must
// come through unchanged, not merely close.
TEST_F(RenderedFileConversionTest, EqualRatesCopyTheSamples)
{
    const auto from = source(48000.0, 2, 777);
    const auto target = folder.file("copy.wav");
    ASSERT_EQ(convert(from, target, "wav", 48000.0, 32), "written");
    const auto original = CheckedWav::read(from);
    const auto copy = CheckedWav::read(target);
    // Must stop the test on a mismatch, since the loop below runs to the copy's length and would
    // read past the end of the original if the copy were longer.
    ASSERT_EQ(copy.numFrames, original.numFrames);
    for (int channel = 0; channel < 2; ++channel)
        for (int frame = 0; frame < copy.numFrames; ++frame)
            ASSERT_EQ(copy.audio.getSample(channel, frame), original.audio.getSample(channel, frame)) << frame;
}

// MP3 is lossy, so this checks the rate, the channel count, the length and the file size instead
// of comparing samples. Mono and stereo both run.
TEST_F(RenderedFileConversionTest, Mp3OutputDecodesAtTheRequestedRateNearTheConvertedLength)
{
    for (const int channels : { 1, 2 })
    {
        GeneratedAudio tone;
        tone.sampleRate = 48000.0;
        tone.numChannels = channels;
        tone.numFrames = 48000;
        tone.bitsPerSample = 32;
        tone.sample = GeneratedAudioFiles::sine(440.0, 48000.0, 0.5f);
        const auto from = folder.file("tone" + juce::String(channels) + ".wav");
        ASSERT_TRUE(GeneratedAudioFiles::writeWav(from, tone));
        const auto target = folder.file("tone" + juce::String(channels) + ".mp3");

        ASSERT_EQ(convert(from, target, "mp3", 44100.0, 24, 192), "written");
        const auto reader = audio::sharedAudioFormatRegistry().createReaderFor(target);
        ASSERT_NE(reader, nullptr);
        EXPECT_EQ(reader->sampleRate, 44100.0);
        EXPECT_EQ(static_cast<int>(reader->numChannels), channels);
        // One second at 48000 Hz becomes 44100 frames. MP3 stores whole frames of samples, so the
        // decoded length may run over by up to 2304 but must not fall short, which would mean lost
        // audio.
        EXPECT_GE(reader->lengthInSamples, 44100);
        EXPECT_LE(reader->lengthInSamples, 44100 + 2304);
        // 192 kb/s for one second, give or take a frame.
        EXPECT_NEAR(static_cast<double>(target.getSize()), 192000.0 / 8.0, 1500.0);
    }
}

// Stands in for the encoder library.
class ScriptedEncoder final : public audio::Mp3EncoderSession
{
public:
    explicit ScriptedEncoder(int encodeAnswerToUse) : encodeAnswer(encodeAnswerToUse) {}
    // Returns the same answer for each call and never touches the output buffer. A negative answer
    // plays an error, zero plays a call that worked but had no bytes ready.
    int encode(const float*, const float*, int, unsigned char*, int) override { return encodeAnswer; }
    // Adds nothing at the end either, so with an encode answer of zero the whole conversion ends
    // without one encoded byte.
    int flush(unsigned char*, int) override { return 0; }

private:
    int encodeAnswer;
};

TEST_F(RenderedFileConversionTest, AnMp3EncoderThatFailsOrWritesNothingLeavesNoFile)
{
    const auto from = source(44100.0, 2, 20000);
    const struct
    {
        const char* description;
        // A factory may also return null, which is how the last row plays an encoder that refuses
        // its settings before any audio is passed to it.
        audio::Mp3EncoderFactory encoder;
    } cases[] = {
        { "an encode error", [](int, double, int) { return std::make_unique<ScriptedEncoder>(-1); } },
        { "success without bytes", [](int, double, int) { return std::make_unique<ScriptedEncoder>(0); } },
        { "settings refused", [](int, double, int) { return std::unique_ptr<audio::Mp3EncoderSession>(); } },
    };
    for (const auto& c : cases)
    {
        // The rows share one file name, so a file left behind by one row would also be in the way
        // of the next.
        const auto target = folder.file("failed.mp3");
        EXPECT_EQ(convert(from, target, "mp3", 44100.0, 24, 320, c.encoder), "Could not write the MP3 render file.")
            << c.description;
        EXPECT_FALSE(target.exists()) << c.description;
    }
}

TEST_F(RenderedFileConversionTest, UnreadableSourcesBadRatesAndMissingFoldersFailWithTheirMessage)
{
    const auto from = source(44100.0, 2, 100);
    // Two sources that exist but hold no audio, one of zero bytes and one of plain text. Both must
    // give the same message as a source that is missing altogether.
    ASSERT_TRUE(folder.file("empty.wav").create().wasOk());
    ASSERT_TRUE(folder.file("text.wav").replaceWithText("not audio"));
    // This folder is never created, so opening the output is what fails. The source and rate in
    // those rows are good, and the WAV and MP3 paths each have their own message.
    const auto missingFolder = folder.file("missing/out");

    const struct
    {
        const char* description;
        juce::File from;
        juce::File to;
        const char* fileType;
        double rate;
        const char* expected;
    } cases[] = {
        { "no source", folder.file("nothing.wav"), folder.file("a.wav"), "wav", 44100.0,
          "Rendered audio could not be decoded." },
        { "an empty source", folder.file("empty.wav"), folder.file("a.wav"), "wav", 44100.0,
          "Rendered audio could not be decoded." },
        { "a source that is no audio", folder.file("text.wav"), folder.file("a.wav"), "wav", 44100.0,
          "Rendered audio could not be decoded." },
        { "a rate of zero", from, folder.file("a.wav"), "wav", 0.0, "Render target sample rate is invalid." },
        { "a negative rate", from, folder.file("a.wav"), "mp3", -44100.0, "Render target sample rate is invalid." },
        { "a WAV in a missing folder", from, missingFolder.getChildFile("a.wav"), "wav", 44100.0,
          "Could not create the render file." },
        { "an MP3 in a missing folder", from, missingFolder.getChildFile("a.mp3"), "mp3", 44100.0,
          "Could not create the MP3 render file." },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(convert(c.from, c.to, c.fileType, c.rate, 24), c.expected) << c.description;
        EXPECT_FALSE(c.to.exists()) << c.description;
    }
}

// A stop asked between blocks ends the conversion at once, with its message, and the file it
// began goes.
TEST_F(RenderedFileConversionTest, AStopBetweenBlocksEndsTheConversionAndLeavesNoFile)
{
    const auto from = source(48000.0, 2, 48000 * 2); // 11 blocks of output at 44100 Hz
    for (const auto* fileType : { "wav", "mp3" })
    {
        int asked = 0;
        // True on the fourth question only. If the conversion ignored the answer or asked once
        // more, the count would reach 5 and the check below would show it. The lambda refers to
        // this round's counter, so it has to be assigned anew for each file type.
        stop = [&asked] { return ++asked == 4; };
        const auto target = folder.file(juce::String("stopped.") + fileType);
        EXPECT_EQ(convert(from, target, fileType, 44100.0, 24), "The render was stopped.") << fileType;
        EXPECT_EQ(asked, 4) << fileType << ": asked before each block, and no more after the stop";
        EXPECT_FALSE(target.exists()) << fileType;
    }

    int asked = 0;
    // The limit is never reached, so the callback only counts. A full run asks 11 times, once per
    // block, with no extra question after the last one.
    stop = [&asked] { return ++asked > 100; };
    EXPECT_EQ(convert(from, folder.file("whole.wav"), "wav", 44100.0, 24), "written");
    EXPECT_EQ(asked, 11);
}

// The conversion holds one block of audio at a time, however long the render: a minute of stereo
// at 48 kHz (22 MiB of float samples in and out) is encoded while the heap holds well under
// that. (Where a sanitizer replaces the allocator the figures read zero.)
class HeapWatchingEncoder final : public audio::Mp3EncoderSession
{
public:
    // Keeps a reference to the test's variable because the conversion owns the encoder, and the
    // figure has to outlive it.
    explicit HeapWatchingEncoder(std::size_t& largestToUse) : largest(largestToUse) {}
    int encode(const float*, const float*, int, unsigned char*, int) override
    {
        // Measured inside encode, while the conversion is in the middle of its work. A reading
        // taken after it returned would miss buffers that had already been freed.
        largest = std::max(largest, heapInUse());
        return 0;
    }
    int flush(unsigned char*, int) override { return 0; }

    static std::size_t heapInUse()
    {
        // Adds the bytes in use in the ordinary heap to those in separately mapped regions. glibc
        // serves large requests by mapping, so without the second figure a buffer for the whole
        // song could go unseen.
        const auto info = ::mallinfo2();
        return info.uordblks + info.hblkhd;
    }

private:
    std::size_t& largest;
};

TEST_F(RenderedFileConversionTest, TheMemoryHeldDoesNotGrowWithTheRender)
{
    // The source is written before the baseline is taken, so what it cost to make the long file is
    // not counted as memory of the conversion.
    const auto from = source(48000.0, 2, 48000 * 60);
    std::size_t largest = 0;
    const auto heapBefore = HeapWatchingEncoder::heapInUse();

    // The result is not checked: this encoder gives no bytes, which the failure test above expects
    // to end in an error. Only the peak recorded on the way matters.
    convert(from, folder.file("long.mp3"), "mp3", 44100.0, 24, 320,
            [&](int, double, int) { return std::make_unique<HeapWatchingEncoder>(largest); });

    // The figures are unsigned, so a peak below the baseline would wrap to a huge number without
    // this guard.
    const auto grown = largest > heapBefore ? largest - heapBefore : 0;
    EXPECT_LT(grown, std::size_t { 4 } << 20) << "the heap held " << (grown >> 20) << " MiB more while encoding";
}

} // namespace
} // namespace nolk::mcp::test
