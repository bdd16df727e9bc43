/*
 * Renders a stretch of an arrangement into a temporary WAV file by calling a private engine's
 * audio callback in a plain loop. One function holds the whole run: it loads the state, decodes
 * and publishes the samples, starts the device, checks the length, and then passes each block from
 * the engine through the optional master safety to the file. The effect tail is collected whole
 * before it takes the same way. The helpers build the device, own its started state, lend the
 * scratch buffer and word the messages. Each step that fails returns early through failure.
 */
#include "audio/engine/OfflineRenderer.h"

#include "audio/engine/OfflineArrangementRun.h"
#include "audio/engine/OfflineAudioIODevice.h"
#include "audio/engine/OfflineEffectTail.h"
#include "audio/engine/OfflineRenderLength.h"
#include "audio/engine/OfflineRenderStop.h"
#include "audio/engine/PadAuditionEngine.h"
#include "audio/engine/PadResampleRenderer.h"
#include "audio/engine/PrefetchedSampleDecodes.h"
#include "audio/engine/RenderedMasterSafety.h"
#include "audio/files/PrivateTemporaryFolder.h"
#include "audio/samples/edit/TemporaryWavOutput.h"
#include "domain/ProjectModel.h"
#include "sequencer/SequencerArrangementEngine.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace nolk::audio
{

namespace
{
constexpr int outputChannels = 2;
constexpr const char* noRangeMessage = "Selected clips have no renderable range.";

constexpr const char* renderStopped = "The render was stopped.";

OfflineArrangementRunResult failure(std::string message)
{
    OfflineArrangementRunResult result;
    result.message = std::move(message);
    return result;
}

// snprintf cuts the text at 63 characters instead of writing past the array.
std::string fixed(double value, int decimals)
{
    char text[64];
    std::snprintf(text, sizeof(text), "%.*f", decimals, value);
    return text;
}

// The frame count is still a double here, as a refused range may be too long for an integer. A
// limit of 480000 frames at 48000 Hz reads as 10 s.
std::string limitMessage(double frames, std::int64_t limit, double sampleRate)
{
    return "The selected range would render " + fixed(frames, 0) + " frames, more than the limit of "
           + std::to_string(limit) + " frames (" + fixed(static_cast<double>(limit) / sampleRate, 0) + " s at "
           + fixed(sampleRate, 0) + " Hz), so nothing was rendered.";
}

// The highest absolute sample over all channels; start and frames must lie inside the buffer.
float bufferPeak(const juce::AudioBuffer<float>& buffer, int start, int frames)
{
    float peak = 0.0f;
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        peak = std::max(peak, buffer.getMagnitude(channel, start, frames));
    return peak;
}

// Bits 0 and 1 of the channel set are switched on, so the engine is told of a stereo output that
// matches the two pointers BlockRenderer passes.
std::unique_ptr<OfflineAudioIODevice> makeDevice(OfflineArrangementRun::Device kind, double sampleRate)
{
    juce::BigInteger outputs;
    outputs.setRange(0, outputChannels, true);
    if (kind == OfflineArrangementRun::Device::bounce)
        return std::make_unique<OfflineBounceAudioIODevice>(sampleRate, OfflineArrangementRun::blockSize, outputs);
    return std::make_unique<OfflineRenderAudioIODevice>(sampleRate, OfflineArrangementRun::blockSize, outputs);
}

// Each slot is switched active last, once its type and values are set.
void applyLiveEffects(PadAuditionEngine& engine, const live::LiveEffectsSnapshot& effects)
{
    engine.setLiveDryWet(effects.dryWet);
    for (int slot = 0; slot < live::LiveEffectsSnapshot::slotCount; ++slot)
    {
        const auto& controls = effects.slots[static_cast<std::size_t>(slot)];
        engine.setLiveEffectType(slot, controls.type);
        engine.setLiveEffectValue(slot, controls.x, controls.y);
        engine.setLiveEffectActive(slot, controls.active);
    }
}

// The files of the run's pads and of the timeline clips it can play, as the engine will ask
// for them.
std::vector<juce::File> sampleFilesOf(const OfflineArrangementRun& run,
                                      const sequencer::SequencerArrangementEngine& arrangement)
{
    std::vector<juce::File> files;
    // Pads without a request are skipped, and a file used by several pads or clips is listed once
    // for each of them.
    for (const auto& request : run.sequencerPads)
        if (request)
            files.push_back(request->sampleFile);
    // Without a resolver the timeline is published with empty files, so there is no clip to
    // decode.
    if (! run.resolveTimelineFile)
        return files;
    for (int index = 0; index < arrangement.getAudioClipCount(); ++index)
    {
        const auto* clip = arrangement.getAudioClipAt(index);
        sequencer::AudioAssetMetadata metadata;
        if (clip != nullptr && ! clip->muted && arrangement.getAudioAssetMetadata(clip->audioAssetId, metadata))
            files.push_back(run.resolveTimelineFile(metadata.asset));
    }
    return files;
}

// Stops the private engine's device on every way out once it was started.
class StartedDevice
{
public:
    StartedDevice(PadAuditionEngine& engineToStart, juce::AudioIODevice& device) : engine(engineToStart)
    {
        engine.audioDeviceAboutToStart(&device);
    }
    ~StartedDevice() { stop(); }
    StartedDevice(const StartedDevice&) = delete;
    StartedDevice& operator=(const StartedDevice&) = delete;

    // renderArrangement calls this before it frees the engine, and the destructor calls it again
    // afterwards. The flag turns that second call into nothing; without it the destructor would
    // reach through a reference to a freed engine.
    void stop()
    {
        if (running)
            engine.audioDeviceStopped();
        running = false;
    }

private:
    PadAuditionEngine& engine;
    bool running { true };
};

// Renders blocks of the private engine's callback into a stereo scratch buffer.
class BlockRenderer
{
public:
    explicit BlockRenderer(PadAuditionEngine& engineToDrive)
        : engine(engineToDrive), scratch(outputChannels, OfflineArrangementRun::blockSize)
    {
        scratch.clear();
    }

    // Returns the shared scratch buffer, so the samples last until the next call, and those past
    // frames are left over from earlier blocks. frames must not exceed the block size the scratch
    // was made with. Each call continues where the engine stopped, so blocks have to be asked for
    // in order.
    juce::AudioBuffer<float>& render(int frames)
    {
        float* outputs[outputChannels] = { scratch.getWritePointer(0), scratch.getWritePointer(1) };
        engine.audioDeviceIOCallbackWithContext(nullptr, 0, outputs, outputChannels, frames, context);
        return scratch;
    }

private:
    PadAuditionEngine& engine;
    juce::AudioBuffer<float> scratch;
    const juce::AudioIODeviceCallbackContext context {};
};

// The tail and safety fields appear only for runs that use them. The detected tail is what the
// file holds beyond the range: 103200 frames written for a range of 96000 log as 7200.
std::string logLine(const OfflineArrangementRun& run, const OfflineArrangementRunResult& result)
{
    const auto& health = result.health;
    std::string line = run.texts.logLabel + " frames=" + std::to_string(result.frames) + " peak="
                       + fixed(result.peak, 4);
    if (run.texts.logsDetectedTail)
        line += " detectedTailFrames=" + std::to_string(std::max<std::int64_t>(0, result.frames - result.rangeFrames));
    if (run.masterOutputSafety)
        line += " writtenPeak=" + fixed(result.writtenPeak, 4) + " limitedSamples=" + std::to_string(result.limitedSamples);
    line += " callbackMisses=" + std::to_string(health.callbackMisses)
            + " voiceExhaustions=" + std::to_string(health.voiceExhaustions)
            + " schedulerOverflows=" + std::to_string(health.schedulerOverflows)
            + " insertLockSkips=" + std::to_string(health.insertLockSkips)
            + " maxEventsSeen=" + std::to_string(health.maxEventsSeen)
            + " blocks=" + std::to_string(health.callbackBlocks);
    return line;
}
} // namespace

// A tempo that is NaN fails both comparisons and is refused too.
bool OfflineRenderer::canRender(const domain::ProjectModel& project) const noexcept
{
    const double tempo = project.tempo();
    return project.id().isValid() && tempo >= lowestTempoBpm && tempo <= highestTempoBpm;
}

OfflineArrangementRunResult OfflineRenderer::renderArrangement(OfflineArrangementRun& run) const
{
    using Clock = std::chrono::steady_clock;
    const auto runStarted = Clock::now();
    // Refused here because rangeFrames would turn an empty or reversed range into one frame.
    if (run.startTick >= run.endTick)
        return failure(noRangeMessage);
    // The device, the length, the limit and the file all use this one rate, so they cannot
    // disagree. A rate that is not a positive number becomes the fallback; any other is brought
    // into the resampler's range.
    const double sampleRate = std::isfinite(run.sampleRate) && run.sampleRate > 0.0
                                  ? std::clamp(run.sampleRate, PadResampleRenderer::lowestSampleRate,
                                               PadResampleRenderer::highestSampleRate)
                                  : OfflineRenderLength::fallbackSampleRate;

    // The engine goes before the run's plug-in host, which its device stop still calls.
    PadAuditionEngineOptions options;
    options.mode = PadAuditionEngineOptions::renderAheadMode;
    options.maxVoices = OfflineArrangementRun::voiceCount;
    options.protectDeviceOutput = false; // the file gets the mix as it is
    // Every sample is decoded before the first is published, several at a time.
    auto prefetched = std::make_unique<PrefetchedSampleDecodes>(options.preparedAudio.maximumDecodedFrames);
    // A decoder that the options already carry is kept. This must be settled before the options
    // are moved into the engine.
    if (! options.preparedAudio.decoder)
        options.preparedAudio.decoder = prefetched->decoder();
    auto engine = std::make_unique<PadAuditionEngine>(std::move(options));
    engine->setExternalPluginInsertProcessor(run.pluginHost.get());

    // Loaded before the items are selected and the files listed, since both read the arrangement
    // out of the engine.
    if (! engine->loadSequencerStateJson(run.sequencerStateJson))
        return failure(run.texts.engineRefused);
    engine->setSequencerSongLoopEnabled(false);

    // Moved out of the run, which is why the run's routing serves for one render. selectItems may
    // still change it before it is published.
    auto routing = run.routing != nullptr ? std::move(run.routing) : std::make_unique<MixerRoutingSnapshot>();
    // A text that is not empty is a refusal and becomes the message of the result.
    if (run.selectItems)
        if (auto refusal = run.selectItems(engine->sequencerArrangement(), *routing); ! refusal.empty())
            return failure(std::move(refusal));

    // Long clips take a while to decode: the stop reaches the decoding threads too.
    prefetched->decode(sampleFilesOf(run, engine->sequencerArrangement()), ScopedOfflineRenderStop::inScope());
    // Asked before anything is published, as a stop may have cut the decoding short.
    if (ScopedOfflineRenderStop::requested())
        return failure(renderStopped);

    // A fresh engine plays no pad yet: pads without a request need no clearing.
    const int padCount = std::min<int>(static_cast<int>(run.sequencerPads.size()), sequencer::globalPadCount);
    for (int index = 0; index < padCount; ++index)
        if (const auto& request = run.sequencerPads[static_cast<std::size_t>(index)])
            engine->publishSequencerPad(index, *request);

    // Published once: the stored mix and insert values, automation does not move.
    engine->publishMixerRoutingSnapshot(*routing, true);
    routing.reset();
    // Answers each asset with an empty File, in step with sampleFilesOf, which lists no clips when
    // the run has no resolver.
    const TimelineAudioFileResolver noFiles = [](const domain::AudioAssetReference&) { return juce::File(); };
    engine->publishTimelineAudioClipSnapshot(run.resolveTimelineFile ? run.resolveTimelineFile : noFiles);
    prefetched.reset(); // the engine's caches hold what they use

    const auto device = makeDevice(run.device, sampleRate);
    // Declared after the engine and the device, so an early return undoes them in the reverse
    // order: the engine's device is stopped first, then the device goes, then the engine.
    StartedDevice started(*engine, *device);
    if (run.liveEffects)
        applyLiveEffects(*engine, *run.liveEffects);

    if (! engine->setSequencerPlaybackArrangementSong())
        return failure(run.texts.playbackRefused);
    // The blocks below count their frames from this tick. Their number follows from the tempo the
    // engine reports, not from a tempo kept in the run.
    engine->playSequencerTransportFromTick(run.startTick);

    // Held against the limit before anything is written: a range is rendered whole or not at all.
    const double exactRangeFrames =
        OfflineRenderLength::rangeFrames(run.startTick, run.endTick, engine->getSequencerTempoBpm(), sampleRate);
    // A maximum of 0 or less selects the default length at this rate.
    const auto limit = run.maximumFrames > 0
                           ? run.maximumFrames
                           : OfflineRenderLength::secondsFrames(OfflineArrangementRun::longestRenderSeconds, sampleRate);
    if (exactRangeFrames > static_cast<double>(limit))
        return failure(limitMessage(exactRangeFrames, limit, sampleRate));

    OfflineArrangementRunResult result;
    // rangeFrames has already rounded, so the cast drops no fraction, and a value over the limit
    // was refused above while it was still a double.
    result.rangeFrames = static_cast<std::int64_t>(exactRangeFrames);

    // Streamed: each block goes to the file as it is rendered, so the length costs no memory.
    run.folder.getParentDirectory().createDirectory();
    // Opened before the first block, so a file that cannot be created ends the run before any
    // audio is rendered.
    TemporaryWavOutput output;
    switch (output.open(PrivateTemporaryFolder(run.folder), run.fileStem, sampleRate, outputChannels))
    {
        case TemporaryWavOutput::OpenResult::opened:
            break;
        case TemporaryWavOutput::OpenResult::noFile:
            return failure(run.texts.fileNotCreated);
        case TemporaryWavOutput::OpenResult::noWriter:
            return failure(run.texts.fileNotWritten);
    }

    BlockRenderer blocks(*engine);
    RenderedMasterSafety masterSafety;
    result.setUpSeconds = std::chrono::duration<double>(Clock::now() - runStarted).count();
    // A range of 1200 frames is rendered as blocks of 512, 512 and 176, so the file ends exactly
    // with the range.
    for (std::int64_t rendered = 0; rendered < result.rangeFrames;)
    {
        const auto frames = static_cast<int>(std::min<std::int64_t>(OfflineArrangementRun::blockSize,
                                                                    result.rangeFrames - rendered));
        if (ScopedOfflineRenderStop::requested())
            return failure(renderStopped);
        auto& block = blocks.render(frames);
        // Measured before the master safety changes the block in place: peak tells of the mix,
        // writtenPeak of what reaches the file.
        result.peak = std::max(result.peak, bufferPeak(block, 0, frames));
        if (run.masterOutputSafety)
            masterSafety.process(block, frames);
        if (! output.writer().writeFromAudioSampleBuffer(block, 0, frames))
            return failure(run.texts.fileNotWritten);
        rendered += frames;
    }
    result.frames = result.rangeFrames;

    if (run.detectEffectTail)
    {
        const auto longestTail = OfflineRenderLength::secondsFrames(OfflineEffectTail::longestSeconds, sampleRate);
        // The tail may use only what the range left of the limit. With a limit of 2000000 frames
        // and a range of 1000000 at 48000 Hz it gets 1000000, not its full 1440000; a range that
        // fills the limit gets no tail.
        OfflineEffectTail tail(sampleRate, std::min(longestTail, limit - result.rangeFrames));
        // The blocks follow directly on the last one of the range, with the transport still
        // running. A size of 0 ends the loop.
        while (const int frames = tail.nextBlockFrames(OfflineArrangementRun::blockSize))
        {
            if (ScopedOfflineRenderStop::requested())
                return failure(renderStopped);
            // append copies the samples, which it must, as the next render overwrites the scratch
            // buffer.
            if (! tail.append(blocks.render(frames), frames))
                return failure(run.texts.fileNotWritten);
        }

        // Fits an int because the tail holds its maximum within that range. The silence cut off
        // here reaches neither the peak nor the file.
        const auto kept = static_cast<int>(tail.keptFrames());
        if (kept > 0)
        {
            result.peak = std::max(result.peak, bufferPeak(tail.audio(), 0, kept));
            // The same object goes on from the range, so its peak and count cover both parts.
            if (run.masterOutputSafety)
                masterSafety.process(tail.audio(), kept);
            if (! output.writer().writeFromAudioSampleBuffer(tail.audio(), 0, kept))
                return failure(run.texts.fileNotWritten);
        }
        result.frames += kept;
    }

    const auto lastBlockDone = Clock::now();
    // Without the safety stage the mix is written unchanged, and the two peaks are the same.
    result.writtenPeak = run.masterOutputSafety ? masterSafety.outputPeak() : result.peak;
    result.limitedSamples = masterSafety.limitedSamples();
    engine->stopSequencerTransport();
    // Read while the engine still exists; the log line below needs these counters.
    result.health = engine->getAudioEngineHealthSnapshot();
    juce::Logger::writeToLog(logLine(run, result));
    // Has to come before the reset, because started refers to the engine.
    started.stop();
    engine.reset(); // its tear-down counts in the seconds after the last block

    // A failed flush returns before the file and ok are set, so a result that is ok has all its
    // frames written out.
    if (! output.flush())
        return failure(run.texts.fileNotWritten);
    result.file = output.finish();
    result.ok = true;
    result.finishSeconds = std::chrono::duration<double>(Clock::now() - lastBlockDone).count();
    return result;
}

} // namespace nolk::audio
