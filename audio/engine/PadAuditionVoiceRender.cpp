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
    const double samples = std::ceil(0.002 * rate);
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
        const bool audible = ! route.muted && (! anySoloActive || route.soloed);
        routeGain = audible ? route.gain : 0.0f;
        const float routePan = std::clamp(route.pan, -1.0f, 1.0f);
        routeLeft = routePan <= 0.0f ? 1.0f : 1.0f - routePan;
        routeRight = routePan >= 0.0f ? 1.0f : 1.0f + routePan;
        const float pan = static_cast<float>(voicePan) / 100.0f;
        voiceLeft = pan <= 0.0f ? 1.0f : 1.0f - pan;
        voiceRight = pan >= 0.0f ? 1.0f : 1.0f + pan;
    }

    // The gain of output channel `channel` of `outputChannels` for envelope gain g.
    float forChannel(int channel, int outputChannels, float g) const noexcept
    {
        if (outputChannels < 2 || channel >= 2)
            return routeGain * g;
        if (channel == 0)
            return voiceLeft * g * routeGain * routeLeft;
        return voiceRight * g * routeGain * routeRight;
    }
};

// Reads the region by the channel mode: a mono sample feeds every output, the mono modes mix
// or pick from the first two channels, and stereo maps output j to channel j (the last one
// for outputs beyond the sample's channels).
class RegionReader
{
public:
    RegionReader(const juce::AudioBuffer<float>& audio, int regionStart, int regionLength, bool reversed,
                 domain::AudioChannelMode mode) noexcept
        : buffer(audio), start(regionStart), length(regionLength), reverse(reversed), channelMode(mode),
          channels(audio.getNumChannels())
    {
    }

    bool isSilent() const noexcept { return channels <= 0 || length <= 0; }

    float at(int outputChannel, int regionIndex) const noexcept
    {
        const int index = start + (reverse ? length - 1 - regionIndex : regionIndex);
        if (channels == 1)
            return buffer.getSample(0, index);
        switch (channelMode)
        {
            case domain::AudioChannelMode::monoLeft:
                return buffer.getSample(0, index) * minusThreeDecibels;
            case domain::AudioChannelMode::monoRight:
                return buffer.getSample(1, index) * minusThreeDecibels;
            case domain::AudioChannelMode::mono:
                return (buffer.getSample(0, index) + buffer.getSample(1, index)) * 0.5f;
            case domain::AudioChannelMode::stereo:
            default:
                return buffer.getSample(std::min(outputChannel, channels - 1), index);
        }
    }

    // Linear interpolation between two neighbouring region samples.
    float interpolated(int outputChannel, int index, int nextIndex, double fraction) const noexcept
    {
        const float current = at(outputChannel, index);
        return current + (at(outputChannel, nextIndex) - current) * static_cast<float>(fraction);
    }

private:
    const juce::AudioBuffer<float>& buffer;
    int start;
    int length;
    bool reverse;
    domain::AudioChannelMode channelMode;
    int channels;
};

void addToPeak(MixerStereoPeak& peak, int channel, int outputChannels, float value) noexcept
{
    raiseChannelPeak(peak, channel, outputChannels, std::abs(value));
}

// Whether a one-shot reads whole frames straight from its buffer: rate 1 from a whole position,
// forwards, each output channel fed by one channel of the file.
bool readsWholeFramesForward(double position, double increment, bool reverse, int fileChannels,
                             domain::AudioChannelMode mode) noexcept
{
    return increment == 1.0 && position == std::floor(position) && ! reverse && fileChannels > 0
           && (fileChannels == 1 || mode == domain::AudioChannelMode::stereo);
}
} // namespace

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
    if (! active || audio == nullptr)
        return;
    if (canUseFastOneShotRenderPath())
        renderFastOneShot(buffer, startSample, numSamples, route, anySoloActive, peak);
    else
        renderGeneralPath(buffer, startSample, numSamples, route, anySoloActive, peak);
}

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
    if (! (step > 0.0) || readAt < loopEnd)
        return readAt;
    const double once = readAt - step;
    if (once < loopEnd)
        return once;
    return loopEnd - step + std::fmod(readAt - loopEnd, step);
}


bool PadAuditionVoice::renderWholeFrameOneShot(juce::AudioBuffer<float>& buffer, int startSample, int numSamples,
                                               const MixerChannelRoute& route, bool anySoloActive,
                                               MixerStereoPeak& peak) noexcept
{
    const int fileChannels = audio->getNumChannels();
    if (! readsWholeFramesForward(position, increment, reverse, fileChannels, channelMode))
        return false;

    const int length = playableLength();
    const int k = static_cast<int>(position);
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
        addToPeak(peak, channel, outputChannels, addScaledReturningPeak(destination, source, gain, count) * std::abs(gain));
    }
    position += count;
    elapsed += count;
    if (position >= length)
        active = false;
    return true;
}

void PadAuditionVoice::renderFastOneShot(juce::AudioBuffer<float>& buffer, int startSample, int numSamples,
                                         const MixerChannelRoute& route, bool anySoloActive,
                                         MixerStereoPeak& peak) noexcept
{
    if (! active || audio == nullptr)
        return;
    if (renderWholeFrameOneShot(buffer, startSample, numSamples, route, anySoloActive, peak))
        return;
    const int length = playableLength();
    const int outputChannels = buffer.getNumChannels();
    const PanGains gains(route, anySoloActive, pan);
    const RegionReader reader(*audio, regionStartSample, length, reverse, channelMode);
    const float g = velocityGain * sustainLevel;

    std::array<float, 2> channelGains { gains.forChannel(0, outputChannels, g), gains.forChannel(1, outputChannels, g) };
    const float extraChannelGain = gains.forChannel(2, outputChannels, g);

    for (int i = 0; i < numSamples; ++i)
    {
        if (position >= length)
        {
            active = false;
            return;
        }
        const int k = static_cast<int>(position);
        const int next = std::min(k + 1, length - 1);
        const double fraction = position - k;
        for (int channel = 0; channel < outputChannels; ++channel)
        {
            const float s = reader.isSilent() ? 0.0f : reader.interpolated(channel, k, next, fraction);
            const float gain = channel < 2 ? channelGains[static_cast<std::size_t>(channel)] : extraChannelGain;
            const float value = s * gain;
            buffer.getWritePointer(channel)[startSample + i] += value;
            addToPeak(peak, channel, outputChannels, value);
        }
        position += increment;
        elapsed += increment;
    }
    // A voice that played its last sample in this block is done now, not one block later.
    if (position >= length)
        active = false;
}

void PadAuditionVoice::renderGeneralPath(juce::AudioBuffer<float>& buffer, int startSample, int numSamples,
                                         const MixerChannelRoute& route, bool anySoloActive,
                                         MixerStereoPeak& peak) noexcept
{
    if (! active || audio == nullptr)
        return;

    const int length = playableLength();
    const int releaseStart = std::max(length - releaseSamples, 0);
    const bool wrap = loopEnabled && loopEnd - loopStart > 1.0 && length >= loopEnd;
    const double crossfadeStart = loopEnd - loopCrossfade;

    int endPosition = length;
    int releasePointFade = 0;
    if (released)
    {
        endPosition = static_cast<int>(std::clamp(std::trunc(releasePosition), 0.0, static_cast<double>(length)));
        releasePointFade = std::min(twoMillisecondsAt(sourceSampleRate), endPosition);
    }
    const int exitLength = loopExitFading ? twoMillisecondsAt(sourceSampleRate) : 0;
    const int killLength = forceKill ? twoMillisecondsAt(hostSampleRate) : 0;

    const int outputChannels = buffer.getNumChannels();
    const PanGains gains(route, anySoloActive, pan);
    const RegionReader reader(*audio, regionStartSample, length, reverse, channelMode);

    for (int i = 0; i < numSamples; ++i)
    {
        if (wrap && position >= loopEnd)
            position = wrappedLoopPosition(position);
        if (position >= endPosition)
        {
            active = false;
            return;
        }
        if (forceKill && forceKillProgress >= killLength)
        {
            active = false;
            return;
        }

        const int k = static_cast<int>(position);
        const int next = std::min(k + 1, length - 1);
        const double fraction = position - k;

        float g = envelopeLevel() * velocityGain;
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
            g = static_cast<float>(1.0 - static_cast<double>(stopFadeProgress) / stopFadeLength) * stopFadeStartGain;
            ++stopFadeProgress;
        }
        else if (! wrap)
        {
            if (releaseSamples > 0 && k >= releaseStart)
                g *= static_cast<float>(
                    std::clamp(1.0 - static_cast<double>(k - releaseStart) / releaseSamples, 0.0, 1.0));
            if (chopSliceVoice && sliceFadeOutSamples > 0 && k >= length - sliceFadeOutSamples)
            {
                const double progress =
                    std::min(static_cast<double>(k - (length - sliceFadeOutSamples)) / sliceFadeOutSamples, 1.0);
                g *= static_cast<float>((1.0 + std::cos(pi * progress)) / 2.0);
            }
        }

        if (k < fadeInSamples)
            g *= static_cast<float>(static_cast<double>(k) / fadeInSamples);
        if (fadeOutSamples > 0 && k >= length - fadeOutSamples)
            g *= static_cast<float>(static_cast<double>(std::max(length - 1 - k, 0)) / fadeOutSamples);
        if (releasePointFade > 0 && k >= endPosition - releasePointFade)
            g *= static_cast<float>(static_cast<double>(endPosition - k) / releasePointFade);
        if (forceKill)
        {
            g *= static_cast<float>(1.0 - static_cast<double>(forceKillProgress) / killLength);
            ++forceKillProgress;
        }

        // The second read head: the loop's crossfade, or its fade-out after a stop inside it.
        const bool exitBlend =
            released && loopExitFading && loopExitStart <= position && position < loopExitStart + exitLength;
        const bool loopBlend = wrap && position >= crossfadeStart && loopCrossfade > 0.0;
        int blendIndex = 0;
        int blendNext = 0;
        double blendFraction = 0.0;
        float blendWeight = 0.0f;
        if (exitBlend || loopBlend)
        {
            const double blendAt = loopStart + (position - crossfadeStart);
            const double blendWhole = std::trunc(blendAt);
            blendIndex = static_cast<int>(std::clamp(blendWhole, 0.0, static_cast<double>(length - 1)));
            blendNext = std::min(blendIndex + 1, length - 1);
            blendFraction = blendAt - blendWhole;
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
            s = processCharacterSample(channel, s);
            const float value = s * gains.forChannel(channel, outputChannels, g);
            buffer.getWritePointer(channel)[startSample + i] += value;
            addToPeak(peak, channel, outputChannels, value);
        }

        position += increment;
        elapsed += increment;
    }
}

} // namespace nolk::audio
