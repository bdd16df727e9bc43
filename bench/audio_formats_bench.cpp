// Opening ten-minute stereo files through the format registry, as a probe of a dropped or
// browsed file does on the message thread: the MP3 reader walks every frame to count it, FLAC's
// last declared sample is decoded, WAV's size is compared. And the whole decode of the MP3.
#include "audio/engine/SampleFileDecoder.h"
#include "audio/samples/AudioFileProbe.h"
#include "audio/samples/Mp3FileWriter.h"

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstdint>
#include <memory>

namespace
{

constexpr double sampleRate = 44100.0;
constexpr int tenMinutes = 26460000;

// The generated files, made once and removed when the program ends.
class BenchmarkFiles
{
public:
    BenchmarkFiles()
        : folder(juce::File::getSpecialLocation(juce::File::tempDirectory)
                     .getChildFile("nolk-formats-bench-" + juce::Uuid().toString()))
    {
        folder.createDirectory();
        juce::AudioBuffer<float> audio(2, tenMinutes);
        juce::Random random(5);
        for (int i = 0; i < tenMinutes; ++i)
        {
            const auto tone = 0.4 * std::sin(2.0 * juce::MathConstants<double>::pi * 220.0 * i / sampleRate);
            audio.setSample(0, i, static_cast<float>(tone + 0.05 * (random.nextFloat() - 0.5f)));
            audio.setSample(1, i, static_cast<float>(0.8 * tone + 0.05 * (random.nextFloat() - 0.5f)));
        }
        nolk::audio::writeMp3File(file("mp3"), audio, tenMinutes, sampleRate, 192);
        write(juce::FlacAudioFormat(), file("flac"), audio);
        write(juce::WavAudioFormat(), file("wav"), audio);
    }

    ~BenchmarkFiles() { folder.deleteRecursively(); }

    juce::File file(const juce::String& extension) const { return folder.getChildFile("ten-minutes." + extension); }

private:
    static void write(juce::AudioFormat&& format, const juce::File& target, const juce::AudioBuffer<float>& audio)
    {
        auto stream = std::make_unique<juce::FileOutputStream>(target);
        std::unique_ptr<juce::AudioFormatWriter> writer(format.createWriterFor(stream.get(), sampleRate, 2, 16, {}, 5));
        if (writer == nullptr)
            return;
        stream.release();
        writer->writeFromAudioSampleBuffer(audio, 0, audio.getNumSamples());
    }

    juce::File folder;
};

const BenchmarkFiles& files()
{
    static const BenchmarkFiles instance;
    return instance;
}

void probeTenMinutes(benchmark::State& state, const char* extension)
{
    const auto file = files().file(extension);
    for (auto _ : state)
    {
        const auto probed = nolk::audio::AudioFileProbe().probe(file);
        if (! probed.has_value() || probed->lengthInSamples < tenMinutes)
        {
            state.SkipWithError("the file does not probe to its length");
            return;
        }
        benchmark::DoNotOptimize(probed);
    }
}

void BM_ProbeTenMinuteMp3(benchmark::State& state)
{
    probeTenMinutes(state, "mp3");
}
BENCHMARK(BM_ProbeTenMinuteMp3)->Unit(benchmark::kMillisecond);

void BM_ProbeTenMinuteFlac(benchmark::State& state)
{
    probeTenMinutes(state, "flac");
}
BENCHMARK(BM_ProbeTenMinuteFlac)->Unit(benchmark::kMillisecond);

void BM_ProbeTenMinuteWav(benchmark::State& state)
{
    probeTenMinutes(state, "wav");
}
BENCHMARK(BM_ProbeTenMinuteWav)->Unit(benchmark::kMillisecond);

void BM_DecodeTenMinuteMp3(benchmark::State& state)
{
    const auto file = files().file("mp3");
    for (auto _ : state)
    {
        // The encoder pads the file by its delay and to whole frames.
        const auto decoded = nolk::audio::decodeWholeSampleFile(file, tenMinutes + static_cast<int>(sampleRate));
        if (decoded.audio == nullptr)
        {
            state.SkipWithError("the file does not decode");
            return;
        }
        benchmark::DoNotOptimize(decoded);
    }
}
BENCHMARK(BM_DecodeTenMinuteMp3)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
