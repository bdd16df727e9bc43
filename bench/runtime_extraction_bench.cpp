// Cost of the audio-to-MIDI extraction on a 15-minute clip, per mode: the detector alone on
// the analysis audio, the whole analysis step (render, read, detect) on a WAV file, and how
// long the analysis takes to return once its cancel flag is raised.
//
// Run on two cores as the worker would share them: taskset -c 0,1 build/bench/nolk_runtime_extraction_bench

#include "runtime/ChordMidiNoteExtraction.h"
#include "runtime/DrumMidiNoteExtraction.h"
#include "runtime/MelodyMidiNoteExtraction.h"
#include "runtime/ProjectSession.h"
#include "runtime/TimelineAudioMidiExtractionAnalysis.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

namespace
{

using namespace nolk;
using runtime::TimelineAudioMidiExtractionMode;

constexpr double clipSeconds = 900.0;
// 120 BPM is two beats a second, so 192 ticks a second means 96 per beat and 172800 for the clip.
// The 900 repeats clipSeconds and has to change with it.
constexpr std::int64_t clipTicks = 900 * 192; // 15 minutes at 120 BPM
constexpr double twoPi = 2.0 * juce::MathConstants<double>::pi;

// Equal temperament around key 69 at 440 Hz: key 81 gives 880 Hz and key 60 about 261.6 Hz.
// Dividing by 12.0 keeps the fraction that integer division would lose.
double midiFrequency(int key)
{
    return 440.0 * std::pow(2.0, (key - 69) / 12.0);
}

// Something like a song: a kick every half second, a triad changing every two seconds and a
// melody note every quarter second.
double song(double t)
{
    const double beat = std::fmod(t, 0.5);
    // The burst stops at 0.25 s, after exactly 15 cycles of 60 Hz, so it ends at a zero crossing.
    // The decay has brought it below one percent by then, and the cut makes no click.
    const double kick = beat < 0.25 ? 0.5 * std::sin(twoPi * 60.0 * beat) * std::exp(-beat / 0.05) : 0.0;
    static constexpr int roots[] = { 60, 65, 67, 57 };
    // At t = 5.0 the quotient 2.5 truncates to 2 and picks root 67. The progression repeats every
    // 8 seconds.
    const int root = roots[static_cast<int>(t / 2.0) % 4];
    const double triad = (std::sin(twoPi * midiFrequency(root) * t) + std::sin(twoPi * midiFrequency(root + 4) * t)
                          + std::sin(twoPi * midiFrequency(root + 7) * t))
                         * 0.08;
    static constexpr int steps[] = { 72, 74, 76, 79, 76, 74 };
    // The six notes repeat every 1.5 seconds: t = 1.6 gives step 6, which wraps to 0 and key 72.
    const double melody = 0.15 * std::sin(twoPi * midiFrequency(steps[static_cast<int>(t / 0.25) % 6]) * t);
    // The parts peak at no more than 0.5, 0.24 and 0.15, so the sum stays under 0.89 and cannot
    // clip in the 16-bit file.
    return kick + triad + melody;
}

// Synthesised on the first call and then shared by the runs of all modes. Callers fetch it ahead
// of their timed loop, which keeps the making of 9922500 samples out of the result.
const runtime::SampleAnalysisAudio& analysisAudio()
{
    static const auto audio = []
    {
        runtime::SampleAnalysisAudio made;
        made.sampleRate = 11025.0;
        made.analyzedSeconds = clipSeconds;
        made.sourceSeconds = clipSeconds;
        const auto count = static_cast<std::size_t>(clipSeconds * made.sampleRate);
        made.samples.reserve(count);
        for (std::size_t i = 0; i < count; ++i)
        {
            // Time is derived from the index rather than added up, so no rounding error builds up
            // over the 15 minutes.
            const auto value = static_cast<float>(song(static_cast<double>(i) / made.sampleRate));
            made.samples.push_back(value);
            made.peak = std::max(made.peak, std::abs(value));
        }
        return made;
    }();
    return audio;
}

// A 15-minute stereo 16-bit 44.1 kHz WAV, written once per run and deleted at exit.
struct SongFile
{
    juce::TemporaryFile temporary { ".wav" };

    SongFile()
    {
        constexpr double rate = 44100.0;
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::OutputStream> stream(temporary.getFile().createOutputStream().release());
        // Declared after the stream so that it is destroyed first. The WAV header gets its final
        // lengths when the writer goes away, which makes the file complete once the constructor
        // has returned.
        std::unique_ptr<juce::AudioFormatWriter> writer(
            wav.createWriterFor(stream.get(), rate, 2, 16, {}, 0));
        if (writer == nullptr)
            return;
        // A writer that was created owns the stream, so the unique_ptr must let go or the stream
        // would be deleted twice. On the failure path above, the unique_ptr still owns and frees
        // it.
        stream.release();
        juce::AudioBuffer<float> block(2, 44100);
        const auto total = static_cast<std::int64_t>(clipSeconds * rate);
        for (std::int64_t start = 0; start < total; start += block.getNumSamples())
        {
            // Limits the last block to the frames that remain. With 900 whole seconds and
            // one-second blocks there is no remainder, but another length could leave one.
            const auto frames = static_cast<int>(std::min<std::int64_t>(block.getNumSamples(), total - start));
            for (int i = 0; i < frames; ++i)
            {
                const auto value = static_cast<float>(song(static_cast<double>(start + i) / rate));
                block.setSample(0, i, value);
                block.setSample(1, i, value);
            }
            writer->writeFromAudioSampleBuffer(block, 0, frames);
        }
    }

    // Fills in by hand the request that the analysis takes. The clip id is the same in both
    // places, and the source length counts samples at the file's 44.1 kHz, not at the 11025 Hz of
    // the analysis audio.
    runtime::TimelineAudioMidiExtractionSource source(TimelineAudioMidiExtractionMode mode) const
    {
        runtime::TimelineAudioMidiExtractionSource made;
        made.valid = true;
        made.audioClipId = 1;
        made.mode = mode;
        made.clip.audioClipId = 1;
        made.clip.timelineLengthTicks = clipTicks;
        made.clip.sourceLengthSamples = static_cast<std::int64_t>(clipSeconds * 44100.0);
        made.sourceFile = temporary.getFile();
        return made;
    }
};

const SongFile& songFile()
{
    static const SongFile file;
    return file;
}

// The benchmark argument is the enum's numeric value, so the 0 to 2 registered below depend on the
// enum's order.
TimelineAudioMidiExtractionMode modeOf(const benchmark::State& state)
{
    return static_cast<TimelineAudioMidiExtractionMode>(state.range(0));
}

void BM_ExtractionDetectorOn15Minutes(benchmark::State& state)
{
    const auto& audio = analysisAudio();
    sequencer::AudioClip clip;
    clip.timelineLengthTicks = clipTicks;
    std::size_t notes = 0;
    for (auto _ : state)
    {
        const auto found = runtime::extractMidiNotesForMode(modeOf(state), audio, clip, nullptr);
        // The count is reported so that a change in speed can be told apart from a change in what
        // is detected.
        notes = found.size();
        benchmark::DoNotOptimize(notes);
    }
    state.counters["notes"] = static_cast<double>(notes);
}

void BM_ExtractionAnalysisOf15MinuteFile(benchmark::State& state)
{
    // Fetching the source first means that the WAV is written before timing begins.
    const auto source = songFile().source(modeOf(state));
    std::size_t notes = 0;
    for (auto _ : state)
    {
        const auto result = runtime::ProjectSession::analyzeTimelineAudioClipToMidi(source, nullptr);
        notes = result.notes.size();
        benchmark::DoNotOptimize(notes);
    }
    state.counters["notes"] = static_cast<double>(notes);
}

// Time from raising the flag until the analysis has returned, with the flag raised at
// range(1) milliseconds into the run (the render of the clip, which is not cancellable, takes
// the first part; the read and the detector follow).
void BM_ExtractionCancelLatency(benchmark::State& state)
{
    const auto source = songFile().source(modeOf(state));
    const auto raiseAfter = std::chrono::milliseconds(state.range(1));
    double worst = 0.0;
    for (auto _ : state)
    {
        // Both flags are new in each iteration, as a cancel flag left raised would stop the next
        // analysis from the start.
        std::atomic<bool> cancel { false };
        std::atomic<bool> returned { false };
        std::chrono::steady_clock::time_point returnedAt;
        // The worker captures these locals by reference, so it has to be joined before the
        // iteration ends. The join also makes its plain write to returnedAt visible here.
        std::thread worker([&]
                           {
                               runtime::ProjectSession::analyzeTimelineAudioClipToMidi(source, &cancel);
                               returnedAt = std::chrono::steady_clock::now();
                               returned = true;
                           });
        std::this_thread::sleep_for(raiseAfter);
        const auto raisedAt = std::chrono::steady_clock::now();
        cancel = true;
        worker.join();
        // An analysis that finished before the flag went up counts as zero latency. If it returned
        // after 5 s and the flag was raised at 6 s, the result is 0.0 and not minus one second.
        const double seconds = returned && returnedAt > raisedAt
                                   ? std::chrono::duration<double>(returnedAt - raisedAt).count()
                                   : 0.0;
        worst = std::max(worst, seconds);
        // Reports just the latency; wall-clock time would include the sleep before the flag is
        // raised.
        state.SetIterationTime(seconds);
    }
    state.counters["worstSeconds"] = worst;
}

void modes(benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgName("mode");
    for (int mode = 0; mode < 3; ++mode)
        benchmark->Arg(mode);
}

void modesAndMoments(benchmark::internal::Benchmark* benchmark)
{
    // The names follow the order of range(0) and range(1). Three modes by three moments make nine
    // cases.
    benchmark->ArgNames({ "mode", "raiseAfterMs" });
    for (int mode = 0; mode < 3; ++mode)
        for (const int moment : { 100, 3000, 6000 })
            benchmark->Args({ mode, moment });
}

BENCHMARK(BM_ExtractionDetectorOn15Minutes)->Apply(modes)->Unit(benchmark::kSecond)->Iterations(2);
BENCHMARK(BM_ExtractionAnalysisOf15MinuteFile)->Apply(modes)->Unit(benchmark::kSecond)->Iterations(1);
// Three iterations of nine cases spend about 82 seconds in the sleeps alone.
BENCHMARK(BM_ExtractionCancelLatency)
    ->Apply(modesAndMoments)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace
