// Waveform peaks of a ten-minute stereo 48 kHz file: building them by decoding (with the
// pyramid) and loading them back from the peak cache.
#include "audio/waveform/WaveformPeakCache.h"
#include "audio/waveform/WaveformPeakDecoder.h"

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstdint>
#include <memory>

namespace
{

using nolk::audio::WaveformPeakCache;
using nolk::audio::WaveformPeakDecoder;

constexpr double sampleRate = 48000.0;
// Frames per channel: 600 s at 48,000 frames each.
constexpr std::int64_t tenMinutes = 28800000;

// The generated file and the cache folder, made once and removed when the program ends.
class BenchmarkFiles
{
public:
    // The Uuid in the folder name keeps two simultaneous runs apart, so neither deletes the
    // other's files. The folder has to exist before the WAV is written, because a FileOutputStream
    // creates no missing parent folders.
    BenchmarkFiles()
        : folder(juce::File::getSpecialLocation(juce::File::tempDirectory)
                     .getChildFile("nolk-waveform-bench-" + juce::Uuid().toString()))
    {
        folder.createDirectory();
        writeTenMinuteWav();
    }

    ~BenchmarkFiles() { folder.deleteRecursively(); }

    juce::File audioFile() const { return folder.getChildFile("ten-minutes.wav"); }
    WaveformPeakCache::Options cacheOptions() const { return { folder.getChildFile("cache"), 0 }; }

private:
    void writeTenMinuteWav() const
    {
        auto stream = std::make_unique<juce::FileOutputStream>(audioFile());
        juce::WavAudioFormat format;
        std::unique_ptr<juce::AudioFormatWriter> writer(
            format.createWriterFor(stream.get(), sampleRate, 2, 16, {}, 0));
        // createWriterFor takes over the stream only when it returns a writer. On failure the
        // unique_ptr still owns and deletes the stream; on success it has to let go below, or the
        // stream would be deleted twice.
        if (writer == nullptr)
            return;
        stream.release();

        // A swelling tone with a little noise, different on each side.
        juce::Random random(27);
        // 878 full blocks cover 28,770,304 frames and a last one holds the remaining 29,696. The
        // fixed seed above repeats the same noise in every run.
        juce::AudioBuffer<float> block(2, 32768);
        for (std::int64_t written = 0; written < tenMinutes; written += block.getNumSamples())
        {
            const auto frames = static_cast<int>(std::min<std::int64_t>(block.getNumSamples(), tenMinutes - written));
            for (int i = 0; i < frames; ++i)
            {
                // Time counts from the start of the file, so both sines run on without a jump at
                // block borders.
                const auto t = static_cast<double>(written + i) / sampleRate;
                // Moves between 0.1 and 0.9 once every 20 s. With noise of at most 0.025 the left
                // side stays within 0.925, so nothing clips.
                const auto swell = 0.5 + 0.4 * std::sin(2.0 * juce::MathConstants<double>::pi * 0.05 * t);
                const auto tone = swell * std::sin(2.0 * juce::MathConstants<double>::pi * 220.0 * t);
                block.setSample(0, i, static_cast<float>(tone + 0.05 * (random.nextFloat() - 0.5f)));
                block.setSample(1, i, static_cast<float>(0.8 * tone + 0.05 * (random.nextFloat() - 0.5f)));
            }
            writer->writeFromAudioSampleBuffer(block, 0, frames);
        }
    }

    juce::File folder;
};

// The first call writes the WAV and later calls reuse it. Both benchmarks call this before their
// timed loop, which keeps the writing out of the figures.
const BenchmarkFiles& files()
{
    static const BenchmarkFiles instance;
    return instance;
}

void BM_DecodePeaksWithPyramid(benchmark::State& state)
{
    const auto basePeakCount = static_cast<int>(state.range(0));
    const auto& audio = files();

    std::size_t levels = 0;
    for (auto _ : state)
    {
        auto result = WaveformPeakDecoder::decode(audio.audioFile(), basePeakCount, {});
        levels = result.levels.size();
        benchmark::DoNotOptimize(result);
    }

    state.counters["levels"] = static_cast<double>(levels);
    state.counters["frames"] = static_cast<double>(tenMinutes);
}
BENCHMARK(BM_DecodePeaksWithPyramid)->Arg(512000)->Arg(2048)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_LoadPeaksFromCache(benchmark::State& state)
{
    const auto basePeakCount = static_cast<int>(state.range(0));
    const auto& audio = files();
    const WaveformPeakCache cache(audio.cacheOptions());
    // The loads look up with this fingerprint as it is. The length, rate and channel count found
    // by decoding go only into the copy that is saved.
    const auto fingerprint =
        WaveformPeakCache::fingerprintForFile(audio.audioFile(), basePeakCount, "", "", 0, 0.0, 0);

    auto decoded = WaveformPeakDecoder::decode(audio.audioFile(), basePeakCount, {});
    auto stored = fingerprint;
    stored.sourceLengthSamples = decoded.sourceLengthSamples;
    stored.sourceSampleRate = decoded.sampleRate;
    stored.numChannels = decoded.numChannels;
    // front() needs at least one level, so the empty check comes first. Only the first level is
    // saved.
    if (decoded.levels.empty() || ! cache.save(stored, decoded.levels.front(), {}))
    {
        state.SkipWithError("the peaks could not be stored");
        return;
    }

    // The diagnostics are static and outlive a run; cleared here, the average reported below
    // leaves out earlier runs.
    WaveformPeakCache::resetDiagnostics();
    bool allHits = true;
    for (auto _ : state)
    {
        auto result = cache.load(fingerprint, {});
        allHits = allHits && result.status == WaveformPeakCache::LoadStatus::hit;
        benchmark::DoNotOptimize(result);
    }
    if (! allHits)
        state.SkipWithError("a load was no cache hit");

    state.counters["cacheFileBytes"] = static_cast<double>(cache.cacheFileFor(fingerprint).getSize());
    state.counters["averageLoadMs"] = WaveformPeakCache::diagnostics().averageLoadMs;
    state.counters["peaks"] = static_cast<double>(decoded.levels.front().size());
}
BENCHMARK(BM_LoadPeaksFromCache)->Arg(512000)->Arg(2048)->Unit(benchmark::kMillisecond);

} // namespace
