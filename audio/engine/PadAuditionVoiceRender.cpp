/*
 * Mixes one pad voice into an output buffer, adding to what the buffer already holds. A voice with
 * no loop, fade, stop or character engine takes a fast path at one fixed gain; any other takes a
 * general path that plays steady stretches as blocks and the rest frame by frame. Both paths share
 * one read head, kept as an origin plus a count of frames, and move it on only after those frames
 * are written for every output channel. The voice clears its active flag when the head reaches the
 * end or a stop or kill fade has run out.
 */
#include "audio/engine/PadAuditionVoice.h"
#include "audio/engine/ScaledAddWithPeak.h"

#include <algorithm>
#include <cmath>

namespace nolk::audio
{

namespace
{
constexpr float minusThreeDecibels = 0.70710677f;
constexpr double pi = 3.14159265358979323846;

// Fades of 2 ms: the force-kill at the output rate, the loop exit and release point at the
// sample's rate.
int twoMillisecondsAt(double rate) noexcept
{
    // At 44100 Hz this is 88.2, rounded up to 89.
    const double samples = std::ceil(0.002 * rate);
    // The result is used as a divisor, so it is at least 1, even for a zero, negative or NaN rate.
    // The upper cap keeps the cast within int.
    return samples >= 1.0 ? static_cast<int>(std::min(samples, 1.0e9)) : 1;
}

// The gains of a strip and of the voice's own pan, worked out once per call.
struct PanGains
{
    float routeGain { 1.0f };
    float routeLeft { 1.0f };
    float routeRight { 1.0f };
    float voiceLeft { 1.0f };
    float voiceRight { 1.0f };

    PanGains(const MixerChannelRoute& route, bool anySoloActive, int voicePan) noexcept
    {
        // Mute wins over solo: a strip that is both stays silent. Solo on any strip silences those
        // that are not soloed.
        const bool audible = ! route.muted && (! anySoloActive || route.soloed);
        routeGain = audible ? route.gain : 0.0f;
        const float routePan = std::clamp(route.pan, -1.0f, 1.0f);
        // Pan only lowers the far side and leaves the near side at 1: pan 0.25 gives left 0.75 and
        // right 1, and the centre leaves both at 1.
        routeLeft = routePan <= 0.0f ? 1.0f : 1.0f - routePan;
        routeRight = routePan >= 0.0f ? 1.0f : 1.0f + routePan;
        // The voice's pan is in percent: -50 becomes -0.5, which gives left 1 and right 0.5.
        const float pan = static_cast<float>(voicePan) / 100.0f;
        voiceLeft = pan <= 0.0f ? 1.0f : 1.0f - pan;
        voiceRight = pan >= 0.0f ? 1.0f : 1.0f + pan;
    }

    // The gain of output channel `channel` of `outputChannels` for envelope gain g.
    float forChannel(int channel, int outputChannels, float g) const noexcept
    {
        // A mono output, and outputs past the second, ignore both pans but still follow the
        // strip's gain, mute and solo.
        if (outputChannels < 2 || channel >= 2)
            return routeGain * g;
        if (channel == 0)
            return voiceLeft * g * routeGain * routeLeft;
        return voiceRight * g * routeGain * routeRight;
    }

    // The gains of the first two output channels and of those past them.
    std::array<float, 3> forChannels(int outputChannels, float g) const noexcept
    {
        // Callers index this with min(channel, 2). For a mono output the three entries are equal.
        return { forChannel(0, outputChannels, g), forChannel(1, outputChannels, g), forChannel(2, outputChannels, g) };
    }
};

// Reads the region by the channel mode: a mono sample feeds every output, the mono modes mix
// or pick from the first two channels, and stereo maps output j to channel j (the last one
// for outputs beyond the sample's channels). Frame by frame and as block-wise runs, through the
// same tap and interpolation, so both give the same samples.
class RegionReader
{
public:
    // Keeps a reference to the audio, so a reader must not outlive it; the render methods build
    // one per call. Modes not tested here keep the plain tap.
    RegionReader(const juce::AudioBuffer<float>& audio, int regionStart, int regionLength, bool reversed,
                 domain::AudioChannelMode mode) noexcept
        : buffer(audio), start(regionStart), length(regionLength), reverse(reversed), channels(audio.getNumChannels())
    {
        // A one-channel file must keep the plain tap, because the summed tap and monoRight would
        // ask for a second channel.
        if (channels == 1 || mode == domain::AudioChannelMode::stereo)
            return;
        if (mode == domain::AudioChannelMode::monoLeft || mode == domain::AudioChannelMode::monoRight)
        {
            tap = ResampledTap::scaled;
            pickedChannel = mode == domain::AudioChannelMode::monoRight ? 1 : 0;
        }
        else if (mode == domain::AudioChannelMode::mono)
        {
            tap = ResampledTap::summed;
        }
    }

    // To be asked before interpolated() or addRun(): with no channels, sourceFor() would ask for
    // channel -1, and with no length there is no region sample to read.
    bool isSilent() const noexcept { return channels <= 0 || length <= 0; }

    // Linear interpolation between two neighbouring region samples.
    float interpolated(int outputChannel, int index, int nextIndex, float fraction) const noexcept
    {
        // The neighbour's index comes from the caller, which clamps it at the region's last
        // sample; at that point both indices are equal and the sample is simply held.
        const auto source = sourceFor(outputChannel);
        return resampledInterpolation(resampledTapAt(source, tap, minusThreeDecibels, reverse, index),
                                      resampledTapAt(source, tap, minusThreeDecibels, reverse, nextIndex), fraction);
    }

    // Adds `frames` frames read from origin + (firstFrame + i) x step into every output
    // channel of `output` from `outputStart`, at channel gains[channel] (gains[2] past the second);
    // raises the peak unless it is null. Every frame's next sample must lie inside the region.
    void addRun(juce::AudioBuffer<float>& output, int outputStart, std::uint64_t origin, ResampledStep step,
                std::uint64_t firstFrame, int frames, const std::array<float, 3>& gains,
                MixerStereoPeak* peak) const noexcept
    {
        if (frames <= 0)
            return;
        ResampledRun run;
        run.tap = tap;
        run.tapScale = minusThreeDecibels;
        run.reverse = reverse;
        // Counts the frames from region index 0 to the edge of the buffer in the reading
        // direction. With start 100, length 50 and a buffer of 1000 frames this is 150 reversed
        // and 900 forwards.
        run.readableFrames = reverse ? start + length : buffer.getNumSamples() - start;
        run.origin = origin;
        run.step = step;
        run.firstFrame = firstFrame;
        run.frames = frames;

        const int outputChannels = output.getNumChannels();
        // The first two outputs are rendered together and later ones singly: four outputs take the
        // passes 0 with 1, then 2, then 3.
        for (int channel = 0; channel < outputChannels; channel += channel < 2 ? 2 : 1)
        {
            ResampledOutputs outputs;
            outputs.count = channel == 0 ? std::min(outputChannels, 2) : 1;
            outputs.measurePeaks = peak != nullptr;
            run.sourceCount = 1;
            for (int j = 0; j < outputs.count; ++j)
            {
                const auto at = static_cast<std::size_t>(j);
                run.sources[at] = sourceFor(channel + j);
                outputs.destinations[at] = output.getWritePointer(channel + j, outputStart);
                outputs.gains[at] = gains[static_cast<std::size_t>(std::min(channel + j, 2))];
            }
            // Two outputs that read the same file channel, as with a mono file or a mono mode,
            // share one source, so a second one is counted only when the pointers differ.
            if (outputs.count == 2 && run.sources[1].channel != run.sources[0].channel)
                run.sourceCount = 2;
            const auto sourcePeaks = addResampledReturningPeaks(run, outputs);
            for (int j = 0; j < outputs.count && peak != nullptr; ++j)
            {
                const auto at = static_cast<std::size_t>(j);
                // The returned peaks are those of the source before gain, so the gain's magnitude
                // is applied here.
                raiseChannelPeak(*peak, channel + j, outputChannels, sourcePeaks[at] * std::abs(outputs.gains[at]));
            }
        }
    }

private:
    // The output's source at region index 0 (the region's last frame when reversed).
    ResampledSource sourceFor(int outputChannel) const noexcept
    {
        // Reversed reading counts backwards from the region's last frame: with start 100 and
        // length 50, index 0 is frame 149 and index 49 is frame 100.
        const int offset = start + (reverse ? length - 1 : 0);
        if (tap == ResampledTap::summed)
            return { buffer.getReadPointer(0) + offset, buffer.getReadPointer(1) + offset };
        const int channel = tap == ResampledTap::scaled ? pickedChannel : std::min(outputChannel, channels - 1);
        return { buffer.getReadPointer(channel) + offset, nullptr };
    }

    const juce::AudioBuffer<float>& buffer;
    int start;
    int length;
    bool reverse;
    int channels;
    ResampledTap tap { ResampledTap::plain };
    int pickedChannel { 0 };
};

void addToPeak(MixerStereoPeak* peak, int channel, int outputChannels, float value) noexcept
{
    if (peak != nullptr)
        raiseChannelPeak(*peak, channel, outputChannels, std::abs(value));
}

// Whether a one-shot reads whole frames straight from its buffer: rate 1 from a whole position,
// forwards, each output channel fed by one channel of the file.
bool readsWholeFramesForward(std::uint64_t phase, ResampledStep step, bool reverse, int fileChannels,
                             domain::AudioChannelMode mode) noexcept
{
    // Phases are fixed point with 32 fractional bits, so the remainder by this value is the part
    // of a position between two samples. A head at 2.5 samples leaves a remainder and so needs
    // interpolation.
    constexpr std::uint64_t oneSample = std::uint64_t { 1 } << 32;
    return step.whole == oneSample && step.fraction == 0 && phase % oneSample == 0 && ! reverse && fileChannels > 0
           && (fileChannels == 1 || mode == domain::AudioChannelMode::stereo);
}
} // namespace

// The fast path works out its gain once per call from velocity and sustain level and never blends,
// wraps or runs a character processor. Any feature that changes gain from frame to frame or moves
// the head must therefore be ruled out here too, or it would go unheard.
bool PadAuditionVoice::canUseFastOneShotRenderPath() const noexcept
{
    return active && audio != nullptr && ! loopEnabled && ! released && ! loopExitFading && ! stopping && ! forceKill
           && characterEngineState.activeEngine == domain::CharacterEngine::clean && ! chopSliceVoice
           && attackSamples == 0 && decaySamples == 0 && releaseSamples == 0 && fadeInSamples == 0
           && fadeOutSamples == 0;
}

void PadAuditionVoice::render(juce::AudioBuffer<float>& buffer, int startSample, int numSamples,
                              const MixerChannelRoute& route, bool anySoloActive, MixerStereoPeak& peak) noexcept
{
    renderWith(buffer, startSample, numSamples, route, anySoloActive, &peak);
}

void PadAuditionVoice::render(juce::AudioBuffer<float>& buffer, int startSample, int numSamples,
                              const MixerChannelRoute& route, bool anySoloActive) noexcept
{
    renderWith(buffer, startSample, numSamples, route, anySoloActive, nullptr);
}

// The path is chosen anew for each call, so a voice can start on the fast path and move to the
// general one when it is released, stopped or killed. That works because both keep their place in
// the same read head. A null peak means no metering.
void PadAuditionVoice::renderWith(juce::AudioBuffer<float>& buffer, int startSample, int numSamples,
                                  const MixerChannelRoute& route, bool anySoloActive, MixerStereoPeak* peak) noexcept
{
    if (! active || audio == nullptr)
        return;
    if (canUseFastOneShotRenderPath())
        renderFastOneShot(buffer, startSample, numSamples, route, anySoloActive, peak);
    else
        renderGeneralPath(buffer, startSample, numSamples, route, anySoloActive, peak);
}

// Only the frame-by-frame code comes through here. Block runs bypass it, which is why
// steadyFrames() allows them for the clean engine alone, where the sample passes unchanged.
float PadAuditionVoice::processCharacterSample(int channel, float sample) noexcept
{
    const std::size_t processor = channel == 0 ? 0 : 1;
    switch (characterEngineState.activeEngine)
    {
        case domain::CharacterEngine::tessik:
            return tessikProcessors[processor].processSample(sample);
        case domain::CharacterEngine::pallo:
            return palloProcessors[processor].processSample(sample);
        case domain::CharacterEngine::clean:
        default:
            return sample;
    }
}

double PadAuditionVoice::wrappedLoopPosition(double readAt) const noexcept
{
    // Back by the loop minus its crossfade, so the read lands just after the crossfade's
    // second head; one step is the usual case, a very high pitch may need several.
    const double step = loopEnd - loopStart - loopCrossfade;
    // Without a positive step the position is returned as it is, since subtracting would not bring
    // it back below loopEnd.
    if (! (step > 0.0) || readAt < loopEnd)
        return readAt;
    // For a loop of 100 to 200 with a crossfade of 20 the step is 80, so 203 becomes 123. The
    // second head at 203 would read 100 + (203 - 180) = 123 as well, so the sound continues
    // without a jump.
    const double once = readAt - step;
    if (once < loopEnd)
        return once;
    // Takes off as many whole steps as are needed: with the same loop, 370 gives 200 - 80 + 10 =
    // 130, which is three steps back. The result lies from loopEnd - step up to, but not
    // including, loopEnd.
    return loopEnd - step + std::fmod(readAt - loopEnd, step);
}

bool PadAuditionVoice::wrapsInLoop(int length) const noexcept
{
    // A loop of one sample or less is not played, nor is one that ends past the region, since the
    // voice would reach its end before the loop point.
    return loopEnabled && loopEnd - loopStart > 1.0 && length >= loopEnd;
}

std::uint64_t PadAuditionVoice::phaseAt(int ahead) const noexcept
{
    // The position is derived from the origin and the number of frames, not from a running sum, so
    // it does not depend on how the output is cut into blocks.
    return resampledPhase(readOrigin, readStep, readFrames + static_cast<std::uint64_t>(ahead));
}

double PadAuditionVoice::readAt(int ahead) const noexcept
{
    return static_cast<double>(phaseAt(ahead)) / resampledPhaseUnit;
}

void PadAuditionVoice::moveReadHeadTo(double regionPosition) noexcept
{
    // Clamped at zero because the origin is unsigned.
    readOrigin = static_cast<std::uint64_t>(std::llround(std::max(regionPosition, 0.0) * resampledPhaseUnit));
    // The origin now holds the whole position, so the count must restart with it; otherwise the
    // frames already played would be added again. elapsedFrames stays as it is, so a loop wrap
    // does not restart the time since the voice began.
    readFrames = 0;
}

void PadAuditionVoice::advanceReadHead(int frames) noexcept
{
    // readFrames restarts at each loop wrap while elapsedFrames runs on, so the two may differ.
    // Call this after the frames are rendered, since phaseAt(0) means the next frame to play.
    readFrames += static_cast<std::uint64_t>(frames);
    elapsedFrames += frames;
}

// Returns how many of the coming frames, at most maxFrames, read below limit. From position 10
// with increment 0.75 and limit 12 the answer is 3: 10, 10.75 and 11.5 qualify, 12.25 does not.
int PadAuditionVoice::framesReadingBefore(double limit, int maxFrames) const noexcept
{
    const double now = readAt(0);
    if (maxFrames <= 0 || ! (now < limit))
        return 0;
    // An estimate from the step, then made exact against the positions themselves (which only
    // grow from frame to frame).
    const double estimate = std::ceil((limit - now) / increment);
    // The comparison is made in double before the cast, as a tiny increment can give an estimate
    // too large for int. At least 1 is right here because the current frame is already known to
    // lie below the limit.
    int frames = estimate < static_cast<double>(maxFrames) ? std::max(static_cast<int>(estimate), 1) : maxFrames;
    // The estimate uses the increment as a double while the positions are fixed point, so it can
    // be slightly off either way; the two loops settle it.
    while (frames > 1 && ! (readAt(frames - 1) < limit))
        --frames;
    while (frames < maxFrames && readAt(frames) < limit)
        ++frames;
    return frames;
}

// Says how many frames from here can be played at one gain by RegionReader::addRun(); 0 sends the
// next frame through the frame-by-frame code. The tests mirror the gain factors and blends in
// renderGeneral(): a new one added there needs its test here, or block runs would skip it.
int PadAuditionVoice::steadyFrames(int maxFrames, int length, int endPosition, int releasePointFade,
                                   int exitLength) const noexcept
{
    if (stopping || forceKill || characterEngineState.activeEngine != domain::CharacterEngine::clean
        || ! envelopeIsSteady())
        return 0;
    // Fades at the start of a voice only need to be over, so they rule a run out but never shorten
    // one.
    if (chopSliceVoice && sliceFadeInSamples > 0 && elapsedSamples() < sliceFadeInSamples)
        return 0;

    // The limit stops at length - 1 because interpolation also reads the following sample: a
    // position below it has an index of at most length - 2, so the neighbour is still inside the
    // region.
    const double now = readAt(0);
    // Every frame of the run reads an unclamped next sample, and none reaches the end.
    double limit = std::min(static_cast<double>(endPosition), static_cast<double>(length - 1));
    // Each fade or ramp that starts at a read position ends the run there, or rules it out
    // once it has started.
    const auto before = [&](double fadeStart) {
        // With a fade starting at 1000, a head at 900 has its run cut at 1000; once there, the
        // answer is false and the fade is played frame by frame.
        if (now >= fadeStart)
            return false;
        limit = std::min(limit, fadeStart);
        return true;
    };
    const bool wrap = wrapsInLoop(length);
    // An exit blend has an end as well as a start. When the head is past that end the blend no
    // longer matters, and runs are allowed again.
    if (released && loopExitFading && now < loopExitStart + exitLength && ! before(loopExitStart))
        return 0;
    if (wrap)
    {
        if (loopCrossfade > 0.0 && ! before(loopEnd - loopCrossfade))
            return 0;
        // The run stops at the loop end so that renderGeneral() can wrap the head before the next
        // frame.
        limit = std::min(limit, loopEnd);
    }
    else
    {
        // A release longer than the region starts at 0, which rules out runs for the whole region.
        // These two end ramps are tested only without a wrap, as in renderGeneral().
        if (releaseSamples > 0 && ! before(std::max(length - releaseSamples, 0)))
            return 0;
        if (chopSliceVoice && sliceFadeOutSamples > 0 && ! before(length - sliceFadeOutSamples))
            return 0;
    }
    if (now < fadeInSamples)
        return 0;
    if (fadeOutSamples > 0 && ! before(length - fadeOutSamples))
        return 0;
    if (releasePointFade > 0 && ! before(endPosition - releasePointFade))
        return 0;
    return framesReadingBefore(limit, maxFrames);
}

bool PadAuditionVoice::renderWholeFrameOneShot(juce::AudioBuffer<float>& buffer, int startSample, int numSamples,
                                               const MixerChannelRoute& route, bool anySoloActive,
                                               MixerStereoPeak* peak) noexcept
{
    const int fileChannels = audio->getNumChannels();
    const std::uint64_t phase = phaseAt(0);
    // Returning false leaves buffer and head untouched, so the caller can render the same frames
    // by interpolation. Returning true means the block is done, the end of the voice included.
    if (! readsWholeFramesForward(phase, readStep, reverse, fileChannels, channelMode))
        return false;

    const int length = playableLength();
    const int k = resampledIndex(phase);
    // With length 1000, the head at 900 and a block of 256 this gives 100 frames; the rest of the
    // block gets nothing from this voice. A head already past the end gives 0.
    const int count = std::clamp(length - k, 0, numSamples);
    const int outputChannels = buffer.getNumChannels();
    const PanGains gains(route, anySoloActive, pan);
    const float g = velocityGain * sustainLevel;
    // The same products and sums the sample-by-sample path makes, a channel at a time; the
    // peak of gain x sample is gain x the peak of the samples, as rounding keeps the order.
    for (int channel = 0; channel < outputChannels && count > 0; ++channel)
    {
        const float gain = gains.forChannel(channel, outputChannels, g);
        const float* source = audio->getReadPointer(std::min(channel, fileChannels - 1), regionStartSample + k);
        float* destination = buffer.getWritePointer(channel, startSample);
        if (peak == nullptr)
            juce::FloatVectorOperations::addWithMultiply(destination, source, gain, count);
        else
            addToPeak(peak, channel, outputChannels,
                      addScaledReturningPeak(destination, source, gain, count) * std::abs(gain));
    }
    // Moved once, after the channel loop, because every channel reads from the same k.
    advanceReadHead(count);
    if (readAt(0) >= length)
        active = false;
    return true;
}

void PadAuditionVoice::renderFastOneShot(juce::AudioBuffer<float>& buffer, int startSample, int numSamples,
                                         const MixerChannelRoute& route, bool anySoloActive,
                                         MixerStereoPeak* peak) noexcept
{
    if (! active || audio == nullptr)
        return;
    if (renderWholeFrameOneShot(buffer, startSample, numSamples, route, anySoloActive, peak))
        return;
    const int length = playableLength();
    const int outputChannels = buffer.getNumChannels();
    const PanGains gains(route, anySoloActive, pan);
    const RegionReader reader(*audio, regionStartSample, length, reverse, channelMode);
    // One set of gains serves the whole call, since canUseFastOneShotRenderPath() admits only
    // voices without attack, decay, release or fades.
    const auto channelGains = gains.forChannels(outputChannels, velocityGain * sustainLevel);

    int i = 0;
    // Block-wise up to the last sample, whose next neighbour is itself.
    if (! reader.isSilent())
    {
        const int run = framesReadingBefore(static_cast<double>(length - 1), numSamples);
        reader.addRun(buffer, startSample, readOrigin, readStep, readFrames, run, channelGains, peak);
        advanceReadHead(run);
        // The loop below takes over where the run ended. At increment 0.25 and length 1000, the
        // positions 999 to 999.75 are up to four frames whose neighbour is clamped to sample 999.
        i = run;
    }
    for (; i < numSamples; ++i)
    {
        const double position = readAt(0);
        if (position >= length)
        {
            active = false;
            return;
        }
        const std::uint64_t phase = phaseAt(0);
        const int k = resampledIndex(phase);
        const int next = std::min(k + 1, length - 1);
        const float fraction = resampledFraction(phase);
        for (int channel = 0; channel < outputChannels; ++channel)
        {
            // A reader without channels adds silence, yet the head still moves, so the voice ends
            // after its normal length.
            const float s = reader.isSilent() ? 0.0f : reader.interpolated(channel, k, next, fraction);
            const float value = s * channelGains[static_cast<std::size_t>(std::min(channel, 2))];
            buffer.getWritePointer(channel)[startSample + i] += value;
            addToPeak(peak, channel, outputChannels, value);
        }
        advanceReadHead(1);
    }
    // A voice that played its last sample in this block is done now, not one block later.
    if (readAt(0) >= length)
        active = false;
}

void PadAuditionVoice::renderGeneralPath(juce::AudioBuffer<float>& buffer, int startSample, int numSamples,
                                         const MixerChannelRoute& route, bool anySoloActive,
                                         MixerStereoPeak* peak) noexcept
{
    renderGeneral(buffer, startSample, numSamples, route, anySoloActive, peak, true);
}

// Passes false, so renderGeneral() never asks steadyFrames() for a run and each frame is worked
// out by itself.
void PadAuditionVoice::renderFrameByFrame(juce::AudioBuffer<float>& buffer, int startSample, int numSamples,
                                          const MixerChannelRoute& route, bool anySoloActive,
                                          MixerStereoPeak* peak) noexcept
{
    renderGeneral(buffer, startSample, numSamples, route, anySoloActive, peak, false);
}

void PadAuditionVoice::renderGeneral(juce::AudioBuffer<float>& buffer, int startSample, int numSamples,
                                     const MixerChannelRoute& route, bool anySoloActive, MixerStereoPeak* peak,
                                     bool steadyRunsBlockWise) noexcept
{
    if (! active || audio == nullptr)
        return;

    const int length = playableLength();
    const int releaseStart = std::max(length - releaseSamples, 0);
    const bool wrap = wrapsInLoop(length);
    const double crossfadeStart = loopEnd - loopCrossfade;

    int endPosition = length;
    int releasePointFade = 0;
    if (released)
    {
        // After a release the voice ends at the release position instead of the region's end,
        // clamped to the region.
        endPosition = static_cast<int>(std::clamp(std::trunc(releasePosition), 0.0, static_cast<double>(length)));
        // The fade cannot be longer than what precedes the end. At 48000 Hz it is 96 samples, so a
        // release at 500.7 fades from 404 to 500, while one at 40 fades over 40.
        releasePointFade = std::min(twoMillisecondsAt(sourceSampleRate), endPosition);
    }
    const int exitLength = loopExitFading ? twoMillisecondsAt(sourceSampleRate) : 0;
    const int killLength = forceKill ? twoMillisecondsAt(hostSampleRate) : 0;

    const int outputChannels = buffer.getNumChannels();
    const PanGains gains(route, anySoloActive, pan);
    const RegionReader reader(*audio, regionStartSample, length, reverse, channelMode);

    for (int i = 0; i < numSamples;)
    {
        // The wrap must come before the end check: with a loop that ends on the region's last
        // sample, the head would otherwise count as finished and the voice would stop instead of
        // looping.
        if (wrap && readAt(0) >= loopEnd)
            moveReadHeadTo(wrappedLoopPosition(readAt(0)));
        const double position = readAt(0);
        if (position >= endPosition)
        {
            active = false;
            return;
        }
        // A kill of 96 frames plays gains from 1 down to 1/96, and the next frame ends the voice
        // here.
        if (forceKill && forceKillProgress >= killLength)
        {
            active = false;
            return;
        }

        // Between fades, ramps, blends and loop points the voice plays at one gain: block-wise.
        const int run = ! steadyRunsBlockWise || reader.isSilent()
                            ? 0
                            : steadyFrames(numSamples - i, length, endPosition, releasePointFade, exitLength);
        if (run > 0)
        {
            // The envelope is read once for the whole run, before the head moves, and so relies on
            // envelopeIsSteady(), which steadyFrames() has checked.
            const auto channelGains = gains.forChannels(outputChannels, envelopeLevel() * velocityGain);
            reader.addRun(buffer, startSample + i, readOrigin, readStep, readFrames, run, channelGains, peak);
            advanceReadHead(run);
            i += run;
            continue;
        }

        const std::uint64_t phase = phaseAt(0);
        const int k = resampledIndex(phase);
        const int next = std::min(k + 1, length - 1);
        const float fraction = resampledFraction(phase);
        const double elapsed = elapsedSamples();

        float g = envelopeLevel() * velocityGain;
        // A raised cosine from 0 to 1: 25 samples into a fade of 100 the factor is (1 - cos(pi /
        // 4)) / 2, about 0.146.
        if (chopSliceVoice && sliceFadeInSamples > 0 && elapsed < sliceFadeInSamples)
            g *= static_cast<float>((1.0 - std::cos(pi * elapsed / sliceFadeInSamples)) / 2.0);

        if (stopping)
        {
            // A completed stop fade ends the voice, released loop voices included: letting it
            // run on would bring its envelope level back after the fade reached silence.
            if (stopFadeProgress >= stopFadeLength)
            {
                active = false;
                return;
            }
            // Assigned, not multiplied: envelope, velocity and slice fade-in drop out, and
            // stopFadeStartGain alone sets the level the fade falls from. The check above also
            // ends a fade of length 0 before this division.
            g = static_cast<float>(1.0 - static_cast<double>(stopFadeProgress) / stopFadeLength) * stopFadeStartGain;
            ++stopFadeProgress;
        }
        else if (! wrap)
        {
            // Ramps tied to the region's end apply only without a wrap, since a looping head could
            // pass through them on each round and dip every time. With length 1000 and a release
            // of 200, sample 900 gets 1 - 100 / 200 = 0.5.
            if (releaseSamples > 0 && k >= releaseStart)
                g *= static_cast<float>(
                    std::clamp(1.0 - static_cast<double>(k - releaseStart) / releaseSamples, 0.0, 1.0));
            if (chopSliceVoice && sliceFadeOutSamples > 0 && k >= length - sliceFadeOutSamples)
            {
                // Runs from 0 to 1 over the slice's last samples, and the cosine below turns that
                // into a gain falling from 1 to 0.
                const double progress =
                    std::min(static_cast<double>(k - (length - sliceFadeOutSamples)) / sliceFadeOutSamples, 1.0);
                g *= static_cast<float>((1.0 + std::cos(pi * progress)) / 2.0);
            }
        }

        // The first sample gets gain 0. A fade of length 0 never enters the branch, so there is no
        // division by zero.
        if (k < fadeInSamples)
            g *= static_cast<float>(static_cast<double>(k) / fadeInSamples);
        // Reaches exactly 0 on the last sample: with length 1000 and a fade of 100, sample 900
        // gets 0.99 and sample 999 gets 0.
        if (fadeOutSamples > 0 && k >= length - fadeOutSamples)
            g *= static_cast<float>(static_cast<double>(std::max(length - 1 - k, 0)) / fadeOutSamples);
        // Unlike the fade-out above, this one ends at 1 / releasePointFade on its last sample; the
        // end check then stops the voice.
        if (releasePointFade > 0 && k >= endPosition - releasePointFade)
            g *= static_cast<float>(static_cast<double>(endPosition - k) / releasePointFade);
        if (forceKill)
        {
            // Multiplied onto the other fades, so a kill during a stop fade only lowers the level
            // further. Its progress counts output frames, not sample positions, which is why its
            // length uses the host rate.
            g *= static_cast<float>(1.0 - static_cast<double>(forceKillProgress) / killLength);
            ++forceKillProgress;
        }

        // The second read head: the loop's crossfade, or its fade-out after a stop inside it.
        const bool exitBlend =
            released && loopExitFading && loopExitStart <= position && position < loopExitStart + exitLength;
        const bool loopBlend = wrap && position >= crossfadeStart && loopCrossfade > 0.0;
        int blendIndex = 0;
        int blendNext = 0;
        float blendFraction = 0.0f;
        float blendWeight = 0.0f;
        if (exitBlend || loopBlend)
        {
            // The second head starts at loopStart when the first enters the crossfade. For a loop
            // of 100 to 200 with a crossfade of 20, position 190 reads 110 at weight 0.5, and at
            // 200 it has reached 120, where the wrap lands.
            const double blendAt = loopStart + (position - crossfadeStart);
            const double blendWhole = std::trunc(blendAt);
            // The index is held inside the region, so a second head outside it repeats the edge
            // sample.
            blendIndex = static_cast<int>(std::clamp(blendWhole, 0.0, static_cast<double>(length - 1)));
            blendNext = std::min(blendIndex + 1, length - 1);
            blendFraction = static_cast<float>(blendAt - blendWhole);
            // The exit blend takes precedence when both apply. Its weight falls from loopExitLevel
            // to 0: with a level of 0.8, a quarter of the way through gives 0.75 x 0.8 = 0.6.
            blendWeight = exitBlend ? static_cast<float>(1.0 - (position - loopExitStart) / exitLength) * loopExitLevel
                                    : static_cast<float>((position - crossfadeStart) / loopCrossfade);
        }

        for (int channel = 0; channel < outputChannels; ++channel)
        {
            float s = 0.0f;
            if (! reader.isSilent())
            {
                s = reader.interpolated(channel, k, next, fraction);
                if (exitBlend || loopBlend)
                    s = s * (1.0f - blendWeight)
                        + reader.interpolated(channel, blendIndex, blendNext, blendFraction) * blendWeight;
            }
            // The character processor comes before the gain, so velocity, fades and pan scale its
            // output and do not change the level it is fed.
            s = processCharacterSample(channel, s);
            const float value = s * gains.forChannel(channel, outputChannels, g);
            buffer.getWritePointer(channel)[startSample + i] += value;
            // Measures this voice's own contribution, not the sum already in the buffer.
            addToPeak(peak, channel, outputChannels, value);
        }

        advanceReadHead(1);
        ++i;
    }
}

} // namespace nolk::audio
