// The render dialog's files written as its render thread writes them: each file job rendered
// offline (a private engine in blocks of 512 frames into a temporary float WAV), then written
// by renderSettingsProjectFiles as the chosen WAV or MP3 file. Reported per run: the wall time,
// the real-time factor (seconds of audio written per second), the peak resident memory of the
// process during the run and the bytes written.
//
// Two runs: the four-pad drum beat of the tests at 120 BPM over 64 bars (128 s) as one 16-bit
// WAV master at 44100 Hz, and a 10-minute song of 8 audio tracks as 8 stems at 48000 Hz, each
// an MP3 at 320 kbit/s. Run it on two cores with `taskset -c 0,1`. No figure is a pass/fail
// threshold.

#include "bench/PeakResidentMemory.h"
#include "audio/engine/OfflineArrangementRun.h"
#include "audio/engine/OfflineRenderer.h"
#include "audio/engine/PadAuditionEngine.h"
#include "desktop/controller/render/SettingsRenderFiles.h"
#include "desktop/controller/render/SettingsRenderedFileWriter.h"
#include "sequencer/SequencerArrangementEngine.h"
#include "tests/support/DrumBeatScenario.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

namespace
{

using namespace nolk;
using Beat = test::DrumBeatScenario;

// At 192 ticks per second a bar lasts 2 s, so 64 bars make the 128 s of the beat run. Both
// constants hold for 120 BPM only and have to change together with the tempo.
constexpr std::int64_t ticksPerBar = 384;
constexpr std::int64_t ticksPerSecond = 192; // at 120 BPM

// Fills in what both arrangements share. The caller still has to add the sequencer state, the
// routing and the pads or the file resolver before the run is rendered.
std::unique_ptr<audio::OfflineArrangementRun> makeRun(const juce::File& folder, double sampleRate,
                                                      std::int64_t endTick)
{
    auto run = std::make_unique<audio::OfflineArrangementRun>();
    run->texts.logLabel = "bench:";
    run->sampleRate = sampleRate;
    run->endTick = endTick;
    run->detectEffectTail = true;
    run->folder = folder.getChildFile("renders");
    run->fileStem = "timeline-render";
    return run;
}

// Wraps a run as a job that renders only when it is called, which keeps the arranging out of the
// measured time. The lambda shares ownership of the run, so the run outlives the arranging
// function and the lambda stays copyable, which a unique_ptr capture would prevent.
desktop::PreparedSettingsRenderFile fileOf(std::shared_ptr<audio::OfflineArrangementRun> run, juce::String label)
{
    auto render = [run] {
        const auto result = audio::OfflineRenderer().renderArrangement(*run);
        return runtime::TimelineExportRenderResult { result.ok, result.file,
                                                     juce::String::fromUTF8(result.message.c_str()) };
    };
    return { std::move(render), label, label };
}

// The beat: its pattern on the timeline bar after bar.
bool arrangeBeat(const juce::File& folder, double sampleRate, std::int64_t bars,
                 std::vector<desktop::PreparedSettingsRenderFile>& files, std::string& error)
{
    auto beat = Beat::basic(folder, sampleRate);
    auto source = std::make_unique<audio::PadAuditionEngine>(audio::PadAuditionEngineOptions {});
    if (! beat.build(*source, error))
        return false;
    source->stopSequencerTransport();
    // Takes the pattern at index 0, the one the beat has just built in this new engine.
    const auto patternId = source->sequencerPatternEngine().getPatternIdAt(0);
    // One clip per bar, each a bar long: bar 3 starts at tick 3 * 384 = 1152. An id of 0 means
    // that the clip was not created.
    for (std::int64_t bar = 0; bar < bars; ++bar)
        if (source->createSequencerPatternClips(patternId, bar * ticksPerBar, ticksPerBar) == 0)
        {
            error = "could not place the pattern";
            return false;
        }

    auto run = std::shared_ptr<audio::OfflineArrangementRun>(makeRun(folder, sampleRate, bars * ticksPerBar));
    // The arrangement passes to the run as JSON, so the source engine can be destroyed when this
    // function returns. The JSON is taken after the last clip is placed, or the clips would be
    // missing from it.
    run->sequencerStateJson = source->saveSequencerStateJson();
    // Sized for all pads up front, because the loop below writes by global pad index; pads the
    // beat does not use keep an empty request.
    run->sequencerPads.resize(sequencer::globalPadCount);
    run->routing = std::make_unique<audio::MixerRoutingSnapshot>();
    for (const auto& pad : beat.pads)
    {
        audio::PadAuditionRequest request;
        // Pad ids count from 1 while the global index counts from 0: index 0 becomes
        // "pad-track-1-1". The group is fixed at 1, so the beat's pads have to lie in the first
        // group.
        request.padTrackId = domain::PadTrackId("pad-track-1-" + std::to_string(pad.globalPadIndex + 1));
        request.sampleFile = pad.file;
        request.sampleMetadata.lengthInSamples = pad.audio->getNumSamples();
        request.sampleMetadata.sampleRate = sampleRate;
        request.voiceSettings.allocationMode = domain::VoiceAllocationMode::polyphonic;
        request.voiceSettings.maxVoices = 16;
        run->sequencerPads[static_cast<std::size_t>(pad.globalPadIndex)] = std::move(request);
        run->routing->padRoutes[static_cast<std::size_t>(pad.globalPadIndex)].route.gain = beat.gain;
    }
    files.push_back(fileOf(std::move(run), "Beat"));
    return true;
}

// Eight tracks, each a 10 s tone clip over and over, each a stem of its own.
bool arrangeStems(const juce::File& folder, double sampleRate, std::int64_t seconds,
                  std::vector<desktop::PreparedSettingsRenderFile>& files, std::string& error)
{
    constexpr int tracks = 8;
    // 10 s is 1920 ticks, and at 48000 Hz 480000 frames. Both describe the same length, so a clip
    // plays its whole file once.
    const auto clipTicks = 10 * ticksPerSecond;
    const auto clipFrames = static_cast<std::int64_t>(10.0 * sampleRate);
    for (int track = 0; track < tracks; ++track)
    {
        const auto file = folder.getChildFile("assets/tone-" + juce::String(track) + ".wav");
        file.getParentDirectory().createDirectory();
        juce::AudioBuffer<float> tone(2, static_cast<int>(clipFrames));
        // Track 0 sounds at 110 Hz and track 7 at 495 Hz. Each of these frequencies makes a whole
        // number of cycles in 10 s (110 Hz makes 1100), so the repeated clips join without a jump.
        for (int frame = 0; frame < tone.getNumSamples(); ++frame)
            for (int channel = 0; channel < 2; ++channel)
                tone.setSample(channel, frame,
                               0.2f * std::sin(6.2831853f * (110.0f + 55.0f * track) * static_cast<float>(frame)
                                               / static_cast<float>(sampleRate)));
        // FileOutputStream appends to a file that already exists, so an earlier tone has to go
        // first.
        file.deleteFile();
        juce::WavAudioFormat wav;
        // The writer owns the stream and is destroyed at the end of each pass, which completes the
        // WAV file before anything reads it.
        std::unique_ptr<juce::AudioFormatWriter> writer(
            wav.createWriterFor(new juce::FileOutputStream(file), sampleRate, 2, 32, {}, 0));
        if (writer == nullptr || ! writer->writeFromAudioSampleBuffer(tone, 0, tone.getNumSamples()))
        {
            error = "could not write a tone";
            return false;
        }
    }

    for (int stem = 0; stem < tracks; ++stem)
    {
        // Each stem has an engine of its own, so asset id 1 can be used again for every stem; only
        // the track id (100 to 107) and the tone differ.
        auto source = std::make_unique<audio::PadAuditionEngine>(audio::PadAuditionEngineOptions {});
        auto& arrangement = source->sequencerArrangement();
        const auto trackId = static_cast<std::uint64_t>(100 + stem);
        sequencer::AudioAssetMetadata metadata;
        metadata.audioAssetId = 1;
        metadata.sourceLengthSamples = clipFrames;
        metadata.sourceSampleRate = sampleRate;
        metadata.numChannels = 2;
        // Has to match the file name written above: the run later resolves this path against the
        // same folder.
        metadata.asset.packageRelativeAssetPath = "assets/tone-" + std::to_string(stem) + ".wav";
        if (! arrangement.registerAudioAssetMetadata(metadata))
        {
            error = "could not register an asset";
            return false;
        }
        const auto lane = arrangement.createAudioLane(trackId, false);
        // For 600 s the timeline is 115200 ticks, which takes 60 clips starting at 0, 1920 and so
        // on up to 113280. A length that is not a multiple of 10 s would let the last clip reach
        // past the run's end tick.
        for (std::int64_t start = 0; start < seconds * ticksPerSecond; start += clipTicks)
            if (arrangement.createAudioClip(lane, 1, start, clipTicks, 0, clipFrames) == 0)
            {
                error = "could not place a clip";
                return false;
            }
        auto run = std::shared_ptr<audio::OfflineArrangementRun>(makeRun(folder, sampleRate, seconds * ticksPerSecond));
        run->sequencerStateJson = source->saveSequencerStateJson();
        run->routing = std::make_unique<audio::MixerRoutingSnapshot>();
        // Only this stem's track is routed, under the same id its lane was created with.
        run->routing->audioTrackRouteCount = 1;
        run->routing->audioTrackRoutes[0].trackId = trackId;
        // The folder is captured by value because the resolver is kept in the run and used after
        // this function has returned.
        run->resolveTimelineFile = [folder](const domain::AudioAssetReference& reference) {
            return folder.getChildFile(juce::String(reference.packageRelativeAssetPath));
        };
        files.push_back(fileOf(std::move(run), "Song - TRACK " + juce::String(stem + 1)));
    }
    return true;
}

using Arrange = bool (*)(const juce::File&, double, std::int64_t, std::vector<desktop::PreparedSettingsRenderFile>&,
                         std::string&);

// The unit of length belongs to the arrange function: bars for arrangeBeat, seconds for
// arrangeStems. sampleRate only reaches the arrangement, so a rate set in the request has to be
// kept equal to it by the caller.
void renderFiles(benchmark::State& state, Arrange arrange, std::int64_t length, ui::SettingsRenderRequest request,
                 double sampleRate)
{
    const auto folder = juce::File::createTempFile("render-files-bench");
    folder.createDirectory();
    for (auto _ : state)
    {
        state.PauseTiming();
        std::vector<desktop::PreparedSettingsRenderFile> files;
        std::string error;
        // Failures leave the loop with break rather than return, so the temporary folder is still
        // deleted at the end.
        if (! arrange(folder, sampleRate, length, files, error))
        {
            state.SkipWithError(error.c_str());
            break;
        }
        const auto output = folder.getChildFile("out");
        // Everything found in this folder afterwards is counted as output, so files of an earlier
        // pass must not remain.
        output.deleteRecursively();
        // Reset after the arranging, so that a peak reached while building the engines and tones
        // does not count towards the render.
        nolk::bench::resetPeakResidentMemory();
        state.ResumeTiming();

        // A clock of its own, since the real-time factor is worked out inside the loop, before the
        // benchmark's own timing is available.
        const auto started = std::chrono::steady_clock::now();
        const auto result = desktop::renderSettingsProjectFiles(
            request, output, output, std::move(files), {}, {},
            [&request](const juce::File& rendered, const juce::File& target, juce::String& message) {
                return desktop::writeRenderedFile(rendered, target, request, message);
            });
        const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - started;

        state.PauseTiming();
        if (! result.ok)
        {
            state.SkipWithError(result.message.toRawUTF8());
            break;
        }
        double audioSeconds = 0.0;
        juce::int64 bytes = 0;
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        for (const auto& file : output.findChildFiles(juce::File::findFiles, false))
        {
            bytes += file.getSize();
            // WAV lengths are read back from the files, so an effect tail written after the end
            // tick counts as audio too.
            if (request.fileType == ui::SettingsRenderFileType::wav)
                if (std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(file)); reader != nullptr)
                    audioSeconds += static_cast<double>(reader->lengthInSamples) / reader->sampleRate;
        }
        // MP3 lengths are not read back but taken as files times length: 8 stems of 600 s give
        // 4800 s. This holds only when length is in seconds, so an MP3 request with arrangeBeat
        // would report a wrong factor.
        if (request.fileType == ui::SettingsRenderFileType::mp3)
            audioSeconds = static_cast<double>(output.findChildFiles(juce::File::findFiles, false).size())
                           * static_cast<double>(length);
        state.counters["files"] = static_cast<double>(output.findChildFiles(juce::File::findFiles, false).size());
        state.counters["wallSeconds"] = wall.count();
        // Above 1 is faster than real time: 4800 s of audio written in 60 s gives 80.
        state.counters["realTimeFactor"] = audioSeconds / wall.count();
        state.counters["peakRssMiB"] = nolk::bench::peakResidentMiB();
        state.counters["MiBWritten"] = static_cast<double>(bytes) / 1048576.0;
        state.ResumeTiming();
    }
    folder.deleteRecursively();
}

void beatOf64BarsTo16BitWav(benchmark::State& state)
{
    ui::SettingsRenderRequest request;
    request.bitDepth = ui::SettingsRenderBitDepth::bits16;
    // 64 is in bars here.
    renderFiles(state, arrangeBeat, 64, request, 44100.0);
}

void tenMinutesOf8StemsToMp3At320(benchmark::State& state)
{
    ui::SettingsRenderRequest request;
    request.fileType = ui::SettingsRenderFileType::mp3;
    request.mp3BitRate = ui::SettingsRenderMp3BitRate::kbps320;
    // The same rate as the 48000.0 passed below; change the two together. The 600 there is in
    // seconds.
    request.sampleRate = ui::SettingsRenderSampleRate::hz48000;
    renderFiles(state, arrangeStems, 600, request, 48000.0);
}

} // namespace

// One iteration, as a single pass already renders minutes of audio. Real time is reported because
// CPU time of the calling thread would miss waiting and any work done on other threads.
BENCHMARK(beatOf64BarsTo16BitWav)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(tenMinutesOf8StemsToMp3At320)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
