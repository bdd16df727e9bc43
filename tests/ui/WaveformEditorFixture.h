#pragma once

// A waveform editor in a real window on the private display with a ready sample, its clock and
// timers driven by the test, and every callback recorded as a line of text.
#include "tests/support/GeneratedAudioFiles.h"
#include "tests/support/InProcessGuiTest.h"
#include "tests/support/ManualUiClock.h"
#include "tests/support/TemporaryFolder.h"
#include "ui/padeditor/WaveformPreviewComponent.h"
#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

namespace nolk::test
{

// Full-scale square wave: every one of the 2048 peaks spans -0.9..0.9.
inline bool writeSquareWav(const juce::File& file, std::int64_t frames = 44100)
{
    GeneratedAudio audio;
    audio.numChannels = 1;
    audio.numFrames = frames;
    audio.sample = [](int, std::int64_t frame) { return frame % 2 == 0 ? 0.9f : -0.9f; };
    return GeneratedAudioFiles::writeWav(file, audio);
}

// Loads the file into the editor's model without the peak cache and waits until it is ready.
inline bool loadReady(ui::WaveformPreviewComponent& waveform, const juce::File& file)
{
    audio::WaveformPreviewLoadOptions options;
    options.peakCacheMode = 0;
    waveform.model().loadFromFileAsync(file, options);
    return InProcessGuiTest::pumpUntil(
        [&waveform] { return waveform.model().state() != audio::WaveformPreviewState::loading; })
           && waveform.model().state() == audio::WaveformPreviewState::ready;
}

class WaveformEditorFixture : public InProcessGuiTest
{
protected:
    // The waveform area is 600 x 220 at (58, 58) in the window.
    static constexpr int areaX = 58;
    static constexpr int areaY = 58;
    static constexpr int areaWidth = 600;
    static constexpr int areaHeight = 220;

    void SetUp() override
    {
        InProcessGuiTest::SetUp();
        ASSERT_TRUE(writeSquareWav(folder.file("square.wav")));
        window = std::make_unique<TestWindow>(juce::Rectangle<int>(40, 40, 720, 340));
        window->addAndMakeVisible(waveform);
        waveform.setBounds(50, 50, areaWidth + 16, areaHeight + 16);
        input = std::make_unique<PeerInput>(*window);
        ASSERT_TRUE(loadReady(waveform, folder.file("square.wav")));
        waveform.setRegionEditable(true);
        record();
    }

    void TearDown() override
    {
        window->removeAllChildren();
        window.reset();
    }

    void record()
    {
        waveform.onRegionChanged = [this](domain::SampleRegion r) {
            calls.add("region " + juce::String(r.startNormalized, 4) + ".." + juce::String(r.endNormalized, 4));
        };
        waveform.onAdsrChanged = [this](domain::AdsrEnvelope) { calls.add("adsr"); };
        waveform.onLoopRegionChanged = [this](double, double) { calls.add("loop"); };
        waveform.onLoopReleaseChanged = [this](double) { calls.add("release"); };
        waveform.onLoopCrossfadeChanged = [this](double) { calls.add("crossfade"); };
        waveform.onLoopActiveChanged = [this](bool active) { calls.add(active ? "active on" : "active off"); };
        waveform.onChopCueMoved = [this](int index, double) { calls.add("cue " + juce::String(index)); };
        waveform.onChopSliceSelected = [this](int slice) { calls.add("slice " + juce::String(slice)); };
        waveform.onDragGestureBegin = [this] { calls.add("begin"); };
        waveform.onDragGestureEnd = [this] { calls.add("end"); };
        waveform.onPadDragStart = [this](const juce::MouseEvent&) { calls.add("pad drag"); };
    }

    // A point of the waveform area, in the window.
    static juce::Point<float> at(float x, float y) { return { x + 50.0f, y + 50.0f }; }
    static float xOf(double normalized) { return static_cast<float>(areaX - 50) + areaWidth * static_cast<float>(normalized); }

    // Press, then `events` drag events 10 ms apart moving towards `to`, then release 10 ms later.
    void drag(juce::Point<float> from, juce::Point<float> to, int events = 10,
              juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier)
    {
        input->press(from, buttons);
        for (int i = 1; i <= events; ++i)
        {
            clock.advance(10);
            input->dragTo(from + (to - from) * (static_cast<float>(i) / static_cast<float>(events)));
        }
        clock.advance(10);
        input->release(to);
    }

    int count(const juce::String& call) const
    {
        int n = 0;
        for (const auto& c : calls)
            n += c == call ? 1 : 0;
        return n;
    }

    TemporaryFolder folder;
    ManualUiClock clock;
    ui::ThemeSettings theme;
    // The clock starts at 1 s: a publish time of 0 means "nothing published yet".
    ui::WaveformPreviewComponent waveform { theme, [this] { return 1000.0 + static_cast<double>(clock.now()); },
                                            clock.timers() };
    std::unique_ptr<TestWindow> window;
    std::unique_ptr<PeerInput> input;
    juce::StringArray calls;
};

} // namespace nolk::test
