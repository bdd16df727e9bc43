// Time to scan one candidate out of process: the worker started, the plug-in listed in it, the
// result file read back. The real application lists the Test Gain plug-in each time.
#include "desktop/pluginhost/OutOfProcessPluginScanner.h"
#include "tests/support/BuildPaths.h"

#include <benchmark/benchmark.h>

#include <algorithm>

namespace
{

void BM_ScanOneCandidateInAWorker(benchmark::State& state)
{
    juce::VST3PluginFormat format;
    auto options = nolk::desktop::defaultPluginScanWorkerOptions();
    options.executable = [] { return juce::File(NOLK_STUDIO_EXECUTABLE); };
    nolk::desktop::OutOfProcessPluginScanner scanner({}, {}, options);
    const juce::String plugin(NOLK_TEST_GAIN_VST3);

    for (auto _ : state)
    {
        juce::OwnedArray<juce::PluginDescription> found;
        if (!scanner.findPluginTypesFor(format, found, plugin) || found.size() != 1)
        {
            state.SkipWithError("the worker did not list Test Gain");
            break;
        }
    }
}
BENCHMARK(BM_ScanOneCandidateInAWorker)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(20)
    ->ReportAggregatesOnly(true)
    ->ComputeStatistics("max", [](const std::vector<double>& values) {
        return *std::max_element(values.begin(), values.end());
    });

} // namespace
