/*
 * Drives a recorder without real hardware or a message loop, so a test decides when audio arrives
 * and when it is drained. A test calls startDevice, sets signal, plays the transport and starts
 * the recorder; render then pushes input through the engine, and firing the timer or stopping the
 * recorder moves the captured frames into the take files. readTake loads such a file back for
 * comparison. framesFed links the steps, as it numbers the device frames that signal is asked for.
 */
#pragma once

#include "audio/engine/PadAuditionEngine.h"
#include "desktop/recording/DesktopSystemAudioCapture.h"
#include "desktop/recording/DesktopTimelineInputRecorder.h"
#include "tests/desktop/ManualDrainTimer.h"
#include "tests/support/CapturingLogger.h"
#include "tests/support/FakeAudioIODevice.h"
#include "tests/support/FakeSystemAudioCaptureBackend.h"
#include "tests/support/OfflineAudioDriver.h"
#include "tests/support/PadAuditionEngineTestAccess.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <functional>
#include <memory>

namespace nolk::desktop::test
{

// A take file as it was written.
struct RecordedTake
{
    // Stays false when no reader could be made; the other fields then keep their defaults.
    bool opened { false };
    int bitsPerSample { 0 };
    bool floatingPoint { false };
    int channels { 0 };
    double sampleRate { 0.0 };
    std::int64_t frames { 0 };
    juce::AudioBuffer<float> samples;
};

inline RecordedTake readTake(const juce::File& file)
{
    RecordedTake take;
    juce::WavAudioFormat format;
    // The reader takes over the released stream; the flag has the stream deleted if opening fails.
    std::unique_ptr<juce::AudioFormatReader> reader(format.createReaderFor(file.createInputStream().release(), true));
    if (reader == nullptr)
        return take;
    take.opened = true;
    take.bitsPerSample = static_cast<int>(reader->bitsPerSample);
    take.floatingPoint = reader->usesFloatingPointData;
    take.channels = static_cast<int>(reader->numChannels);
    take.sampleRate = reader->sampleRate;
    take.frames = reader->lengthInSamples;
    take.samples.setSize(take.channels, static_cast<int>(take.frames));
    // Both channel flags are set, so left and right are read separately and a test can tell them
    // apart.
    reader->read(&take.samples, 0, static_cast<int>(take.frames), 0, true, true);
    return take;
}

// An engine on a device with inputs, driven block by block from the test's thread; a
// system-audio capture over a fake backend; and the recorder over both, with a drain timer the
// test fires and a staging root of its own.
class TimelineInputRecorderTest : public ::testing::Test
{
protected:
    using InputSignal = std::function<float(int channel, std::int64_t frame)>;
    using Target = DesktopTimelineInputRecorder::TargetSpec;

    // The driver's buffers are made for this many frames, so a block passed to render must not be
    // larger.
    static constexpr int maximumBlock = 4096;

    // Has to run before render, which uses the driver made here. The device has two outputs
    // whatever the number of inputs.
    void startDevice(int inputs, double rate = 48000.0, int blockSize = 512)
    {
        device = std::make_unique<nolk::test::FakeAudioIODevice>(
            nolk::test::FakeAudioDeviceSetup { rate, blockSize, 2, inputs });
        driver = std::make_unique<nolk::test::OfflineAudioDriver>(
            *engine, *device, nolk::test::OfflineDriverBuffers { 2, inputs, maximumBlock });
        driver->start();
    }

    // Renders frames in blocks; input channel c of device frame f carries signal(c, f).
    void render(std::int64_t frames, int blockSize = 512)
    {
        // The last block may be shorter: 2047 frames in blocks of 1000 become 1000, 1000 and 47.
        while (frames > 0)
        {
            const int block = static_cast<int>(std::min<std::int64_t>(frames, blockSize));
            auto& input = driver->input();
            // Every input channel is rewritten for each block, with silence when no signal is set,
            // so nothing of the previous block is heard again.
            for (int channel = 0; channel < input.getNumChannels(); ++channel)
                for (int frame = 0; frame < block; ++frame)
                    input.setSample(channel, frame, signal ? signal(channel, framesFed + frame) : 0.0f);
            driver->renderBlock(block);
            framesFed += block;
            frames -= block;
        }
    }

    // Just names the folder; a successful start creates it.
    juce::File recordings() const { return staging.file("recordings"); }

    // Declared before the recorder, as is the capture, because the recorder is built on both.
    // Members are destroyed in reverse order, so the recorder goes first.
    std::unique_ptr<audio::PadAuditionEngine> engine { makeEngine() };
    std::unique_ptr<nolk::test::FakeAudioIODevice> device;
    std::unique_ptr<nolk::test::OfflineAudioDriver> driver;
    InputSignal signal;
    // Runs on when startDevice is called again; a test whose signal depends on the frame number
    // resets it.
    std::int64_t framesFed { 0 };

    // Shared with the fake backend, so a test can still steer and watch the backend after the
    // capture has taken it.
    std::shared_ptr<nolk::test::FakeSystemAudioCaptureState> systemAudio {
        std::make_shared<nolk::test::FakeSystemAudioCaptureState>()
    };
    DesktopSystemAudioCapture capture { std::make_unique<nolk::test::FakeSystemAudioCaptureBackend>(systemAudio) };
    // The recorder owns the timer; this plain pointer lets the test fire it and must not be
    // deleted. It has to be declared before the recorder, whose initialiser reads it.
    ManualDrainTimer* timer { new ManualDrainTimer };
    DesktopTimelineInputRecorder recorder { *engine, capture, std::unique_ptr<RecordingDrainTimer>(timer) };

    nolk::test::TemporaryFolder staging;
    nolk::test::CapturingLogger logger;

private:
    // Static because it runs while the fixture's first member is initialised, before the others
    // exist.
    static std::unique_ptr<audio::PadAuditionEngine> makeEngine()
    {
        auto made = std::make_unique<audio::PadAuditionEngine>(audio::PadAuditionEngineOptions {});
        audio::PadAuditionEngineTestAccess::drainAudioCommands(*made, true);
        return made;
    }
};

} // namespace nolk::desktop::test
