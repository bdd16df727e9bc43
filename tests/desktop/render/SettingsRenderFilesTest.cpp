// The render thread's files: names that never overwrite, progress in order, what a failure or a
// stop leaves behind, the WAV sample formats and channels, and the MP3 bit rates and frames.
#include "desktop/controller/render/DesktopSettingsRender.h"
#include "desktop/controller/render/SettingsRenderFiles.h"
#include "desktop/controller/render/SettingsRenderedFileWriter.h"

#include "tests/support/GeneratedAudioFiles.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/WavFileCheck.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <tuple>

namespace
{
using namespace nolk;
using desktop::PreparedSettingsRenderFile;
using test::CheckedWav;
using test::GeneratedAudio;
using test::GeneratedAudioFiles;

// Channel c of frame f: a ramp of its own per channel, so channel order shows.
float rampSample(int channel, std::int64_t frame)
{
    // Channel 0 runs from -0.3 to about 0.2, channel 1 from -0.2 to about 0.3, channel 3 from 0 to
    // about 0.5. For the channels used here the values stay inside full scale, so a fixed-point
    // file can hold them without clipping. The ramp starts again after 1000 frames.
    return static_cast<float>(channel) * 0.1f - 0.3f + static_cast<float>(frame % 1000) / 2000.0f;
}

// Renders go into one folder and finished files into another, so a test can check that the first
// is empty while the second holds the results. Both helpers that write read the shared request at
// the moment they run, so a test sets the file type and bit depth on it beforehand.
class SettingsRenderFilesTest : public ::testing::Test
{
protected:
    // What the offline render hands over: a float WAV in the temporary folder.
    juce::File rendered(int channels, std::int64_t frames, double rate = 44100.0)
    {
        GeneratedAudio audio;
        audio.sampleRate = rate;
        audio.numChannels = channels;
        audio.numFrames = frames;
        audio.bitsPerSample = 32;
        audio.sample = rampSample;
        // The counter gives each render of a test its own file. Tests that prepare two renders
        // before running either would otherwise have the second replace the first.
        const auto file = temporary.file("render-" + juce::String(++renders) + ".wav");
        EXPECT_TRUE(GeneratedAudioFiles::writeWav(file, audio));
        return file;
    }

    PreparedSettingsRenderFile job(const juce::String& stem, const juce::String& label, std::int64_t frames = 4410)
    {
        // Nothing is rendered here. The lambda makes the WAV when the exporter calls it, so a job
        // that is not reached leaves no temporary file behind.
        return { [this, frames] { return runtime::TimelineExportRenderResult { true, rendered(2, frames), {} }; },
                 stem, label };
    }

    desktop::SettingsRenderExportResult run(std::vector<PreparedSettingsRenderFile> files,
                                            std::function<bool()> stop = {})
    {
        // The writer gets the same stop callback as the exporter, so a stop can also take effect
        // while a file is being written and not just between two files.
        const auto write = [this, stop](const juce::File& from, const juce::File& to, juce::String& message) {
            return desktop::writeRenderedFile(from, to, request, message, stop);
        };
        // The two folders are the one to show the user and the one the files go into. They are the
        // same until a test changes outputName, as it does for stems in a subfolder.
        return desktop::renderSettingsProjectFiles(
            request, output.file("Renders"), output.file(outputName), std::move(files),
            [this](int done, int total, const juce::String& text) { progress.emplace_back(done, total, text); }, stop,
            write);
    }

    juce::String write(const juce::File& from, const juce::File& to, const audio::Mp3EncoderFactory& encoder =
                                                                         audio::makeLameMp3Encoder,
                       std::function<bool()> stop = {})
    {
        juce::String message;
        const bool written = desktop::writeRenderedFile(from, to, request, message, stop, encoder);
        // The contract of the writer: an empty message goes with success and a text with failure.
        // Folding both into one string lets a test compare a single value, "written" or the
        // reason.
        EXPECT_EQ(written, message.isEmpty()) << message;
        return written ? juce::String("written") : message;
    }

    test::TemporaryFolder temporary;
    test::TemporaryFolder output;
    juce::String outputName = "Renders";
    ui::SettingsRenderRequest request;
    std::vector<std::tuple<int, int, juce::String>> progress;
    int renders = 0;
};

TEST_F(SettingsRenderFilesTest, ANameIsNeverOverwritten)
{
    // The second run asks for the same stem with 8820 frames instead of 4410, so the frame counts
    // tell which render ended up in which file.
    ASSERT_TRUE(run({ job("My Song", "master", 4410) }).ok);
    const auto first = output.file("Renders/My Song.wav");
    ASSERT_TRUE(first.existsAsFile());
    const auto firstSize = first.getSize();

    const auto again = run({ job("My Song", "master", 8820) });
    ASSERT_TRUE(again.ok) << again.message;
    EXPECT_EQ(again.folder, output.file("Renders"));
    EXPECT_EQ(first.getSize(), firstSize);
    EXPECT_EQ(CheckedWav::read(first).numFrames, 4410);
    EXPECT_EQ(CheckedWav::read(output.file("Renders/My Song(2).wav")).numFrames, 8820);
    EXPECT_TRUE(temporary.files().isEmpty()) << "the temporary renders are deleted";
    // What the closing message names: the file written, not the one it would have overwritten.
    EXPECT_EQ(again.written, std::vector<juce::File> { output.file("Renders/My Song(2).wav") });
    // With one file written the text names its full path, which has to be the numbered name that
    // was really used.
    EXPECT_EQ(desktop::DesktopSettingsRender::renderFinishedText(again),
              "Saved to " + output.file("Renders/My Song(2).wav").getFullPathName());
}

TEST_F(SettingsRenderFilesTest, ProgressComesInOrderAndAFailedStemKeepsTheFilesBeforeIt)
{
    // A nested output folder, as for stems: the files land in Renders/Song while Renders remains
    // the folder to reveal.
    outputName = "Renders/Song";
    bool thirdRendered = false;
    std::vector<PreparedSettingsRenderFile> files;
    files.push_back(job("Song - KICK", "KICK"));
    files.push_back({ [] {
                         return runtime::TimelineExportRenderResult {
                             false, {}, "Selected clips could not be prepared for the render export." };
                     },
                      "Song - SNARE", "SNARE" });
    // The flag is captured by reference and set by the render itself, so it shows whether the
    // exporter still called the third job after the second had failed.
    files.push_back({ [&] {
                         thirdRendered = true;
                         return runtime::TimelineExportRenderResult {};
                     },
                      "Song - HAT", "HAT" });

    const auto result = run(std::move(files));
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.message, "Selected clips could not be prepared for the render export.");
    EXPECT_FALSE(thirdRendered);
    // The count is of finished files: it stays 0 while KICK renders, becomes 1 with "Rendered
    // KICK" and is still 1 when SNARE starts. The failed SNARE adds no "Rendered" entry, and HAT
    // does not appear.
    EXPECT_EQ(progress, (std::vector<std::tuple<int, int, juce::String>> {
                            { 0, 3, "Rendering KICK" }, { 1, 3, "Rendered KICK" }, { 1, 3, "Rendering SNARE" } }));
    EXPECT_TRUE(output.file("Renders/Song/Song - KICK.wav").existsAsFile());
    EXPECT_EQ(output.files("Renders/Song").size(), 1);

    // A render that fails without a reason still says something.
    progress.clear();
    // A default result is a failure with an empty message, which makes the exporter fall back to
    // its own text.
    const auto silent = run({ { [] { return runtime::TimelineExportRenderResult {}; }, "X", "X" } });
    EXPECT_EQ(silent.message, "Render failed.");
}

// A master the output safety stage had to limit is written all the same, and the result says
// so with the mix's peak; one it left alone says nothing.
TEST_F(SettingsRenderFilesTest, ALimitedMasterIsReportedWithItsPeak)
{
    auto limited = runtime::TimelineExportRenderResult { true, rendered(2, 4410), {} };
    // The figures of the notice follow from these: 20 * log10(1.3354) is about +2.51, shown as
    // +2.5 dBFS, and 20 * log10(0.98) is about -0.18, shown as -0.2 dBFS.
    limited.peak = 1.3354f;
    limited.writtenPeak = 0.98f;
    limited.limitedSamples = 152;
    auto plain = runtime::TimelineExportRenderResult { true, rendered(2, 4410), {} };
    // Equal peaks before and after, and no limited samples set, describe a master that passed
    // through unchanged.
    plain.peak = plain.writtenPeak = 0.5f;

    // The prepared result is copied into the lambda, so the render file must exist before the run
    // starts. The stem names differ, which keeps the two outputs apart in the same folder.
    const auto loud = run({ { [limited] { return limited; }, "Loud", "master" } });
    const auto quiet = run({ { [plain] { return plain; }, "Quiet", "master" } });

    ASSERT_TRUE(loud.ok && quiet.ok);
    EXPECT_EQ(loud.notice, "The mix peaked at +2.5 dBFS. As in playback, the master was limited so that it stays "
                           "below full scale (peak -0.2 dBFS, 152 samples limited).");
    EXPECT_TRUE(quiet.notice.isEmpty());
    EXPECT_TRUE(output.file("Renders/Loud.wav").existsAsFile());
}

TEST_F(SettingsRenderFilesTest, AStopBetweenFilesRendersNoMore)
{
    // The stop is raised from inside the first render, which still returns success. The exporter
    // therefore holds a good render when it next asks, and must drop it instead of publishing
    // A.wav.
    bool stop = false;
    std::vector<PreparedSettingsRenderFile> files;
    files.push_back({ [&] {
                         stop = true;
                         return runtime::TimelineExportRenderResult { true, rendered(2, 4410), {} };
                     },
                      "A", "A" });
    files.push_back(job("B", "B"));
    const auto result = run(std::move(files), [&] { return stop; });
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.message, "The render was stopped.");
    EXPECT_FALSE(output.file("Renders/B.wav").exists());
    EXPECT_FALSE(output.file("Renders/A.wav").exists()) << "the file being written when the stop came goes";
}

TEST_F(SettingsRenderFilesTest, WavSampleFormatsAndChannels)
{
    // The tolerances follow the sample formats. For 16 bits, 1/16384 is two steps of 1/32768; for
    // 24 bits, 1.0e-6 is about eight steps of 1/8388608; float samples must come back exactly.
    // Choice 7 lies beyond the three formats and comes out as 24 bits. Mono stays mono, and of
    // four channels the first two are kept.
    const struct
    {
        int bitDepthChoice;
        int sourceChannels;
        int bits;
        bool floating;
        int channels;
        float tolerance;
    } cases[] = {
        { 0, 2, 16, false, 2, 1.0f / 16384.0f }, { 1, 2, 24, false, 2, 1.0e-6f }, { 2, 2, 32, true, 2, 0.0f },
        { 7, 2, 24, false, 2, 1.0e-6f },         { 2, 1, 32, true, 1, 0.0f },     { 2, 4, 32, true, 2, 0.0f },
    };
    for (const auto& c : cases)
    {
        request.bitDepth = static_cast<ui::SettingsRenderBitDepth>(c.bitDepthChoice);
        const auto from = rendered(c.sourceChannels, 70000);
        const auto to = output.file("format.wav");
        ASSERT_EQ(write(from, to), "written");
        const auto wav = CheckedWav::read(to);
        ASSERT_TRUE(wav.readable);
        EXPECT_EQ(wav.bitsPerSample, c.bits) << c.bitDepthChoice;
        EXPECT_EQ(wav.floatingPoint, c.floating) << c.bitDepthChoice;
        EXPECT_EQ(wav.numChannels, c.channels) << c.sourceChannels;
        EXPECT_EQ(wav.sampleRate, 44100.0);
        ASSERT_EQ(wav.numFrames, 70000);
        // The step of 997 moves the position in the 1000-frame ramp back by 3 each time: 0, 997,
        // 994 and so on. The 71 frames checked per channel thus have different values, and a
        // shifted or repeated block would not match.
        for (int channel = 0; channel < c.channels; ++channel)
            for (int frame = 0; frame < 70000; frame += 997)
                ASSERT_NEAR(wav.audio.getSample(channel, frame), rampSample(channel, frame), c.tolerance)
                    << channel << " " << frame;
        // Removing the file makes the next case start without one, so its checks cannot pass on
        // the output of the case before.
        ASSERT_TRUE(to.deleteFile());
    }
}

TEST_F(SettingsRenderFilesTest, AnEmptyOrUnreadableRenderWritesNothing)
{
    // The two inputs fail in different ways: the first is a WAV with a header but no frames, the
    // second a path where no file was made. Both must give the same message.
    for (const auto& from : { rendered(2, 0), temporary.file("missing.wav") })
    {
        const auto to = output.file("empty.wav");
        // The target exists before the call, so the last check shows that a failed write removes
        // the file and not merely that it creates none.
        ASSERT_TRUE(to.create());
        EXPECT_EQ(write(from, to), "Rendered audio could not be decoded.");
        EXPECT_FALSE(to.exists());
    }
}

// The frame headers of an MPEG audio stream, from its first sync word on.
struct Mp3Frames
{
    int count = 0;
    // This is 0 or 1, since reading stops at the first bad header. An empty file gives 0 here as
    // well, so a test has to check the count too.
    int badHeaders = 0;
    std::set<int> bitRates;    // kbit/s
    std::set<int> sampleRates; // Hz
};

// The reader does not search for the next sync word. It computes the length of a frame from its
// header and expects the next header exactly there, so one wrong length or stray byte between
// frames shows up as a bad header.
Mp3Frames readMp3Frames(const juce::File& file)
{
    juce::MemoryBlock bytes;
    EXPECT_TRUE(file.loadFileAsData(bytes));
    const auto* data = static_cast<const unsigned char*>(bytes.getData());
    const std::size_t size = bytes.getSize();
    // Indexed by the upper four bits of the third header byte: 0x90 gives index 9, which is 128
    // kbit/s. The zeros at both ends stand for values without a usable rate and are rejected
    // below.
    static constexpr int layer3Rates[] = { 0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0 };
    static constexpr int mpeg1SampleRates[] = { 44100, 48000, 32000, 0 };
    Mp3Frames frames;
    std::size_t position = 0;
    // Four bytes must remain because the header fields are read without further checks. Adding on
    // the left also avoids an unsigned wrap-around when the last step has moved the position past
    // the end.
    while (position + 4 <= size)
    {
        if (size - position == 128 && std::memcmp(data + position, "TAG", 3) == 0)
            break; // an ID3v1 tag closes the stream
        // The sync word is eleven set bits: the whole first byte and the top three bits of the
        // second. A second byte of 0xFB passes this and the next two tests, as its version bits
        // are 11 for MPEG-1 and its layer bits 01 for Layer III.
        const bool sync = data[position] == 0xFF && (data[position + 1] & 0xE0) == 0xE0;
        const bool mpeg1 = ((data[position + 1] >> 3) & 0x03) == 0x03;
        const bool layer3 = ((data[position + 1] >> 1) & 0x03) == 0x01;
        const int rate = layer3Rates[data[position + 2] >> 4];
        const int sampleRate = mpeg1SampleRates[(data[position + 2] >> 2) & 0x03];
        // This must come before the length is computed: a sample rate of 0 would divide by zero,
        // and a bit rate of 0 would leave the position where it is, or move it by the padding byte
        // alone.
        if (! sync || ! mpeg1 || ! layer3 || rate == 0 || sampleRate == 0)
        {
            ++frames.badHeaders;
            break;
        }
        ++frames.count;
        frames.bitRates.insert(rate);
        frames.sampleRates.insert(sampleRate);
        const int padding = (data[position + 2] >> 1) & 0x01;
        // A Layer III frame holds 1152 samples, and 1152 / 8 gives the factor 144. At 128 kbit/s
        // and 44100 Hz that is 18432000 / 44100, cut to 417 bytes, or 418 with the padding byte.
        position += static_cast<std::size_t>(144 * rate * 1000 / sampleRate + padding);
    }
    return frames;
}

TEST_F(SettingsRenderFilesTest, Mp3BitRatesAndEveryFrameHeader)
{
    request.fileType = ui::SettingsRenderFileType::mp3;
    const auto from = rendered(2, 44100);
    // Choice 7 lies outside the four rates and is written at 320 kbit/s.
    const std::pair<int, int> cases[] = { { 0, 128 }, { 1, 192 }, { 2, 256 }, { 3, 320 }, { 7, 320 } };
    for (const auto& [choice, kbps] : cases)
    {
        request.mp3BitRate = static_cast<ui::SettingsRenderMp3BitRate>(choice);
        const auto to = output.file("tone.mp3");
        ASSERT_EQ(write(from, to), "written") << choice;
        const auto frames = readMp3Frames(to);
        EXPECT_EQ(frames.badHeaders, 0) << choice;
        EXPECT_GE(frames.count, 38) << "one second is 38.3 frames of 1152 samples";
        // A set with a single value means that the bit rate is constant: one frame at another rate
        // would add a second entry.
        EXPECT_EQ(frames.bitRates, (std::set<int> { kbps })) << choice;
        EXPECT_EQ(frames.sampleRates, (std::set<int> { 44100 })) << choice;
        ASSERT_TRUE(to.deleteFile());
    }
}

// Stands in for the LAME session and gives the same answer to each encode call without touching
// the output buffer. A negative answer plays an encoder error, 0 an encoder that accepts samples
// but yields no bytes.
class ScriptedEncoder final : public audio::Mp3EncoderSession
{
public:
    explicit ScriptedEncoder(int answerToUse) : answer(answerToUse) {}
    int encode(const float*, const float*, int, unsigned char*, int) override { return answer; }
    // Flushing adds nothing either, so with an answer of 0 the whole file stays without a single
    // byte.
    int flush(unsigned char*, int) override { return 0; }

private:
    int answer;
};

TEST_F(SettingsRenderFilesTest, Mp3EncoderFailuresAndAStopLeaveNoFile)
{
    request.fileType = ui::SettingsRenderFileType::mp3;
    const auto from = rendered(2, 44100);
    const auto failing = [](int, double, int) { return std::make_unique<ScriptedEncoder>(-1); };
    const auto silent = [](int, double, int) { return std::make_unique<ScriptedEncoder>(0); };
    // A null session plays an encoder that could not be set up at all. It is reported with the
    // same message as an error during encoding.
    const auto refusing = [](int, double, int) { return std::unique_ptr<audio::Mp3EncoderSession>(); };
    const auto to = output.file("failed.mp3");

    EXPECT_EQ(write(from, to, failing), "Could not write the MP3 render file.");
    EXPECT_FALSE(to.exists());
    EXPECT_EQ(write(from, to, refusing), "Could not write the MP3 render file.");
    EXPECT_FALSE(to.exists());
    // No call fails here, so the writer can notice the problem only from the missing output, and
    // it has a message of its own for that.
    EXPECT_EQ(write(from, to, silent), "LAME did not produce an MP3 file.");
    EXPECT_FALSE(to.exists());
    // The real encoder is used and the stop is already set, which shows that a stop is reported as
    // such and not as an encoder failure.
    EXPECT_EQ(write(from, to, audio::makeLameMp3Encoder, [] { return true; }), "The render was stopped.");
    EXPECT_FALSE(to.exists());
}

} // namespace
