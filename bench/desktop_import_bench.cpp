// A long audio file dropped on the song timeline: how long the message thread froze when the
// import ran on it, and how late a message posted to it is delivered while the track area's drop
// runs on the controller's import worker (DesktopAudioImports) instead.
//
// The file is a 20-minute stereo 48 kHz 24-bit WAV (345 MB; NOLK_IMPORT_BENCH_MINUTES changes
// the length), imported with the application's default settings (converted to 44.1 kHz 24-bit).
// Reported per run: the import's wall time; for the worker, the latest and the 99th-percentile
// delivery of a message another thread posts every 10 ms for the whole import, and the longest
// the commit held the message thread. No figure is a pass/fail threshold.

#include "audio/engine/PadAuditionEngine.h"
#include "desktop/controller/DesktopAudioImports.h"
#include "desktop/timeline/TimelineTrackArea.h"
#include "project/ProjectLibraryService.h"
#include "runtime/EngineSessionSequencer.h"
#include "runtime/ProjectSession.h"
#include "ui/theme/ThemeSettings.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace
{

using namespace nolk;
using Clock = std::chrono::steady_clock;

double minutes()
{
    const auto* text = std::getenv("NOLK_IMPORT_BENCH_MINUTES");
    const double value = text != nullptr ? std::atof(text) : 20.0;
    return value > 0.0 ? value : 20.0;
}

// A folder of the system's temporary folder, removed with everything in it.
struct ScratchFolder
{
    ScratchFolder()
    {
        folder.createDirectory();
    }
    ~ScratchFolder() { folder.deleteRecursively(); }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const juce::File folder =
        juce::File::getSpecialLocation(juce::File::tempDirectory).getNonexistentChildFile("nolk-import-bench", {});
};

// The long file, written once per process.
const juce::File& longWav()
{
    static const ScratchFolder scratch;
    static const juce::File file = [] {
        const auto dir = scratch.folder;
        const auto wav = dir.getChildFile("long take.wav");
        juce::WavAudioFormat format;
        std::unique_ptr<juce::AudioFormatWriter> writer(
            format.createWriterFor(new juce::FileOutputStream(wav), 48000.0, 2, 24, {}, 0));
        juce::AudioBuffer<float> block(2, 48000);
        const auto frames = static_cast<std::int64_t>(minutes() * 60.0 * 48000.0);
        for (std::int64_t written = 0; writer != nullptr && written < frames; written += block.getNumSamples())
        {
            for (int channel = 0; channel < 2; ++channel)
                for (int index = 0; index < block.getNumSamples(); ++index)
                    block.setSample(channel, index,
                                    0.4f * static_cast<float>(std::sin(0.0577 * static_cast<double>(written + index)
                                                                       * (channel + 1))));
            writer->writeFromAudioSampleBuffer(block, 0,
                                               static_cast<int>(std::min<std::int64_t>(block.getNumSamples(),
                                                                                       frames - written)));
        }
        return wav;
    }();
    return file;
}

// A session of its own in a library of its own, with the application's import settings.
struct ImportProject
{
    ScratchFolder scratch;

    ImportProject()
    {
        project::ProjectLibraryOptions options;
        options.libraryDirectory = scratch.folder.getChildFile("library");
        options.operationsDirectory = scratch.folder.getChildFile("operations");
        session = std::make_unique<runtime::ProjectSession>(domain::createDefaultDesktopProject(),
                                                            project::ProjectLibraryService { std::move(options) });
        audio::AudioAssetImportOptions importOptions;
        importOptions.sampleRate = 44100.0;
        importOptions.bitDepth = 2;
        session->setAudioAssetImportOptions(importOptions);
        sequencer.setSequencerTempoBpm(120.0);
    }

    std::unique_ptr<runtime::ProjectSession> session;
    std::unique_ptr<audio::PadAuditionEngine> engine =
        std::make_unique<audio::PadAuditionEngine>(audio::PadAuditionEngineOptions {});
    runtime::EngineSessionSequencer sequencer { *engine };
};

void BM_ImportOnTheMessageThread(benchmark::State& state)
{
    const auto& wav = longWav();
    double seconds = 0.0;
    for (auto _ : state)
    {
        ImportProject project;
        const auto start = Clock::now();
        const auto imported = project.session->importAudioFileToSongTimeline(wav, 0, project.sequencer, 0, 0, {});
        seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (! imported.ok)
            state.SkipWithError(imported.message.toRawUTF8());
    }
    state.counters["frozenSeconds"] = seconds;
}

void BM_MessageDeliveryDuringAWorkerImport(benchmark::State& state)
{
    const auto& wav = longWav();
    const juce::ScopedJuceInitialiser_GUI juce;
    ui::ThemeSettings theme;
    double importSeconds = 0.0;
    double longestCommitMs = 0.0;
    // Shared with the probes: one still queued when the run ends finds it alive.
    struct Delays
    {
        std::mutex lock;
        std::vector<double> milliseconds;
    };
    const auto delivered = std::make_shared<Delays>();

    for (auto _ : state)
    {
        ImportProject project;
        desktop::DesktopBackgroundWorkers workers;
        desktop::DesktopAudioImports imports { { *project.session, workers, theme, {}, {} } };
        // The drop as the SONG timeline takes it: the area builds the import and its commit,
        // which places the clip, publishes the song to the engine and rebuilds the rows; the
        // commit is timed here.
        desktop::TimelineViewState view;
        desktop::TimelineTrackArea area(theme, *project.session, view);
        area.setSize(1200, 2000);
        area.setAuditionEngine(project.engine.get());
        area.rebuildRows();
        juce::String refusal;
        area.onShowMessage = [&refusal](const juce::String& message) { refusal = message; };
        bool placed = false;
        area.onStartAudioImport = [&](runtime::BackgroundAudioImport import) {
            import.commit = [&, commit = std::move(import.commit)](std::vector<audio::PreparedAudioAsset> prepared,
                                                                   const juce::String& name) {
                const auto start = Clock::now();
                const auto problem = commit(std::move(prepared), name);
                longestCommitMs = std::max(longestCommitMs,
                                           std::chrono::duration<double, std::milli>(Clock::now() - start).count());
                placed = problem.isEmpty();
                return problem;
            };
            return imports.start(std::move(import));
        };
        // Below the last row: the file makes a new audio track.
        const auto canvas = area.canvasBounds();
        int rowsBottom = canvas.getY();
        for (const auto& row : area.getRows())
            rowsBottom += row.height;
        const juce::Point<int> dropPoint(canvas.getX() + 4, std::min(rowsBottom + 10, canvas.getBottom() - 2));

        // A thread of its own posts a message every 10 ms for the whole import, the commit
        // included: how late each arrives is how long the window would not have answered.
        std::atomic<bool> probing { true };
        std::thread prober([&probing, delivered] {
            while (probing)
            {
                const auto posted = Clock::now();
                juce::MessageManager::callAsync([posted, delivered] {
                    const std::lock_guard<std::mutex> lock(delivered->lock);
                    delivered->milliseconds.push_back(
                        std::chrono::duration<double, std::milli>(Clock::now() - posted).count());
                });
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });

        const auto start = Clock::now();
        area.dropNativeAudioFile(wav, dropPoint);
        while (imports.isImporting())
            juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
        importSeconds = std::chrono::duration<double>(Clock::now() - start).count();
        probing = false;
        prober.join();
        juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
        if (! placed)
            state.SkipWithError(("the import was not placed: " + refusal).toRawUTF8());
    }

    const std::lock_guard<std::mutex> lock(delivered->lock);
    auto& delays = delivered->milliseconds;
    std::sort(delays.begin(), delays.end());
    state.counters["importSeconds"] = importSeconds;
    state.counters["messages"] = static_cast<double>(delays.size());
    state.counters["maxDeliveryMs"] = delays.empty() ? 0.0 : delays.back();
    state.counters["p99DeliveryMs"] = delays.empty() ? 0.0 : delays[delays.size() * 99 / 100];
    state.counters["commitMs"] = longestCommitMs;
}

BENCHMARK(BM_ImportOnTheMessageThread)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_MessageDeliveryDuringAWorkerImport)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

} // namespace
