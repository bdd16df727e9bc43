/*
 * Prints one sample pad offline to a temporary stereo float WAV. render checks and prepares
 * everything first, then runs a single voice block by block through the pad's inserts and the
 * optional live effects rack into one buffer, trims the silent end and writes the file. The stages
 * come from factories, so each render works on processors it made itself. A refused step returns a
 * result with a message, and the file is created only after the sound is finished, so earlier
 * failures leave nothing on disk.
 */
#include "audio/engine/PadResampleRenderer.h"

#include "audio/engine/LiveEffectsResampleRack.h"
#include "audio/engine/MixerInsertProcessorBank.h"
#include "audio/engine/PadAuditionEngine.h"
#include "audio/engine/PadAuditionVoice.h"
#include "audio/engine/PadVoiceStart.h"
#include "audio/files/PrivateTemporaryFolder.h"
#include "audio/files/WavFileWriter.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace nolk::audio
{

namespace
{
// ok keeps its default of false and the file stays empty, so the message is all a caller gets.
PadResampleRenderResult failure(std::string message)
{
    PadResampleRenderResult result;
    result.message = std::move(message);
    return result;
}

// Deletes the file on every way out unless the render hands it over.
class ResampleFileRemover
{
public:
    explicit ResampleFileRemover(juce::File fileToRemove) : file(std::move(fileToRemove)) {}
    ~ResampleFileRemover()
    {
        if (armed)
            file.deleteFile();
    }
    // A copy would delete the same file a second time, or while the render still needs it.
    ResampleFileRemover(const ResampleFileRemover&) = delete;
    ResampleFileRemover& operator=(const ResampleFileRemover&) = delete;
    void disarm() noexcept { armed = false; }

private:
    juce::File file;
    bool armed { true };
};

live::LiveEffectsSnapshot clampedLiveEffects(const live::LiveEffectsSnapshot& requested)
{
    live::LiveEffectsSnapshot controls = requested;
    for (auto& slot : controls.slots)
    {
        slot.type = live::sanitisedLiveEffectType(slot.type);
        // The finite test comes before the clamp, so infinity becomes 0 rather than 1, as NaN
        // does.
        slot.x = std::clamp(std::isfinite(slot.x) ? slot.x : 0.0f, 0.0f, 1.0f);
        slot.y = std::clamp(std::isfinite(slot.y) ? slot.y : 0.0f, 0.0f, 1.0f);
    }
    controls.dryWet = std::clamp(std::isfinite(controls.dryWet) ? controls.dryWet : 0.0f, 0.0f, 1.0f);
    return controls;
}

// A bank of 32 insert processors of the render's own, addressed as bank -1 by the host.
class OfflineBankInsertStage final : public PadResampleInsertStage
{
public:
    // Keeps a reference to the engine, which must outlive the stage.
    explicit OfflineBankInsertStage(const PadAuditionEngine& engineToUse)
        : engine(engineToUse), bank(std::make_unique<MixerInsertProcessorBank>())
    {
    }
    bool prepare(const MixerInsertChainSnapshot& chain, double sampleRate, int blockSize, int channels,
                 double tempoBpm, std::string& error) override
    {
        juce::String message;
        const bool prepared =
            engine.prepareOfflineInsertProcessorBank(*bank, chain, sampleRate, blockSize, channels, tempoBpm, message);
        // The message is passed on whether or not the preparation succeeded; the returned flag
        // alone tells which.
        error = message.toStdString();
        return prepared;
    }
    void process(const MixerInsertChainSnapshot& chain, juce::AudioBuffer<float>& buffer, int startSample,
                 int numSamples, double tempoBpm) override
    {
        engine.processOfflineInsertChain(*bank, chain, buffer, startSample, numSamples, tempoBpm);
    }

private:
    const PadAuditionEngine& engine;
    std::unique_ptr<MixerInsertProcessorBank> bank; // too large for a stack
};

} // namespace

PadResampleStages PadResampleStages::standard(const PadAuditionEngine& engine)
{
    PadResampleStages stages;
    // The factory captures the engine by reference, so the engine must outlive these stages. Every
    // call builds a new stage with a bank of its own.
    stages.makeInsertStage = [&engine] { return std::make_unique<OfflineBankInsertStage>(engine); };
    stages.makeLiveRack = [] { return std::make_unique<LiveEffectsResampleRack>(); };
    return stages;
}

// A null pluginHost is allowed and only rules out chains with an active external plugin insert. An
// empty insert factory makes render fail, while an empty rack factory leaves the live effects out.
PadResampleRenderer::PadResampleRenderer(const PadAuditionEngine& engineToUse,
                                         const ExternalPluginInsertProcessor* pluginHost,
                                         PadResampleStages stagesToUse, juce::File folder)
    : engine(engineToUse), host(pluginHost), stages(std::move(stagesToUse)), temporaryFolder(std::move(folder))
{
}

PadResampleRenderResult PadResampleRenderer::render(const PadResampleRenderRequest& request) const
{
    if (request.globalPadIndex < 0 || request.globalPadIndex > 127)
        return failure("Selected pad is not available for resampling.");

    const auto& audition = request.auditionRequest;
    const auto playback = engine.preparePadPlaybackUncached(audition);
    // The test for audio also refuses a valid playback that carries an instrument instead of a
    // sample. Whether the file exists only chooses the message.
    if (! playback || ! playback->valid || playback->audio == nullptr)
        return failure(audition.sampleFile.existsAsFile() ? "Selected pad sample could not be prepared."
                                                          : "Selected pad sample is missing.");

    // The chain maps onto a bank of its own.
    auto chain = request.insertChain;
    const int insertCount = chain.readableCount();
    for (int index = 0; index < insertCount; ++index)
    {
        auto& insert = chain.inserts[static_cast<std::size_t>(index)];
        // Renumbers the copied chain from 0 so that each insert has its own place in the render's
        // bank. prepare and process must both get this copy, not the request's chain.
        insert.processorIndex = index;
        if (insert.isActive() && insert.externalPlugin == 1 && host == nullptr)
            return failure("RESAMPLE needs an external plugin host to print this pad's external plugin inserts.");
    }

    // NaN and infinity become the lowest rate; a finite rate is held between the limits.
    const double rate = std::clamp(std::isfinite(request.sampleRate) ? request.sampleRate : lowestSampleRate,
                                   lowestSampleRate, highestSampleRate);
    const int blockSize = std::clamp(request.blockSize, smallestBlockSize, largestBlockSize);
    // Keeps the rack's quarter-note position finite and moving forward.
    const double tempo = std::isfinite(request.tempoBpm) && request.tempoBpm > 0.0 ? request.tempoBpm : 120.0;

    auto inserts = stages.makeInsertStage ? stages.makeInsertStage() : nullptr;
    std::string insertError;
    // The stage's own error text is preferred, and the general sentence stands in when it gave
    // none.
    if (inserts == nullptr || ! inserts->prepare(chain, rate, blockSize, 2, request.tempoBpm, insertError))
        return failure(insertError.empty() ? "Could not prepare insert effects for resampling." : insertError);

    auto liveRack = stages.makeLiveRack ? stages.makeLiveRack() : nullptr;
    if (liveRack != nullptr)
    {
        liveRack->prepare(rate, blockSize, 2);
        liveRack->setControls(clampedLiveEffects(request.liveEffects));
    }

    // Pad pitch and key offset add up in semitones, so a total of 12 gives a factor of 2.
    const double pitchFactor =
        std::pow(2.0, (static_cast<double>(playback->pitchSemitones) + audition.keyOffset) / 12.0);
    // Source frames used up per output frame. A 48000 Hz sample rendered at 24000 Hz and 12
    // semitones up gives 2 * 2 = 4, so a region of 48000 frames lasts 12000 output frames.
    const double ratio = playback->sourceSampleRate / rate * pitchFactor;
    // The negated comparison refuses NaN along with zero and negative ratios, before the division
    // below.
    if (! (ratio > 0.0) || ! std::isfinite(ratio) || playback->regionLengthSamples < 1)
        return failure("Selected pad sample has no renderable length.");

    const auto nominalFrames =
        static_cast<std::int64_t>(std::ceil(static_cast<double>(playback->regionLengthSamples) / ratio));
    // The tail leaves room for sound that rings on after the region has ended; the trim at the end
    // takes back what stays silent.
    const auto wantedFrames = nominalFrames + static_cast<std::int64_t>(std::ceil(tailSeconds * rate));
    const auto maximumFrames = std::clamp<std::int64_t>(request.maximumOutputFrames, 1, largestOutputFrames);
    // Checked before the buffers are allocated, so an overlong request costs no memory.
    if (wantedFrames > maximumFrames)
        return failure("The resampled pad would be " + std::to_string(wantedFrames)
                       + " frames long, more than the limit of " + std::to_string(maximumFrames)
                       + " frames, so it was not rendered.");
    // The cast relies on largestOutputFrames fitting into an int, which is what AudioBuffer counts
    // in.
    const auto totalFrames = static_cast<int>(std::max<std::int64_t>(wantedFrames, 1));

    juce::AudioBuffer<float> output;
    juce::AudioBuffer<float> scratch;
    try
    {
        output.setSize(2, totalFrames);
        // Needed for the loop below, which skips silent blocks and leaves these zeros in place.
        output.clear();
        scratch.setSize(2, blockSize);
        scratch.clear();
    }
    catch (const std::bad_alloc&)
    {
        return failure("There is not enough memory to render the resampled pad.");
    }

    // A non-finite gain renders at 0. The voice receives both this unrounded gain and its 0..127
    // form, where 0.5 becomes 64.
    const float velocityGain = std::clamp(std::isfinite(audition.velocityGain) ? audition.velocityGain : 0.0f,
                                          0.0f, 1.0f);
    PadVoiceStart start;
    start.key = audition.keyOffset + 60;
    start.velocity = static_cast<int>(std::lround(velocityGain * 127.0f));
    start.velocityGain = velocityGain;
    start.triggerKey = audition.triggerId;
    start.chopSlice = audition.chopSliceAudition ? audition.triggerId : 0;
    start.pan = playback->panOffset;
    start.triggerSequence = 1;
    start.gateRelease = false;
    start.source = PadTriggerSource::manual;
    start.regionStartSample = playback->regionStartSample;
    start.regionLength = playback->regionLengthSamples;
    start.adsr = playback->adsr;
    start.fadeInSamples = playback->fadeInSamples;
    start.fadeOutSamples = playback->fadeOutSamples;
    start.region = playback->region;
    start.loopSettings = playback->loopSettings;
    start.characterEngineState = playback->characterEngineState;
    start.muteGroup = playback->muteGroup;
    start.channelMode = playback->voiceSettings.channelMode;
    start.reverse = playback->reverse;
    start.chopSliceVoice = playback->chopSliceAudition;
    start.sourceSampleRate = playback->sourceSampleRate;
    start.hostSampleRate = rate;
    // The pitch alone, without the sample rate conversion contained in ratio, because the voice is
    // given both rates separately.
    start.pitchRatio = pitchFactor;

    auto voice = std::make_unique<PadAuditionVoice>();
    if (! voice->prepare(playback->padTrackId, playback->audio, start))
        return failure("Selected pad could not be rendered.");

    // As the device callback does: a decaying tail near zero costs no more than sound.
    const juce::ScopedNoDenormals noDenormals;
    for (int position = 0; position < totalFrames;)
    {
        // The last block may be shorter: 1000 frames in blocks of 512 run as 512 and 488.
        const int frames = std::min(totalFrames - position, blockSize);
        clearBufferOver(scratch, frames);
        // Once the voice has ended, the inserts and the rack still run on silence, so that their
        // echoes and decays are printed too.
        if (voice->isActive())
            voice->render(scratch, 0, frames, request.route, false);
        inserts->process(chain, scratch, 0, frames, request.tempoBpm);
        if (liveRack != nullptr)
        {
            PadResampleTransport transport;
            transport.tempoBpm = tempo;
            // Seconds into the render times beats per second: frame 24000 at 48000 Hz and 120 BPM
            // is quarter note 1.
            transport.positionQuarterNotes = static_cast<double>(position) * tempo / (60.0 * rate);
            transport.playing = request.transportPlaying;
            transport.musicalTime = request.transportPlaying;
            liveRack->process(scratch, frames, transport);
        }
        // JUCE drops this flag when a buffer is opened for writing. While it is still set the
        // block is silent, and output already holds zeros there.
        if (! scratch.hasBeenCleared())
            for (int channel = 0; channel < 2; ++channel)
                output.copyFrom(channel, position, scratch, channel, 0, frames);
        position += frames;
    }

    // Trim: the last audible frame plus 25 ms; a silent print keeps its nominal length.
    std::int64_t length = std::min<std::int64_t>(nominalFrames, totalFrames);
    const float* left = output.getReadPointer(0);
    const float* right = output.getReadPointer(1);
    // Searches from the end and stops at the first frame where either channel is audible, so
    // silence inside the sound is kept.
    for (int frame = totalFrames - 1; frame >= 0; --frame)
    {
        if (std::abs(left[frame]) > silenceThreshold || std::abs(right[frame]) > silenceThreshold)
        {
            const auto kept = static_cast<std::int64_t>(std::ceil(keptAfterLastSoundSeconds * rate));
            // At 48000 Hz the kept part is 1200 frames, so a last audible frame 9999 gives a
            // length of 11200, or the whole buffer if that is shorter.
            length = std::clamp<std::int64_t>(frame + 1 + kept, 1, totalFrames);
            break;
        }
    }
    length = std::max<std::int64_t>(length, 1);

    const auto created = PrivateTemporaryFolder(temporaryFolder).createUniqueFile("wav");
    if (! created)
        return failure("Could not create a temporary file for the resampled pad.");
    // Declared before the stream and the writer, so on an early return those are destroyed first
    // and the file is closed when it is deleted.
    ResampleFileRemover remover(*created);

    auto stream = std::make_unique<juce::FileOutputStream>(*created, outputStreamBufferBytes);
    if (! stream->openedOk())
        return failure("Could not create a temporary file for the resampled pad.");
    auto writer = WavFileWriter::createFloat(std::move(stream), rate, 2);
    if (writer == nullptr)
        return failure("Could not create an audio writer for the resampled pad.");
    if (! writer->writeFromAudioSampleBuffer(output, 0, static_cast<int>(length)))
        return failure("Failed to write the resampled pad.");
    // Must come before the file is handed over: destroying the writer finishes the file and closes
    // its stream.
    writer.reset(); // completes the file
    // From here on nothing in this function deletes the file, and the caller has to.
    remover.disarm();

    PadResampleRenderResult result;
    result.ok = true;
    result.file = *created;
    result.sampleRate = rate;
    result.numChannels = 2;
    result.lengthInSamples = length;
    result.durationSeconds = static_cast<double>(length) / rate;
    return result;
}

} // namespace nolk::audio
