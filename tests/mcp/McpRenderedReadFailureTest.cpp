// A rendered file whose reading fails partway: both analyses stop with their own message instead
// of reporting what they saw so far, and the guard that owns the file still removes it.
#include "ToolErrorMessage.h"
#include "audio/samples/AudioFormatRegistry.h"
#include "mcp/McpClipSilenceAnalysis.h"
#include "mcp/McpPadTransientAnalysis.h"
#include "mcp/McpRenderedFileCleanup.h"
#include "tests/support/GeneratedAudioFiles.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace nolk::mcp::test
{
namespace
{
using nolk::test::GeneratedAudio;
using nolk::test::GeneratedAudioFiles;

constexpr double rate = 44100.0;
constexpr std::int64_t length = 4 * 44100;
constexpr std::int64_t longestBlock = 441; // the silence analysis's 10 ms; the pad's are 5 ms

// Serves a real file until a read reaches past `failingFrame`, then reports failure as a disk
// error would. The registry's own decoders fill a short file with zeros instead, so a failure in
// the middle can only come from a reader that says so. `served` ends at the last frame delivered.
class ReaderFailingAt : public juce::AudioFormatReader
{
public:
    ReaderFailingAt(std::unique_ptr<juce::AudioFormatReader> source, std::int64_t failingFrame, std::int64_t& served)
        : juce::AudioFormatReader(nullptr, source->getFormatName()),
          inner(std::move(source)),
          failAt(failingFrame),
          framesServed(served)
    {
        sampleRate = inner->sampleRate;
        bitsPerSample = inner->bitsPerSample;
        lengthInSamples = inner->lengthInSamples;
        numChannels = inner->numChannels;
        usesFloatingPointData = inner->usesFloatingPointData;
    }

    bool readSamples(int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                     juce::int64 startSampleInFile, int numSamples) override
    {
        if (startSampleInFile + numSamples > failAt)
            return false;
        framesServed = startSampleInFile + numSamples;
        return inner->readSamples(destChannels, numDestChannels, startOffsetInDestBuffer, startSampleInFile,
                                  numSamples);
    }

private:
    std::unique_ptr<juce::AudioFormatReader> inner;
    std::int64_t failAt;
    std::int64_t& framesServed;
};

struct Analysis
{
    const char* name;
    std::function<void(std::unique_ptr<juce::AudioFormatReader>)> run;
    const char* readError;
};

TEST(McpRenderedReadFailureTest, AReadFailurePartwayStopsTheAnalysisAndTheFileStillGoes)
{
    const std::vector<Analysis> analyses {
        { "clip silence",
          [](std::unique_ptr<juce::AudioFormatReader> reader) {
              analyzeRenderedClipSilence(std::move(reader), { 0, length, 0, length, false }, {});
          },
          "Could not read rendered audio samples for analysis" },
        { "pad transients",
          [](std::unique_ptr<juce::AudioFormatReader> reader) {
              analyzeRenderedPadTransients(std::move(reader), { 0.55, 80.0, 32, 0.0, 1.0, length, rate });
          },
          "Could not read rendered pad samples for waveform analysis" },
    };

    // 1 s tone, 2 s zeros, 1 s tone: every stopping point leaves a result that would look sound.
    GeneratedAudio audio;
    audio.sampleRate = rate;
    audio.numFrames = length;
    audio.bitsPerSample = 32;
    const auto sine = GeneratedAudioFiles::sine(440.0, rate, 0.5f);
    audio.sample = [sine](int channel, std::int64_t frame) {
        return frame < 44100 || frame >= 3 * 44100 ? sine(channel, frame) : 0.0f;
    };
    nolk::test::TemporaryFolder folder;

    for (const auto& analysis : analyses)
    {
        for (const std::int64_t failingFrame : { std::int64_t { 0 }, length / 2, length - 1 })
        {
            SCOPED_TRACE(std::string(analysis.name) + " failing at frame " + std::to_string(failingFrame));
            const auto file = folder.file("rendered.wav");
            ASSERT_TRUE(GeneratedAudioFiles::writeWav(file, audio));

            std::int64_t served = 0;
            {
                const TempFileCleanup cleanup(file);
                auto source = audio::sharedAudioFormatRegistry().createReaderFor(cleanup.getFile());
                ASSERT_NE(source, nullptr);
                EXPECT_EQ(messageOf([&] {
                              analysis.run(std::make_unique<ReaderFailingAt>(std::move(source), failingFrame, served));
                          }),
                          analysis.readError);
            }
            // The blocks before the failure were read: the analysis stopped in the middle.
            EXPECT_LE(served, failingFrame);
            if (failingFrame > 0)
            {
                EXPECT_GT(served, failingFrame - longestBlock);
            }
            EXPECT_FALSE(file.exists());
        }
    }
}

} // namespace
} // namespace nolk::mcp::test
