// Cost of the engine's own work: one block through the pipeline, posting a trigger, and
// preparing a pad that is already cached.

#include "audio/engine/PadAuditionEngine.h"
#include "audio/files/WavFileWriter.h"
#include "sequencer/realtime/PatternPlaybackSnapshot.h"
#include "tests/support/PadAuditionEngineTestAccess.h"

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <array>
#include <memory>

namespace
{

using nolk::audio::AudioCommand;
using nolk::audio::AudioCommandType;
using nolk::audio::PadAuditionEngine;
using nolk::audio::PadAuditionEngineOptions;
using nolk::audio::PadAuditionRequest;

constexpr int blockSize = 512;

// Calls the engine like a stereo device that started with 512-sample blocks.
class BenchDevice
{
public:
    explicit BenchDevice(PadAuditionEngine& audioEngine) : engine(audioEngine), output(2, blockSize)
    {
        // Nothing here calls audioDeviceAboutToStart, so the buses are sized by hand. It happens
        // in the constructor so that they are ready before the first renderBlock.
        engine.prepareMixerBuses(2, blockSize);
        // Taken once because output is never resized. A copied BenchDevice would still point into
        // the buffer of the one it was copied from.
        pointers = { output.getWritePointer(0), output.getWritePointer(1) };
    }

    void renderBlock()
    {
        // No inputs: a null pointer goes with a channel count of 0.
        engine.audioDeviceIOCallbackWithContext(nullptr, 0, pointers.data(), 2, blockSize, context);
    }

private:
    // Not owned. Each benchmark declares its engine before its device, so the device goes first.
    PadAuditionEngine& engine;
    juce::AudioBuffer<float> output;
    std::array<float*, 2> pointers {};
    juce::AudioIODeviceCallbackContext context {};
};

// The baseline for playingBlock: no pattern is published and the transport is not started.
void idleBlock(benchmark::State& state)
{
    auto engine = std::make_unique<PadAuditionEngine>(PadAuditionEngineOptions {});
    BenchDevice device(*engine);
    for (auto _ : state)
        device.renderBlock();
}
BENCHMARK(idleBlock);

// A playing transport over a bar with three notes on every sixteenth: the mixing path with
// its scheduled events and segment splitting.
void playingBlock(benchmark::State& state)
{
    auto engine = std::make_unique<PadAuditionEngine>(PadAuditionEngineOptions {});
    BenchDevice device(*engine);
    auto bar = std::make_unique<nolk::sequencer::PatternPlaybackSnapshot>();
    nolk::sequencer::resetPlaybackSnapshot(*bar);
    bar->sourceId = 1;
    bar->revision = 1;
    bar->playLengthTicks = bar->loopLengthTicks = 384;
    std::uint64_t eventId = 0;
    // Steps at 0, 24, ... 360 give 16 steps of 3 pads: 48 notes, or 96 triggers.
    for (std::int64_t tick = 0; tick < 384; tick += 24)
        for (int pad = 0; pad < 3; ++pad)
        {
            nolk::sequencer::PlaybackTrigger on;
            on.tick = on.noteOnTick = tick;
            on.eventId = ++eventId;
            on.globalPadIndex = static_cast<std::uint8_t>(pad);
            // Copied once the note-on is complete, so the pair shares eventId, pad and noteOnTick.
            // The note at tick 24 ends at 36, half a step later.
            auto off = on;
            off.tick = tick + 12;
            off.noteOn = false;
            nolk::sequencer::appendPlaybackTrigger(*bar, on);
            nolk::sequencer::appendPlaybackTrigger(*bar, off);
        }
    // Has to follow the last append. Triggers go in pad by pad, so their ticks run 0, 12, 0, 12,
    // 0, 12, 24 and are not in time order.
    nolk::sequencer::finaliseSnapshotTriggers(*bar);

    // Published before play() so that the pattern is in place when the first timed block runs.
    nolk::audio::PadAuditionEngineTestAccess::scheduler(*engine).publishPatternSnapshot(*bar);
    nolk::audio::PadAuditionEngineTestAccess::transport(*engine).play();
    for (auto _ : state)
        device.renderBlock();
}
BENCHMARK(playingBlock);

void postTrigger(benchmark::State& state)
{
    auto engine = std::make_unique<PadAuditionEngine>(PadAuditionEngineOptions {});
    BenchDevice device(*engine);
    AudioCommand command;
    command.type = AudioCommandType::triggerPad;
    command.playback.valid = true;
    command.playback.padTrackId = nolk::domain::PadTrackId("pad-track-1-1");
    // Held by shared_ptr, so a copy of the command shares these 4800 frames instead of duplicating
    // them.
    command.playback.audio = std::make_shared<const juce::AudioBuffer<float>>(2, 4800);
    int posted = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(engine->postAudioCommand(command));
        // At most 512 commands are posted between two drains. The 512th pauses the clock, so the
        // rendered block stays out of the measured time.
        if (++posted == 512)
        {
            state.PauseTiming();
            device.renderBlock(); // drains the ring
            posted = 0;
            state.ResumeTiming();
        }
    }
}
BENCHMARK(postTrigger);

// A pad hit whose file and region were prepared before: the cache lookup and the copy.
void preparedPadCacheHit(benchmark::State& state)
{
    // Deletes the file when it goes out of scope. Declared before the engine, it outlives it.
    const juce::TemporaryFile file(".wav");
    {
        // The writer takes over the stream, and the enclosing braces destroy both before the
        // engine opens the file.
        auto writer = nolk::audio::WavFileWriter::createFloat(std::make_unique<juce::FileOutputStream>(file.getFile()),
                                                             48000.0, 2);
        if (writer == nullptr)
        {
            state.SkipWithError("could not write the sample");
            return;
        }
        juce::AudioBuffer<float> noise(2, 48000);
        // A fixed seed writes the same noise on every run, from -0.5 up to just below 0.5.
        juce::Random random(7);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < noise.getNumSamples(); ++i)
                noise.setSample(channel, i, random.nextFloat() - 0.5f);
        writer->writeFromAudioSampleBuffer(noise, 0, noise.getNumSamples());
    }

    auto engine = std::make_unique<PadAuditionEngine>(PadAuditionEngineOptions {});
    PadAuditionRequest request;
    request.padTrackId = nolk::domain::PadTrackId("pad-track-1-1");
    request.sampleFile = file.getFile();
    request.sampleMetadata.lengthInSamples = 48000;
    request.region = { 0.1, 0.9 };
    // The first preparation is done here, untimed, and the loop repeats the identical request.
    // Changing the request in between could time a fresh preparation instead of a lookup.
    if (! engine->preparePadPlayback(request))
    {
        state.SkipWithError("the sample could not be prepared");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(engine->preparePadPlayback(request));
}
BENCHMARK(preparedPadCacheHit);

} // namespace
