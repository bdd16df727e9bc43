// The pad editor's waveform: one full paint of a 600 x 220 waveform with 2048 peaks in each
// editing mode, and what a moving playhead costs per display frame.
#include "ui/drawing/PlayheadDirtyRegions.h"
#include "ui/padeditor/WaveformPreviewComponent.h"
#include "ui/theme/ThemeSettings.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace
{
using nolk::ui::WaveformPreviewComponent;

// One GUI context and one ready waveform for every benchmark of the run.
struct Fixture
{
    Fixture()
    {
        file = juce::File::createTempFile(".wav");
        {
            // The enclosing block destroys the writer before loading begins, so the header is
            // final and the data flushed when the file is read.
            juce::WavAudioFormat wav;
            std::unique_ptr<juce::AudioFormatWriter> writer(
                wav.createWriterFor(new juce::FileOutputStream(file), 44100.0, 1, 16, {}, 0));
            juce::AudioBuffer<float> buffer(1, 44100 * 4);
            // A steady tone whose level switches every 3000 samples, between 0.8 and 0.24, so the
            // drawn waveform is not one even band.
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample(0, i, 0.8f * std::sin(static_cast<float>(i) * 0.05f) * ((i / 3000) % 2 == 0 ? 1.0f : 0.3f));
            writer->writeFromAudioSampleBuffer(buffer, 0, buffer.getNumSamples());
        }
        waveform = std::make_unique<WaveformPreviewComponent>(theme);
        waveform->setSize(600 + 16, 220 + 16);
        nolk::audio::WaveformPreviewLoadOptions options;
        options.peakCacheMode = 0;
        waveform->model().loadFromFileAsync(file, options);
        // Runs the message loop while waiting, so that messages posted to this thread are
        // delivered. It gives up after 2000 turns of 5 ms, about 10 seconds, without reporting it;
        // the paint benchmark checks the state itself.
        for (int i = 0; i < 2000 && waveform->model().state() != nolk::audio::WaveformPreviewState::ready; ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
        waveform->setRegionEditable(true);
        waveform->setRegion({ 0.1, 0.9 }, 0.0001);
    }

    ~Fixture()
    {
        // The component goes first, while the theme and the GUI context still exist and before its
        // source file is deleted.
        waveform.reset();
        file.deleteFile();
    }

    // Declared first so that JUCE is running before the other members are built and shuts down
    // after they are gone. The theme likewise precedes the component that is constructed with it.
    juce::ScopedJuceInitialiser_GUI gui;
    nolk::ui::ThemeSettings theme;
    juce::File file;
    std::unique_ptr<WaveformPreviewComponent> waveform;
};

Fixture& fixture()
{
    static Fixture shared;
    return shared;
}

// The values serve as benchmark arguments, and the registration runs from the first to the last. A
// mode added after chop needs that range extended.
enum Mode
{
    regionHandles,
    loopEditor,
    envelope,
    chop,
};

void BM_WaveformPaint(benchmark::State& state)
{
    auto& waveform = *fixture().waveform;
    if (waveform.model().state() != nolk::audio::WaveformPreviewState::ready)
    {
        state.SkipWithError("the waveform never became ready");
        return;
    }
    const auto mode = static_cast<Mode>(state.range(0));
    // The component is shared between runs, so all three switches are set each time, or the
    // previous mode's editor would stay on. For regionHandles all three are off.
    waveform.setLoopEditorVisible(mode == loopEditor);
    waveform.setAdsrOverlayVisible(mode == envelope);
    waveform.setChopEditorVisible(mode == chop);
    waveform.setAdsr({ 0.1, 1.0, 0.2, 0.6, 0.2 });
    waveform.setLoopRegion(0.3, 0.6);
    waveform.setChopCuePoints({ 0.0, 0.2, 0.4, 0.6, 0.8 }, 0.0001);
    waveform.setChopActiveSliceIndex(2);

    // Allocated once outside the loop, so the timing covers painting and not the image's creation.
    // Each pass draws over the one before.
    juce::Image image(juce::Image::ARGB, waveform.getWidth(), waveform.getHeight(), true);
    for (auto _ : state)
    {
        // A new context per pass starts from default clip, transform and colour instead of what
        // the last paint left.
        juce::Graphics g(image);
        waveform.paintEntireComponent(g, true);
        benchmark::DoNotOptimize(image.getPixelAt(300, 110));
    }
    state.counters["peaks"] = static_cast<double>(waveform.model().peaks().size());
}
BENCHMARK(BM_WaveformPaint)->ArgName("mode")->DenseRange(regionHandles, chop)->Unit(benchmark::kMicrosecond);

// One display frame of playback: the line moves by one frame's worth at 60 Hz through a one
// second sample and only the two strips under the old and new line are redrawn.
void BM_PlayheadFramePixels(benchmark::State& state)
{
    const juce::Rectangle<int> overlay(0, 0, 600, 220);
    double position = 0.0;
    double pixels = 0.0;
    std::int64_t frames = 0;
    for (auto _ : state)
    {
        // A step is 10 of the 600 pixels. When the next one would pass the end, the line jumps
        // back to 0 and the two strips lie far apart.
        const auto next = position + 1.0 / 60.0 > 1.0 ? 0.0 : position + 1.0 / 60.0;
        const auto strips = nolk::ui::playheadDirtyRegions(600.0 * position, 600.0 * next, overlay, 2, 5);
        auto frame = static_cast<double>(strips.oldStrip.getWidth() * strips.oldStrip.getHeight());
        // Identical strips count once. Strips that differ but overlap are both counted in full.
        if (strips.newStrip != strips.oldStrip)
            frame += static_cast<double>(strips.newStrip.getWidth() * strips.newStrip.getHeight());
        pixels += frame;
        ++frames;
        position = next;
        benchmark::DoNotOptimize(pixels);
    }
    state.counters["pixels_per_frame"] = frames > 0 ? pixels / static_cast<double>(frames) : 0.0;
    // The share of the 132000 pixels in the overlay: 2640 redrawn pixels a frame would give 0.02.
    // The check on frames avoids dividing by zero.
    state.counters["of_the_area"] = frames > 0 ? pixels / static_cast<double>(frames) / (600.0 * 220.0) : 0.0;
}
BENCHMARK(BM_PlayheadFramePixels);

} // namespace
