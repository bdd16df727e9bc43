// The CPU the real application spends playing the heavy drum beat of the beat benchmark (16
// pads of 44.1 kHz stereo one-shots on every step, 16 voices each, about 110 at once) through
// a JACK dummy server, at a server rate of 44.1 kHz and of 48 kHz (where every voice is
// resampled). Each run starts a server of its own and the application on a private display,
// opens the beat through File > Load Recent, plays its pattern with Space, lets it settle for 5 s and
// then reads the application's CPU time from /proc over the measured seconds (60 unless
// NOLK_PLAYBACK_CPU_SECONDS says otherwise). NOLK_PLAYBACK_STUDIO names another build of the
// application to measure instead (an earlier commit's, to compare). Reported per run, as percent of one core: the
// whole process, its render-ahead worker and its busiest other thread. Run it on cores of its
// own, the server and display included: scripts/measure-playback-cpu.sh. No figure is a
// pass/fail threshold.

#include "tests/desktop/ApplicationJackProbe.h"
#include "tests/desktop/ApplicationUnderTest.h"
#include "tests/support/DrumBeatScenario.h"
#include "tests/support/JackProbeClient.h"
#include "tests/support/TemporaryFolder.h"

#include "audio/engine/PadAuditionEngine.h"
#include "audio/engine/PadAuditionEngineOptions.h"
#include "domain/ProjectModel.h"
#include "project/ProjectLibraryService.h"
#include "runtime/EngineSessionSequencer.h"
#include "runtime/ProjectSession.h"
#include "sequencer/PadEventDefaults.h"
#include "sequencer/SequencerPatternEngine.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <thread>

namespace
{

using namespace nolk;
using namespace std::chrono_literals;
using Beat = test::DrumBeatScenario;

constexpr double kitRate = 44100.0;
constexpr auto settling = 5s;

int measuredSeconds()
{
    const char* text = std::getenv("NOLK_PLAYBACK_CPU_SECONDS");
    const int seconds = text != nullptr ? std::atoi(text) : 60;
    return seconds > 0 ? seconds : 60;
}

// Saves the heavy beat as the package "HEAVY BEAT" in `library`, its one-bar pattern what plays
// (round and round); the reason when it cannot.
std::string writeHeavyBeatPackage(const juce::File& library, const juce::File& work)
{
    auto beat = Beat::heavy(work, kitRate, kitRate);
    std::string error;
    if (! beat.writeOneShots(error))
        return error;

    project::ProjectLibraryOptions options;
    options.libraryDirectory = library;
    options.operationsDirectory = work.getChildFile("operations");
    auto engine = std::make_unique<audio::PadAuditionEngine>(audio::PadAuditionEngineOptions {});
    runtime::EngineSessionSequencer sequencer { *engine };
    auto model = domain::createDefaultDesktopProject();
    model.setName("HEAVY BEAT");
    runtime::ProjectSession writer { std::move(model), project::ProjectLibraryService { options } };
    engine->setSequencerTempoBpm(Beat::tempoBpm);
    auto& patterns = engine->sequencerPatternEngine();
    const auto patternId = patterns.createPattern(0, "Beat");
    if (patternId == 0 || ! patterns.setPatternBars(patternId, 1))
        return "could not create the pattern";
    for (const auto& pad : beat.pads)
    {
        const domain::PadTrackId id { domain::GroupId { 1 }, static_cast<std::uint16_t>(pad.globalPadIndex + 1) };
        const auto placed = writer.replacePadSampleFromDroppedFile(id, pad.file, engine.get(),
                                                                   "HIT " + juce::String(pad.globalPadIndex + 1), false);
        if (! placed.ok)
            return placed.message.toStdString();
        domain::PadTrackMixState mix;
        mix.levelDecibels = 20.0 * std::log10(static_cast<double>(beat.gain));
        domain::VoiceSettings voices;
        voices.allocationMode = domain::VoiceAllocationMode::polyphonic;
        voices.maxVoices = 16;
        if (! writer.setPadMixState(id, mix) || ! writer.setPadVoiceSettings(id, voices))
            return "could not set the pad's mix or voices";
        for (const int step : pad.steps)
        {
            sequencer::PadEventDefaults defaults;
            defaults.lengthTicks = Beat::ticksPerStep;
            defaults.velocity = 127;
            if (patterns.addEvent(patternId, pad.globalPadIndex, step * Beat::ticksPerStep, defaults) == 0)
                return "could not add a hit";
        }
    }
    writer.setActivePlaybackTarget(domain::PlaybackTarget::pattern());
    writer.markSequencerStateDirty(sequencer, false);
    const auto saved = writer.saveCurrentProjectAs("HEAVY BEAT", &sequencer);
    return saved.ok ? std::string() : saved.message;
}

// CPU clock ticks (user and system) of each thread of a process, by thread id, with its name.
struct ThreadTimes
{
    std::map<int, std::pair<std::string, long long>> threads;
    long long total = 0;
};

ThreadTimes threadTimesOf(pid_t process)
{
    ThreadTimes times;
    const juce::File tasks("/proc/" + juce::String(process) + "/task");
    for (const auto& task : tasks.findChildFiles(juce::File::findDirectories, false))
    {
        const auto stat = task.getChildFile("stat").loadFileAsString();
        // The name is in parentheses and may hold spaces: the fields after it count from there.
        const auto afterName = stat.fromLastOccurrenceOf(")", false, false);
        juce::StringArray fields;
        fields.addTokens(afterName, " ", "");
        fields.removeEmptyStrings();
        if (fields.size() < 13)
            continue;
        const auto ticks = fields[11].getLargeIntValue() + fields[12].getLargeIntValue(); // utime, stime
        const auto name = task.getChildFile("comm").loadFileAsString().trim().toStdString();
        times.threads[task.getFileName().getIntValue()] = { name, ticks };
        times.total += ticks;
    }
    return times;
}

void playHeavyBeat(benchmark::State& state)
{
    const int rate = static_cast<int>(state.range(0));
    const int seconds = measuredSeconds();
    for (auto _ : state)
    {
        const char* studio = std::getenv("NOLK_PLAYBACK_STUDIO");
        test::ApplicationUnderTest app({ "1280x720x24", true, 256, {}, rate, studio != nullptr ? studio : "" });
        if (! app.problem().empty())
        {
            state.SkipWithError(app.problem().c_str());
            break;
        }
        test::TemporaryFolder work;
        if (const auto error = writeHeavyBeatPackage(app.library(), work.folder()); ! error.empty())
        {
            state.SkipWithError(error.c_str());
            break;
        }
        if (! app.start() || ! app.loadRecent(0))
        {
            state.SkipWithError("the application did not start or open the beat");
            break;
        }
        test::ScopedEnvironmentVariable server("JACK_DEFAULT_SERVER", app.jack()->name());
        test::JackProbeClient probe;
        if (! probe.isOpen() || ! test::connectApplicationToProbe(*app.jack(), probe))
        {
            state.SkipWithError("the probe could not listen to the application");
            break;
        }
        bool playing = false;
        for (int attempt = 0; attempt < 3 && ! playing; ++attempt)
        {
            app.xdotool({ "windowfocus", "--sync", std::to_string(app.mainWindow()) });
            app.xdotool({ "key", "space" });
            playing = test::waitUntil([&] { return probe.peak() > 0.01f; }, 20s);
        }
        if (! playing)
        {
            state.SkipWithError("the beat never sounded");
            break;
        }
        std::this_thread::sleep_for(settling);

        const auto before = threadTimesOf(app.pid());
        const auto started = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        probe.resetPeak();
        const bool stillPlaying = test::waitUntil([&] { return probe.peak() > 0.01f; }, 5s);
        const auto after = threadTimesOf(app.pid());
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        if (! stillPlaying)
        {
            state.SkipWithError("the beat stopped before the measurement ended");
            break;
        }

        const double ticksPerSecond = static_cast<double>(sysconf(_SC_CLK_TCK));
        const auto percentOf = [&](long long ticks) { return 100.0 * static_cast<double>(ticks) / ticksPerSecond / wall; };
        double renderAhead = 0.0;
        double busiestOther = 0.0;
        for (const auto& [id, thread] : after.threads)
        {
            const auto earlier = before.threads.find(id);
            const long long ticks = thread.second - (earlier != before.threads.end() ? earlier->second.second : 0);
            if (thread.first == "render-ahead")
                renderAhead += percentOf(ticks);
            else
                busiestOther = std::max(busiestOther, percentOf(ticks));
        }
        state.counters["sampleRate"] = rate;
        state.counters["seconds"] = wall;
        state.counters["processCpuPercent"] = percentOf(after.total - before.total);
        state.counters["renderAheadCpuPercent"] = renderAhead;
        state.counters["busiestOtherThreadCpuPercent"] = busiestOther;
    }
}
BENCHMARK(playHeavyBeat)->Arg(44100)->Arg(48000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
