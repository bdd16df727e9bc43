// One refreshPads pass of the pad grid over the default desktop project in each pad mode (it
// runs on every session notification), and how many cell repaints a pass asks for.
#include "domain/PadSource.h"
#include "domain/ProjectModel.h"
#include "runtime/ProjectSession.h"
#include "ui/pads/PadGridComponent.h"
#include "ui/theme/ThemeSettings.h"

#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
using namespace nolk;

// Counts the repaint requests of the cell it is attached to.
class RepaintCounter final : public juce::CachedComponentImage
{
public:
    explicit RepaintCounter(std::int64_t& total) : count(total) {}
    void paint(juce::Graphics&) override {}
    // JUCE asks the attached image before it passes a repaint on. Returning false ends the request
    // here, so it is counted but never reaches the parent or a window.
    bool invalidateAll() override
    {
        ++count;
        return false;
    }
    bool invalidate(const juce::Rectangle<int>&) override
    {
        ++count;
        return false;
    }
    void releaseResources() override {}

private:
    std::int64_t& count;
};

void refreshPadsPass(benchmark::State& state)
{
    // Declared first so that it is destroyed last: the components below need JUCE's GUI state for
    // as long as they live.
    const juce::ScopedJuceInitialiser_GUI framework;
    ui::ThemeSettings theme;
    runtime::ProjectSession session(domain::createDefaultDesktopProject());
    const domain::PadTrackId source { domain::GroupId { 1 }, 1 };
    domain::AudioSampleSource sample;
    sample.asset.assetId = "bench";
    sample.asset.packageRelativeAssetPath = "assets/bench.wav";
    sample.metadata.sampleRate = 48000.0;
    sample.metadata.lengthInSamples = 48000;
    session.setPadSource(source, domain::PadSource::audioSampleSource(sample));
    domain::ChopCuePoints cues;
    cues.cueCount = 8;
    // Spreads the cues evenly from the start: 0, 0.125, 0.25 and so on up to 0.875.
    for (int i = 0; i < cues.cueCount; ++i)
        cues.cuePositionsNormalized[static_cast<std::size_t>(i)] = i / 8.0;
    session.setPadChopCuePoints(source, cues);

    ui::PadGridComponent grid(theme, session, ui::PadInteractionPlatform::desktop);
    grid.setBounds(0, 0, 300, 300);
    std::int64_t repaints = 0;
    for (std::size_t cell = 0; cell < 16; ++cell)
    {
        grid.cell(cell).setVisible(true);
        // The cell takes ownership of the counter. All 16 counters add to the one total. A hidden
        // component drops its repaint requests before they reach the image, hence the setVisible
        // call above.
        grid.cell(cell).setCachedComponentImage(new RepaintCounter(repaints));
    }
    grid.setVisible(true);
    grid.setChordsSourcePad(source);
    grid.setLevelsSourcePad(source);
    grid.setChopSourcePad(source);
    grid.setPadMode(static_cast<ui::PadMode>(state.range(0)));
    grid.refreshPads();

    // The setup and the first refresh have already asked for repaints; only those of the timed
    // passes should count.
    repaints = 0;
    for (auto _ : state)
        grid.refreshPads();
    // The total is divided by the number of passes, so 1600 requests over 100 passes are reported
    // as 16.
    state.counters["cellRepaintsPerPass"]
        = benchmark::Counter(static_cast<double>(repaints) / static_cast<double>(state.iterations()));
    // The same argument picks the label here and the pad mode above, so the labels have to stay in
    // the order of the PadMode values.
    state.SetLabel(std::array { "PADS", "NOTES", "CHORDS", "LEVELS", "SLICES" }[static_cast<std::size_t>(state.range(0))]);
}

// DenseRange includes both ends, which gives five runs, one for each label.
BENCHMARK(refreshPadsPass)->DenseRange(0, 4);

} // namespace
