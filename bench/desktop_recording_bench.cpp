// Cost of timeline recording on the message thread: one drain of a full capture block into 16
// armed takes, and one block of system audio brought to the recording rate.

#include "audio/engine/PadAuditionEngine.h"
#include "desktop/recording/DesktopSystemAudioCapture.h"
#include "desktop/recording/DesktopTimelineInputRecorder.h"
#include "desktop/recording/SystemAudioResampler.h"
#include "tests/desktop/ManualDrainTimer.h"
#include "tests/support/FakeAudioIODevice.h"
#include "tests/support/OfflineAudioDriver.h"
#include "tests/support/TemporaryFolder.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{

using nolk::desktop::DesktopTimelineInputRecorder;

constexpr double recordingRate = 96000.0;
constexpr int deviceBlock = 4096;
// The recorder's own block size. It has to be a whole multiple of deviceBlock, because each drain
// is fed by drainFrames / deviceBlock blocks: the integer division would drop a remainder that the
// item count below still includes.
constexpr int drainFrames = DesktopTimelineInputRecorder::blockFrames;
constexpr int takes = 16;
constexpr int drainsPerTake = 8; // then the takes start afresh, so the files stay small

void drainSixteenTakes(benchmark::State& state)
{
    auto engine = std::make_unique<nolk::audio::PadAuditionEngine>(nolk::audio::PadAuditionEngineOptions {});
    nolk::test::FakeAudioIODevice device({ recordingRate, deviceBlock, 2, takes });
    nolk::test::OfflineAudioDriver driver(*engine, device, { 2, takes, deviceBlock });
    driver.start();
    // The fixed seed gives the same noise, from -0.5 up to 0.5, on every run.
    juce::Random random(7);
    for (int channel = 0; channel < takes; ++channel)
        for (int frame = 0; frame < deviceBlock; ++frame)
            driver.input().setSample(channel, frame, random.nextFloat() - 0.5f);
    engine->playSequencerTransportFromTick(0);

    nolk::desktop::DesktopSystemAudioCapture capture;
    // Drained by hand below.
    DesktopTimelineInputRecorder recorder(*engine, capture, std::make_unique<nolk::desktop::test::ManualDrainTimer>());
    nolk::test::TemporaryFolder staging;
    std::vector<DesktopTimelineInputRecorder::TargetSpec> targets;
    for (int track = 0; track < takes; ++track)
        targets.push_back({ static_cast<std::uint64_t>(track + 1), "device-mono:" + juce::String(track), track, 1 });

    int drains = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        // True on iterations 0, 8, 16 and so on, with the clock paused. The recorder is stopped
        // before the folder is deleted because the takes it was writing lie in there; on the first
        // pass there is nothing yet to stop or delete.
        if (drains++ % drainsPerTake == 0)
        {
            recorder.stop();
            staging.folder().getChildFile("recordings").deleteRecursively();
            if (! recorder.start(staging.file("recordings"), recordingRate, targets))
            {
                state.SkipWithError(recorder.getLastError().toRawUTF8());
                break;
            }
        }
        // Still untimed: the noise is rendered through the engine first, so that a full block is
        // waiting and only the drain itself is measured.
        driver.renderBlocks(drainFrames / deviceBlock, deviceBlock);
        state.ResumeTiming();
        recorder.timerCallback();
    }
    recorder.stop();
    // One item is one frame of one take, so the reported rate grows with the number of takes as
    // well as with the block.
    state.SetItemsProcessed(state.iterations() * drainFrames * takes);
}
BENCHMARK(drainSixteenTakes)->Unit(benchmark::kMillisecond);

// A 30 Hz drain's worth of 44.1 kHz output (1470 frames) from a 48 kHz capture.
void resampleSystemAudioBlock(benchmark::State& state)
{
    constexpr int outputFrames = 1470;
    // Four output blocks long. One block uses about 1470 * 48000 / 44100 = 1600 source frames,
    // well within the 5880 held here.
    juce::AudioBuffer<float> source(2, 4 * outputFrames);
    for (int frame = 0; frame < source.getNumSamples(); ++frame)
    {
        const auto value = static_cast<float>(0.5 * std::sin(0.13 * frame));
        source.setSample(0, frame, value);
        source.setSample(1, frame, -value);
    }
    // Every read starts again at source frame 0 and hands over at most the 5880 frames there are.
    // The returned count tells the resampler how much of its buffer was filled; the rest is left
    // untouched.
    const auto read = [&source](juce::AudioBuffer<float>& destination) {
        const int frames = std::min(destination.getNumSamples(), source.getNumSamples());
        for (int channel = 0; channel < 2; ++channel)
            destination.copyFrom(channel, 0, source, channel, 0, frames);
        return frames;
    };
    const nolk::desktop::SystemAudioResampler::Reader reader = read;

    nolk::desktop::SystemAudioResampler resampler;
    resampler.restart();
    resampler.followCaptureRate(48000.0);
    juce::AudioBuffer<float> block(2, outputFrames);
    for (auto _ : state)
        benchmark::DoNotOptimize(resampler.process(48000.0 / 44100.0, block, outputFrames, reader));
    // Counted in output frames, not in the 1600 or so source frames behind them.
    state.SetItemsProcessed(state.iterations() * outputFrames);
}
BENCHMARK(resampleSystemAudioBlock);

} // namespace
