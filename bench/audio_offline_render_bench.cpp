// A song export rendered offline as the session's export does: a private render-ahead engine
// with 512 voices driven in blocks of 512 frames and streamed into a float WAV. The song is a
// busy one laid out over the whole range (8 groups of pads on eighths, 4 tracks of clips, 32
// inserts). Reported per run: the wall time, the real-time factor, the seconds before the first
// block (set-up) and after the last (engine tear-down and file close), the peak resident
// memory of the process during the run and the private engine's health counters.
//
// Three runs with a musician's mix: one and ten minutes at 48000 Hz (the file is streamed, so
// the memory should not grow with the length), and 700 s at 44100 Hz, whose file must hold all
// 30,870,000 frames. One more renders the minute at 48000 Hz from samples and clips at 44100 Hz,
// the usual library on the usual device, so every voice and clip is resampled. Two more repeat
// the one- and ten-minute runs with the mix the scenario first had. Run it on two cores with
// `taskset -c 0,1`. No figure is a pass/fail threshold.

#include "bench/PeakResidentMemory.h"
#include "audio/engine/OfflineArrangementRun.h"
#include "audio/engine/OfflineRenderer.h"
#include "audio/engine/PadAuditionEngine.h"
#include "sequencer/SequencerArrangementEngine.h"
#include "tests/support/BusyProjectScenario.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>

namespace
{

using namespace nolk;
using Scenario = test::BusyProjectScenario;

constexpr std::int64_t ticksPerSecond = 192; // at 120 BPM
constexpr std::int64_t section = Scenario::loopTicks;

bool failed(std::string& error, const char* reason)
{
    error = reason;
    return false;
}

// The busy scenario's pads, clips and inserts, with the pads on eighths and every section of
// four bars holding pattern clips of all groups and a clip on every track, until the end. The
// samples are written at sampleRate.
bool arrangeSong(const juce::File& folder, double sampleRate, std::int64_t endTick, Scenario::Mix mix,
                 audio::OfflineArrangementRun& run, std::string& error)
{
    for (int file = 0; file < Scenario::sampleFiles; ++file)
    {
        const double seconds = 2.0 + 8.0 * file / (Scenario::sampleFiles - 1);
        if (! Scenario::writeSample(Scenario::sampleFile(folder, file), sampleRate,
                                    static_cast<int>(seconds * sampleRate), file))
            return failed(error, "could not write a sample");
    }

    auto source = std::make_unique<audio::PadAuditionEngine>(audio::PadAuditionEngineOptions {});
    run.sequencerPads.resize(sequencer::globalPadCount);
    std::vector<std::uint64_t> patterns;
    for (int group = 0; group < Scenario::groups; ++group)
    {
        const auto patternId = source->sequencerPatternEngine().createPattern(group, "Busy");
        for (int pad = 0; pad < 4; ++pad)
        {
            const int globalPad = group * Scenario::padsPerGroup + pad;
            run.sequencerPads[static_cast<std::size_t>(globalPad)] =
                Scenario::padRequest(folder, group, pad, globalPad % Scenario::sampleFiles, sampleRate);
            for (std::int64_t tick = 0; tick < 384; tick += 48)
            {
                sequencer::PadEventDefaults defaults;
                defaults.lengthTicks = 24;
                if (source->sequencerPatternEngine().addEvent(patternId, globalPad, tick, defaults) == 0)
                    return failed(error, "could not add an event");
            }
        }
        patterns.push_back(patternId);
    }

    auto& arrangement = source->sequencerArrangement();
    std::vector<std::uint64_t> lanes;
    for (int track = 0; track < Scenario::tracks; ++track)
    {
        sequencer::AudioAssetMetadata metadata;
        metadata.audioAssetId = static_cast<std::uint64_t>(track + 1);
        metadata.sourceLengthSamples = static_cast<std::int64_t>(10.0 * sampleRate);
        metadata.sourceSampleRate = sampleRate;
        metadata.numChannels = 2;
        // A saved state keeps only assets inside the package's assets folder.
        metadata.asset.packageRelativeAssetPath =
            "assets/" + Scenario::sampleFile(folder, Scenario::sampleFiles - 1 - track).getFileName().toStdString();
        if (! arrangement.registerAudioAssetMetadata(metadata))
            return failed(error, "could not register an asset");
        lanes.push_back(arrangement.createAudioLane(Scenario::trackId(track), false));
    }
    for (std::int64_t start = 0; start < endTick; start += section)
    {
        for (const auto patternId : patterns)
            if (source->createSequencerPatternClips(patternId, start, section) == 0)
                return failed(error, "could not place pattern clips");
        for (int track = 0; track < Scenario::tracks; ++track)
            if (arrangement.createAudioClip(lanes[static_cast<std::size_t>(track)], static_cast<std::uint64_t>(track + 1),
                                            start, section, 0, static_cast<std::int64_t>(8.0 * sampleRate))
                == 0)
                return failed(error, "could not place a clip");
    }

    run.sequencerStateJson = source->saveSequencerStateJson();
    run.routing = Scenario::routing(mix);
    run.resolveTimelineFile = [folder](const domain::AudioAssetReference& reference) {
        const juce::String path(reference.packageRelativeAssetPath);
        return folder.getChildFile(path.fromLastOccurrenceOf("/", false, false));
    };
    return true;
}

void exportSong(benchmark::State& state, double sampleRate, std::int64_t seconds, bool detectEffectTail,
                Scenario::Mix mix = Scenario::Mix::musician, double fileSampleRate = 0.0)
{
    const double filesAt = fileSampleRate > 0.0 ? fileSampleRate : sampleRate;
    const auto folder = juce::File::createTempFile("offline-render-bench");
    folder.createDirectory();
    for (auto _ : state)
    {
        state.PauseTiming();
        auto run = std::make_unique<audio::OfflineArrangementRun>();
        run->texts.logLabel = "bench:";
        run->sampleRate = sampleRate;
        run->endTick = seconds * ticksPerSecond;
        run->detectEffectTail = detectEffectTail;
        run->folder = folder.getChildFile("renders");
        run->fileStem = "timeline-render";
        std::string error;
        if (! arrangeSong(folder, filesAt, run->endTick, mix, *run, error))
        {
            state.SkipWithError(error.c_str());
            break;
        }
        nolk::bench::resetPeakResidentMemory();
        state.ResumeTiming();

        const auto started = std::chrono::steady_clock::now();
        const auto result = audio::OfflineRenderer().renderArrangement(*run);
        const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - started;

        state.PauseTiming();
        if (! result.ok)
        {
            state.SkipWithError(result.message.c_str());
            break;
        }
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader(wav.createReaderFor(result.file.createInputStream().release(), true));
        const auto framesInFile = reader != nullptr ? reader->lengthInSamples : -1;
        reader.reset();
        result.file.deleteFile();
        if (framesInFile != result.frames || result.rangeFrames != static_cast<std::int64_t>(seconds * sampleRate))
        {
            state.SkipWithError("the file does not hold the whole range");
            break;
        }

        const auto& health = result.health;
        state.counters["frames"] = static_cast<double>(framesInFile);
        state.counters["tailFrames"] = static_cast<double>(result.frames - result.rangeFrames);
        state.counters["wallSeconds"] = wall.count();
        state.counters["realTimeFactor"] = static_cast<double>(result.frames) / sampleRate / wall.count();
        state.counters["setUpSeconds"] = result.setUpSeconds;
        state.counters["finishSeconds"] = result.finishSeconds;
        state.counters["peakRssMiB"] = nolk::bench::peakResidentMiB();
        state.counters["peak"] = result.peak;
        state.counters["callbackMisses"] = static_cast<double>(health.callbackMisses);
        state.counters["voiceExhaustions"] = static_cast<double>(health.voiceExhaustions);
        state.counters["schedulerOverflows"] = static_cast<double>(health.schedulerOverflows);
        state.counters["insertLockSkips"] = static_cast<double>(health.insertLockSkips);
        state.counters["maxEventsSeen"] = static_cast<double>(health.maxEventsSeen);
        state.counters["blocks"] = static_cast<double>(health.callbackBlocks);
        state.ResumeTiming();
    }
    folder.deleteRecursively();
}

void oneMinuteAt48k(benchmark::State& state) { exportSong(state, 48000.0, 60, true); }
void tenMinutesAt48k(benchmark::State& state) { exportSong(state, 48000.0, 600, true); }
void sevenHundredSecondsAt44k(benchmark::State& state) { exportSong(state, 44100.0, 700, false); }
void oneMinuteAt48kFrom44k(benchmark::State& state)
{
    exportSong(state, 48000.0, 60, true, Scenario::Mix::musician, 44100.0);
}
// The mix the scenario first had (every pad on group 0 at unity, far over full scale), kept so
// figures measured with it stay comparable.
void oneMinuteAt48kFirstMix(benchmark::State& state)
{
    exportSong(state, 48000.0, 60, true, Scenario::Mix::firstWritten);
}
void tenMinutesAt48kFirstMix(benchmark::State& state)
{
    exportSong(state, 48000.0, 600, true, Scenario::Mix::firstWritten);
}

BENCHMARK(oneMinuteAt48k)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(tenMinutesAt48k)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(oneMinuteAt48kFrom44k)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(oneMinuteAt48kFirstMix)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(tenMinutesAt48kFirstMix)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(sevenHundredSecondsAt44k)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
