/*
 * Checks which files the shared format registry opens, which it refuses and with what reason. Most
 * tests write a file into a temporary folder, ask the registry for a reader and look at the format
 * name, length or refusal. The WAV headers are also written by hand, so that single fields can
 * take values at and beyond the accepted bounds. All tests use the one process-wide registry
 * object, and two of them reach it from several threads at once.
 */
#include "audio/samples/AudioFormatRegistry.h"

#include "audio/samples/AudioContentProbe.h"
#include "audio/samples/AudioFileProbe.h"
#include "tests/support/GeneratedAudioFiles.h"
#include "tests/support/HostilePaths.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <ostream>
#include <thread>
#include <vector>

namespace nolk::audio
{
namespace
{

using test::GeneratedAudio;
using test::GeneratedAudioFiles;

// Rate, channel count and bit depth are left at the defaults of GeneratedAudio. The sine reads its
// rate from the same object, so it follows if that default changes.
GeneratedAudio shortStereoSine()
{
    GeneratedAudio audio;
    audio.numFrames = 2048;
    audio.sample = GeneratedAudioFiles::sine(440.0, audio.sampleRate, 0.5f);
    return audio;
}

TEST(AudioFormatRegistryTest, WildcardListsTheDecodableExtensionsInRegistrationOrder)
{
    // The comparison is exact, so adding, dropping or reordering a format changes this string. The
    // m4a and aac extensions are absent, in line with the rows below that expect no reader for
    // them.
    EXPECT_EQ(sharedAudioFormatRegistry().wildcardForRegisteredFormats(),
              "*.wav;*.bwf;*.aiff;*.aif;*.flac;*.ogg;*.mp3");
}

TEST(AudioFormatRegistryTest, SharedRegistryIsOneObjectWhicheverThreadAsksFirst)
{
    // Sized up front so that each thread writes its own element and needs no lock. Growing the
    // vector while threads run would move the elements under them.
    std::vector<const AudioFormatRegistry*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = &sharedAudioFormatRegistry(); });
    // Joining comes before the comparison, so every write to seen is finished and visible when it
    // is read.
    for (auto& thread : threads)
        thread.join();

    for (const auto* registry : seen)
        EXPECT_EQ(registry, &sharedAudioFormatRegistry());
}

// One file to write and the decoder that should answer for it. The name decides which format is
// asked and the writer decides the content, so a row can set the two against each other.
struct ReaderCase
{
    const char* label;
    const char* fileName;
    std::function<bool(const juce::File&, const GeneratedAudio&)> write;
    const char* expectedFormatName; // null: no reader
};

void PrintTo(const ReaderCase& testCase, std::ostream* stream)
{
    *stream << testCase.label;
}

class AudioFormatRegistryReaderTest : public testing::TestWithParam<ReaderCase>
{
protected:
    test::TemporaryFolder folder;
};

TEST_P(AudioFormatRegistryReaderTest, OnlyFormatsClaimingTheExtensionAreAsked)
{
    const auto& testCase = GetParam();
    const auto file = folder.file(testCase.fileName);
    ASSERT_TRUE(testCase.write(file, shortStereoSine()));

    // Several rows hold a perfectly valid WAV and still expect null here, because this call goes
    // by extension. The content probe, by contrast, accepts WAV data under a foreign name.
    const auto reader = sharedAudioFormatRegistry().createReaderFor(file);
    if (testCase.expectedFormatName == nullptr)
    {
        EXPECT_EQ(reader, nullptr);
        return;
    }
    // Stops the test before the null reader would be used below.
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->getFormatName(), testCase.expectedFormatName);
    // Exact for each format in this table. An MP3 row would not fit, since its encoder pads the
    // sound to whole frames of 1152 samples and 2048 is not a multiple of that.
    EXPECT_EQ(reader->lengthInSamples, 2048);
}

const ReaderCase readerCases[] = {
    { "wav", "tone.wav", GeneratedAudioFiles::writeWav, "WAV file" },
    { "upperCaseWav", "TONE.WAV", GeneratedAudioFiles::writeWav, "WAV file" },
    { "bwf", "tone.bwf", GeneratedAudioFiles::writeWav, "WAV file" },
    { "aiff", "tone.aiff", GeneratedAudioFiles::writeAiff, "AIFF file" },
    { "aif", "tone.aif", GeneratedAudioFiles::writeAiff, "AIFF file" },
    { "flac", "tone.flac", GeneratedAudioFiles::writeFlac, "FLAC file" },
    { "ogg", "tone.ogg", GeneratedAudioFiles::writeOggVorbis, "Ogg-Vorbis file" },
    // WAV content under another format's extension: only that format is asked, and refuses.
    { "wavNamedFlac", "tone.flac", GeneratedAudioFiles::writeWav, nullptr },
    { "wavNamedAiff", "tone.aiff", GeneratedAudioFiles::writeWav, nullptr },
    { "flacNamedWav", "tone.wav", GeneratedAudioFiles::writeFlac, nullptr },
    { "wavUnclaimedExtension", "tone.xyz", GeneratedAudioFiles::writeWav, nullptr },
    { "wavWithoutExtension", "tone", GeneratedAudioFiles::writeWav, nullptr },
    // Not decodable on this platform.
    { "m4a", "tone.m4a", GeneratedAudioFiles::writeWav, nullptr },
    { "aac", "tone.aac", GeneratedAudioFiles::writeWav, nullptr },
};

// Labels become part of the test names, so they must differ even where rows share a file name, as
// flac and wavNamedFlac do.
INSTANTIATE_TEST_SUITE_P(Formats, AudioFormatRegistryReaderTest, testing::ValuesIn(readerCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(AudioFormatRegistryTest, Mp3OpensThroughTheDecoder)
{
    test::TemporaryFolder folder;
    const auto file = folder.file("tone.mp3");
    ASSERT_TRUE(GeneratedAudioFiles::writeMp3(file, shortStereoSine()));

    const auto reader = sharedAudioFormatRegistry().createReaderFor(file);
    ASSERT_NE(reader, nullptr);
    // Only the name and rate are checked, as the padded length need not equal the 2048 frames
    // written.
    EXPECT_EQ(reader->getFormatName(), "MP3 file");
    EXPECT_EQ(reader->sampleRate, 44100.0);
}

// A hand-written WAV header: the readers trust the channel count and sample width it states.
void writeWavHeaderOnly(const juce::File& file, int channels, int bitsPerSample, int formatTag, int sampleRate = 48000)
{
    juce::MemoryOutputStream out;
    // Bytes per frame, with the sample width rounded up to whole bytes: 2 channels of 16 bits give
    // 4, 2 channels of 40 bits give 10, and 4-bit samples count as one byte each.
    const int blockAlign = channels * ((bitsPerSample + 7) / 8);
    // Four frames of data. With no channels the frame size is 0, and the lower limit of 1 still
    // leaves 4 bytes, so the file has a data chunk that is not empty.
    const int dataBytes = std::max(blockAlign, 1) * 4;
    out.write("RIFF", 4);
    // The RIFF size leaves out its own 8-byte header. It counts 4 bytes for WAVE, 24 for the
    // format chunk, 8 for the data chunk's header, which makes 36, and then the data.
    out.writeInt(36 + dataBytes);
    out.write("WAVEfmt ", 8);
    out.writeInt(16);
    out.writeShort((short) formatTag);
    out.writeShort((short) channels);
    out.writeInt(sampleRate);
    // The product is computed as an int, so rate times frame size must stay below 2^31. The widest
    // case here, 48000 times 8000, is 384000000.
    out.writeInt(sampleRate * blockAlign);
    out.writeShort((short) blockAlign);
    out.writeShort((short) bitsPerSample);
    out.write("data", 4);
    out.writeInt(dataBytes);
    for (int i = 0; i < dataBytes; ++i)
        out.writeByte(0);
    // A failed assertion returns from this helper only, and the calling test goes on. The helper
    // must return void for the macro to compile.
    ASSERT_TRUE(file.replaceWithData(out.getData(), out.getDataSize()));
}

TEST(AudioFormatRegistryTest, RefusesFramesTooWideToReadInsteadOfSpinningForever)
{
    test::TemporaryFolder folder;

    // 2000 channels of 32-bit float: 8000 bytes a frame, wider than the readers can copy.
    const auto tooWide = folder.file("wide.wav");
    // Format tag 3 means floating point samples in WAV, and 1 in the call further down means plain
    // PCM.
    writeWavHeaderOnly(tooWide, 2000, 32, 3);
    EXPECT_EQ(sharedAudioFormatRegistry().createReaderFor(tooWide), nullptr);

    // 80 channels of 16-bit PCM still opens and reads.
    const auto manyChannels = folder.file("many.wav");
    // A frame is 160 bytes here, so the file holds 640 bytes of silence.
    writeWavHeaderOnly(manyChannels, 80, 16, 1);
    const auto reader = sharedAudioFormatRegistry().createReaderFor(manyChannels);
    ASSERT_NE(reader, nullptr);
    juce::AudioBuffer<float> buffer(80, 4);
    // Opening alone does not show that a frame this wide can be copied, so all four frames are
    // read into a buffer of matching size.
    EXPECT_TRUE(reader->read(&buffer, 0, 4, 0, true, true));
}

// Each field of a header is checked before a decoder sees the file; a field outside what real
// files hold refuses the file with a sentence that says which, at the edges of the bounds too.
TEST(AudioFormatRegistryTest, HeaderFieldsOutsideRealFilesRefuseTheFileWithTheirReason)
{
    test::TemporaryFolder folder;
    // The rows sit on both sides of each limit: 1000 and 768000 Hz open while 999 and 768001 do
    // not, and 256 channels open while 257 do not. The sample width depends on the format tag, so
    // 16 bits pass as integers but not as floats.
    const struct
    {
        const char* label;
        int channels;
        int bitsPerSample;
        int formatTag;
        int sampleRate;
        const char* refusal; // null: opens
    } cases[] = {
        { "lowest rate", 2, 16, 1, 1000, nullptr },
        { "below the lowest rate", 2, 16, 1, 999, "The audio file declares a sample rate of 999 Hz, which no audio file has." },
        { "highest rate", 2, 16, 1, 768000, nullptr },
        { "above the highest rate", 2, 16, 1, 768001,
          "The audio file declares a sample rate of 768001 Hz, which no audio file has." },
        { "no channels", 0, 16, 1, 48000, "The audio file declares no channels, so it holds no audio." },
        { "most channels", 256, 16, 1, 48000, nullptr },
        { "too many channels", 257, 16, 1, 48000, "The audio file declares 257 channels; at most 256 can be read." },
        { "40-bit integers", 2, 40, 1, 48000,
          "The audio file declares 40 bits per sample, which its format does not define." },
        { "16-bit floats", 2, 16, 3, 48000,
          "The audio file declares 16 bits per sample, which its format does not define." },
        { "64-bit floats", 2, 64, 3, 48000, nullptr },
        { "ADPCM", 2, 4, 2, 48000, "The audio file holds compressed WAV samples (format 2), which cannot be decoded." },
    };
    for (const auto& testCase : cases)
    {
        SCOPED_TRACE(testCase.label);
        const auto file = folder.file("header.wav");
        // Each round replaces the same file. The reader of the round before is already gone by
        // then, because opened lives only inside the loop body.
        writeWavHeaderOnly(file, testCase.channels, testCase.bitsPerSample, testCase.formatTag, testCase.sampleRate);
        const auto opened = sharedAudioFormatRegistry().open(file);
        if (testCase.refusal == nullptr)
        {
            ASSERT_NE(opened.reader, nullptr) << opened.refusal;
            // The helper writes four frames whatever the width, so the most channels case has 2048
            // data bytes at 512 a frame and still gives 4.
            EXPECT_EQ(opened.reader->lengthInSamples, 4);
            continue;
        }
        EXPECT_EQ(opened.reader, nullptr);
        EXPECT_EQ(opened.refusal, testCase.refusal);
        // The probe must hand on the same sentence word for word, not one of its own.
        EXPECT_EQ(AudioFileProbe().probeWithReason(file).refusal, testCase.refusal);
    }
}

// Every audio read opens its file through the checked opener: a FIFO, an endless device, a folder
// or a link to the device, each named like an audio file, is refused at once.
TEST(AudioFormatRegistryTest, PathsThatAreNoRegularFilesAreRefusedWithoutBlocking)
{
    test::TemporaryFolder folder;
    // Each path gets an audio extension, so a refusal cannot be put down to the name. Declared
    // after the folder, this object is destroyed before it.
    const test::HostilePaths hostile(folder, ".wav");

    for (const auto& path : hostile.all())
    {
        SCOPED_TRACE(path.label);
        // The opens run inside this call so that one that waits on its path fails the expectation.
        // All three entry points are tried, since each takes a path of its own.
        EXPECT_TRUE(hostile.returnsPromptly([&] {
            EXPECT_EQ(sharedAudioFormatRegistry().createReaderFor(path.file), nullptr);
            EXPECT_FALSE(AudioContentProbe().probe(path.file).has_value());
            EXPECT_FALSE(AudioFileProbe().probe(path.file).has_value());
        }));
    }
}

TEST(AudioFormatRegistryTest, SeveralThreadsOpenAndReadAtOnce)
{
    test::TemporaryFolder folder;
    const auto audio = shortStereoSine();
    const juce::File files[] = { folder.file("a.wav"), folder.file("b.flac"), folder.file("c.ogg"),
                                 folder.file("d.mp3") };
    ASSERT_TRUE(GeneratedAudioFiles::writeWav(files[0], audio));
    ASSERT_TRUE(GeneratedAudioFiles::writeFlac(files[1], audio));
    ASSERT_TRUE(GeneratedAudioFiles::writeOggVorbis(files[2], audio));
    ASSERT_TRUE(GeneratedAudioFiles::writeMp3(files[3], audio));

    std::atomic<int> failures { 0 };
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
    {
        // The thread number is captured by value because the loop changes it, while the files and
        // the counter are shared by reference and outlive the threads, which are joined below.
        threads.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round)
            {
                // Threads start on different files and move round all four, five times each.
                // Threads 0 and 4 follow the same sequence, so one file can also be open in two
                // threads at once.
                const auto& file = files[(t + round) % 4];
                const auto reader = sharedAudioFormatRegistry().createReaderFor(file);
                // Reader and buffer belong to one round of one thread, so the threads share only
                // the registry, the files and the atomic counter.
                juce::AudioBuffer<float> buffer(2, 512);
                if (reader == nullptr || ! reader->read(&buffer, 0, 512, 0, true, true))
                    ++failures;
            }
        });
    }
    // Destroying a thread that was not joined would end the process, and the count is final only
    // after the last join.
    for (auto& thread : threads)
        thread.join();

    EXPECT_EQ(failures.load(), 0);
}

} // namespace
} // namespace nolk::audio
