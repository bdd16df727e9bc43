// The pad modes' two costs outside the user's clicks: one playback-highlight poll of the pads
// page over the 128 pads of the default project (it runs 20 times a second), with 16 of them
// sounding; and the DETECT envelope read of 1- and 10-minute 48 kHz stereo files (it runs on
// its worker, so it costs latency, not interface time).
#include "audio/engine/PadAuditionEngine.h"
#include "audio/engine/PadAuditionEngineOptions.h"
#include "domain/ProjectModel.h"
#include "runtime/ProjectSession.h"
#include "tests/support/PadAuditionEngineTestAccess.h"
#include "ui/padeditor/ChopTransientDetection.h"
#include "ui/pads/PadsWorkspaceComponent.h"
#include "ui/theme/ThemeSettings.h"

#include <benchmark/benchmark.h>

#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>

namespace
{
using namespace nolk;

juce::JUCEApplicationBase* noApplication()
{
    return nullptr;
}

void highlightPoll(benchmark::State& state)
{
    // The framework handles the X errors of a display without a window manager itself only when
    // it believes it runs as an application.
    juce::JUCEApplicationBase::createInstance = &noApplication;
    const juce::ScopedJuceInitialiser_GUI framework;
    ui::ThemeSettings theme;
    runtime::ProjectSession session(domain::createDefaultDesktopProject());
    // Engines live on the heap.
    const auto ownedEngine = std::make_unique<audio::PadAuditionEngine>(audio::PadAuditionEngineOptions {});
    auto& engine = *ownedEngine;
    ui::PadsWorkspaceComponent page(theme, session, ui::PadsWorkspaceComponent::LayoutMode::desktop, true);
    page.setBounds(0, 0, 1200, 400);
    page.addToDesktop(juce::ComponentPeer::windowAppearsOnTaskbar);
    page.setVisible(true);
    if (! page.isShowing())
    {
        state.SkipWithError("the page needs a display to show on");
        return;
    }
    double now = 0.0;
    page.setPlaybackClock([&now] { return now; });
    page.setAuditionEngine(&engine);
    std::uint32_t serial = 1;
    for (auto _ : state)
    {
        // Every third poll 16 pads of group A start again, as a busy pattern would.
        if (static_cast<int>(now) % 150 == 0)
        {
            ++serial;
            for (std::uint16_t pad = 1; pad <= 16; ++pad)
            {
                audio::PadPlayheadSnapshot snapshot;
                snapshot.active = true;
                snapshot.triggerSerial = serial;
                audio::PadAuditionEngineTestAccess::publishPlayhead(engine, { domain::GroupId { 1 }, pad }, snapshot);
            }
        }
        page.refreshPlaybackPadHighlights();
        now += 50.0;
    }
    page.setAuditionEngine(nullptr);
    page.removeFromDesktop();
}
BENCHMARK(highlightPoll)->Unit(benchmark::kMicrosecond);

juce::File writeLongFile(int minutes)
{
    const auto file = juce::File::getSpecialLocation(juce::File::tempDirectory)
                          .getChildFile("nolk-detect-bench-" + juce::String(minutes) + ".wav");
    if (file.existsAsFile())
        return file;
    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatWriter> writer(
        format.createWriterFor(new juce::FileOutputStream(file), 48000.0, 2, 16, {}, 0));
    if (writer == nullptr)
        return {};
    const int block = 48000;
    juce::AudioBuffer<float> buffer(2, block);
    for (int second = 0; second < minutes * 60; ++second)
    {
        for (int frame = 0; frame < block; ++frame)
        {
            // A decaying hit every quarter second over a quiet tone.
            const auto sinceHit = frame % 12000;
            const auto value = 0.8f * std::exp(-static_cast<float>(sinceHit) / 1500.0f)
                               + 0.05f * std::sin(static_cast<float>(frame) * 0.05f);
            buffer.setSample(0, frame, value);
            buffer.setSample(1, frame, value);
        }
        writer->writeFromAudioSampleBuffer(buffer, 0, block);
    }
    return file;
}

void detectEnvelope(benchmark::State& state)
{
    const auto minutes = static_cast<int>(state.range(0));
    const auto file = writeLongFile(minutes);
    if (! file.existsAsFile())
    {
        state.SkipWithError("could not write the file");
        return;
    }
    const auto length = static_cast<long long>(minutes) * 60 * 48000;
    int cues = 0;
    for (auto _ : state)
    {
        const auto result = ui::detectChopCuePoints(file, 50, length);
        cues = result.cuePoints.cueCount;
        benchmark::DoNotOptimize(cues);
    }
    state.counters["cues"] = cues;
}
BENCHMARK(detectEnvelope)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

} // namespace
