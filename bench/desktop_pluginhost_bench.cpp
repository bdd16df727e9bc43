// Preparing Test Gain as an insert at 48000/512: the first preparation, which probes the plug-in
// in a child of the real application and creates it, and a repeat that finds both done.
#include "desktop/pluginhost/DesktopExternalPluginHost.h"
#include "desktop/pluginhost/ExternalPluginDescriptionRules.h"
#include "tests/support/DesktopExternalPluginHostTestAccess.h"
#include "tests/support/IsolatedEnvironment.h"
#include "tests/support/TemporaryFolder.h"
#include "ui/theme/ThemeSettings.h"

#include <benchmark/benchmark.h>

namespace
{
using Access = nolk::desktop::DesktopExternalPluginHostTestAccess;

struct PreparationBench
{
    PreparationBench()
    {
        juce::PropertiesFile::Options options;
        options.applicationName = "Nolk Studio";
        options.filenameSuffix = "settings";
        options.folderName = folder.file("settings").getFullPathName();
        properties.setStorageParameters(options);
        host = std::make_unique<nolk::desktop::DesktopExternalPluginHost>(properties, theme);

        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile(found, NOLK_TEST_GAIN_VST3);
        if (! found.isEmpty())
        {
            Access::impl(*host).knownPlugins.addType(*found.getFirst());
            state = nolk::desktop::stateFromDescription(*found.getFirst());
        }
        Access::impl(*host).probeWorker.executable = [] { return juce::File(NOLK_STUDIO_EXECUTABLE); };
    }

    bool prepare() { return host->prepareExternalPluginInsert(0, 0, "fx-1", state, 1, 48000.0, 512, 2); }

    // As a new host would be: no slot taken and no probe kept.
    void forget()
    {
        host->retainExternalPluginInserts({});
        Access::impl(*host).probeCache.clear();
    }

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    nolk::test::TemporaryFolder folder;
    nolk::test::IsolatedEnvironment environment { folder };
    juce::ApplicationProperties properties;
    nolk::ui::ThemeSettings theme;
    std::unique_ptr<nolk::desktop::DesktopExternalPluginHost> host;
    nolk::domain::ExternalPluginInsertState state;
};

void BM_FirstPreparationWithProbe(benchmark::State& benchState)
{
    PreparationBench bench;
    for (auto _ : benchState)
    {
        benchState.PauseTiming();
        bench.forget();
        benchState.ResumeTiming();
        if (! bench.prepare())
            benchState.SkipWithError("Test Gain was not prepared");
    }
}
BENCHMARK(BM_FirstPreparationWithProbe)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(3)
    ->ReportAggregatesOnly(true);

void BM_CachedRepeatPreparation(benchmark::State& benchState)
{
    PreparationBench bench;
    if (! bench.prepare())
        benchState.SkipWithError("Test Gain was not prepared");
    for (auto _ : benchState)
        benchmark::DoNotOptimize(bench.prepare());
}
BENCHMARK(BM_CachedRepeatPreparation)->Unit(benchmark::kMicrosecond)->Repetitions(3)->ReportAggregatesOnly(true);

} // namespace
