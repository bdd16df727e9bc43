// Preparing Test Gain as an insert at 48000/512: the first preparation, which probes the plug-in
// in a child of the real application and creates it, and a repeat that finds both done. Then the
// audio thread's side: Test Gain through the host against its own processBlock called directly
// (the host's overhead is the difference), and Test Synth rendering part or all of a 512 block.
// Last, the 30 Hz parameter-undo poll over every slot, which holds the slots lock meanwhile.
#include "desktop/pluginhost/DesktopExternalPluginHost.h"
#include "desktop/pluginhost/ExternalPluginDescriptionRules.h"
#include "tests/desktop/PluginInstanceDouble.h"
#include "tests/support/BuildPaths.h"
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

        state = known(NOLK_TEST_GAIN_VST3);
        synthState = known(NOLK_TEST_SYNTH_VST3);
        Access::impl(*host).probeWorker.executable = [] { return juce::File(NOLK_STUDIO_EXECUTABLE); };
    }

    nolk::domain::ExternalPluginInsertState known(const char* bundle)
    {
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile(found, bundle);
        if (found.isEmpty())
            return {};
        Access::impl(*host).knownPlugins.addType(*found.getFirst());
        return nolk::desktop::stateFromDescription(*found.getFirst());
    }

    bool prepare(int blockSize = 512)
    {
        return host->prepareExternalPluginInsert(0, 0, "fx-1", state, 1, 48000.0, blockSize, 2);
    }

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
    nolk::domain::ExternalPluginInsertState synthState;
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

// Test Gain on a block of the argument's frames, through the host.
void BM_InsertThroughHost(benchmark::State& benchState)
{
    const int frames = static_cast<int>(benchState.range(0));
    PreparationBench bench;
    if (! bench.prepare(frames))
        benchState.SkipWithError("Test Gain was not prepared");
    juce::AudioBuffer<float> buffer(2, frames);
    buffer.clear();
    for (auto _ : benchState)
        benchmark::DoNotOptimize(bench.host->processExternalPluginInsert(0, 0, "fx-1", buffer));
}
BENCHMARK(BM_InsertThroughHost)->Arg(64)->Arg(256)->Arg(1024)->Unit(benchmark::kNanosecond);

// The same instance's processBlock called directly, without the host.
void BM_InsertDirect(benchmark::State& benchState)
{
    const int frames = static_cast<int>(benchState.range(0));
    PreparationBench bench;
    if (! bench.prepare(frames))
        benchState.SkipWithError("Test Gain was not prepared");
    auto* processor = Access::impl(*bench.host).slots[0].realtimeProcessor.load();
    juce::AudioBuffer<float> buffer(2, frames);
    buffer.clear();
    juce::MidiBuffer midi;
    for (auto _ : benchState)
        processor->processBlock(buffer, midi);
}
BENCHMARK(BM_InsertDirect)->Arg(64)->Arg(256)->Arg(1024)->Unit(benchmark::kNanosecond);

// Test Synth prepared at 512 holding a note, asked for the argument's frames of a 512 block.
void BM_InstrumentRender(benchmark::State& benchState)
{
    const int frames = static_cast<int>(benchState.range(0));
    PreparationBench bench;
    bench.host->prepareExternalInstrument("inst-1", bench.synthState, 48000.0, 512, 2);
    if (! bench.host->loadStatusForEffectId("inst-1").ok)
        benchState.SkipWithError("Test Synth was not prepared");
    bench.host->noteOnExternalInstrument("inst-1", 69, 100, 0);
    juce::AudioBuffer<float> buffer(2, 512);
    buffer.clear();
    for (auto _ : benchState)
        benchmark::DoNotOptimize(bench.host->processExternalInstrument("inst-1", buffer, 0, frames));
}
BENCHMARK(BM_InstrumentRender)->Arg(32)->Arg(512)->Unit(benchmark::kNanosecond);

// One housekeeping poll of parameter undo over 32 slots of 200 monitored parameters each. The
// argument: 0 for a quiet tick (the usual one), 1 when every slot reports one change per tick.
void BM_ParameterUndoPoll(benchmark::State& benchState)
{
    const bool changing = benchState.range(0) != 0;
    PreparationBench bench;
    auto& impl = Access::impl(*bench.host);
    bench.host->setUndoableActionRecordedCallback([](std::unique_ptr<juce::UndoableAction>, juce::String) {});
    int slotIndex = 0;
    for (auto& slot : impl.slots)
    {
        slot.effectId = "fx-" + std::to_string(slotIndex++);
        auto plugin = std::make_unique<nolk::test::PluginInstanceDouble>();
        for (int index = 0; index < 200; ++index)
            plugin->addHostedParameter(
                std::make_unique<nolk::test::PluginParameterDouble>("Parameter", "p" + juce::String(index)));
        slot.instance = std::move(plugin);
        const juce::ScopedLock lock(slot.lock);
        impl.attachParameterMonitorLocked(slot, slot.effectId);
    }
    float value = 0.0f;
    for (auto _ : benchState)
    {
        if (changing)
        {
            benchState.PauseTiming();
            value = value > 0.5f ? 0.1f : 0.9f;
            for (auto& slot : impl.slots)
                slot.parameterMonitor->audioProcessorParameterChanged(nullptr, 7, value);
            benchState.ResumeTiming();
        }
        impl.flushPendingParameterUndoChanges();
    }
    impl.releaseExternalPluginInserts();
}
BENCHMARK(BM_ParameterUndoPoll)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
