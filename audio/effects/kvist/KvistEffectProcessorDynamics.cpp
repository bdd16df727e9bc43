// Compressor, limiter and drum compressor of the Kvist insert processor.

#include "audio/effects/kvist/KvistDsp.h"
#include "audio/effects/kvist/KvistDynamicsCurve.h"
#include "audio/effects/kvist/KvistEffectProcessor.h"

#include <algorithm>
#include <cmath>

namespace nolk::audio::kvist
{

namespace
{
constexpr float dynamicsOffControl = 0.001f;
constexpr float silenceDb = -96.0f;
constexpr double drumDetectorSeconds = 0.018;
constexpr float drumKneeHalfWidthDb = 2.0f;

// Per-sample factor of a one-pole follower with the given time constant.
double followerFactor(double milliseconds, double sampleRate)
{
    return std::exp(-1.0 / (milliseconds / 1000.0 * sampleRate));
}
} // namespace

void KvistEffectProcessor::processCompressor(juce::AudioBuffer<float>& buffer)
{
    if (currentParams[0] <= dynamicsOffControl)
        return;

    const auto p = [this] (std::size_t index) { return dsp::clamp01(currentParams[index]); };
    smoothDynamicsParams(compressorParams, -40.0f * p(0), 1.5f + 8.5f * p(1), 1.0f + 79.0f * p(2),
                         30.0f + 470.0f * p(3), 12.0f * p(4), buffer.getNumSamples());
    const auto& s = compressorParams;
    processDynamics(buffer, compressorGain, s.thresholdDb, s.ratio, s.attackMs, s.releaseMs, s.makeupDb);
}

void KvistEffectProcessor::processLimiter(juce::AudioBuffer<float>& buffer)
{
    if (currentParams[0] <= dynamicsOffControl)
        return;

    constexpr float limiterRatio = 20.0f;
    constexpr float limiterAttackMs = 0.2f;
    const auto p = [this] (std::size_t index) { return dsp::clamp01(currentParams[index]); };
    smoothDynamicsParams(limiterParams, -20.0f * p(0), limiterRatio, limiterAttackMs, 10.0f + 190.0f * p(1),
                         20.0f * p(2), buffer.getNumSamples());
    const auto& s = limiterParams;
    processDynamics(buffer, limiterGain, s.thresholdDb, s.ratio, s.attackMs, s.releaseMs, s.makeupDb);
}

namespace
{
constexpr int dynamicsChunk = 128; // samples whose gain targets are worked out ahead, on the stack

// The gain follower of one channel or two side by side: each gain moves toward its sample's
// target by factor x gain + (1 - factor) x target, the factor attack while the gain is above
// the target and release otherwise, and multiplies the sample. Each gain is a chain of
// dependent steps; both candidates are worked out before the choice, so that a step of the
// chain is a product, a sum and the choice, and two channels share every operation.
class GainFollower
{
public:
    GainFollower(float attackFactor, float releaseFactor) noexcept : attack(attackFactor), release(releaseFactor) {}

    // Two channels: gains[0] follows leftTargets over left, gains[1] rightTargets over right.
    void followPair(float* left, float* right, const float* leftTargets, const float* rightTargets, int count,
                    std::array<float, 2>& gains) const noexcept
    {
        int i = 0;
#if defined(__SSE2__)
        const Constants c(attack, release);
        __m128 gain = _mm_unpacklo_ps(_mm_set_ss(gains[0]), _mm_set_ss(gains[1]));
        for (; i < count; ++i)
        {
            gain = c.step(gain, _mm_unpacklo_ps(_mm_load_ss(leftTargets + i), _mm_load_ss(rightTargets + i)));
            const __m128 applied = _mm_mul_ps(_mm_unpacklo_ps(_mm_load_ss(left + i), _mm_load_ss(right + i)), gain);
            _mm_store_ss(left + i, applied);
            _mm_store_ss(right + i, _mm_shuffle_ps(applied, applied, 1));
        }
        _mm_store_ss(&gains[0], gain);
        _mm_store_ss(&gains[1], _mm_shuffle_ps(gain, gain, 1));
#endif
        for (; i < count; ++i)
        {
            gains[0] = step(gains[0], leftTargets[i]);
            gains[1] = step(gains[1], rightTargets[i]);
            left[i] *= gains[0];
            right[i] *= gains[1];
        }
    }

    void follow(float* samples, const float* targets, int count, float& gain) const noexcept
    {
        int i = 0;
#if defined(__SSE2__)
        const Constants c(attack, release);
        __m128 gains = _mm_set_ss(gain);
        for (; i < count; ++i)
        {
            gains = c.step(gains, _mm_load_ss(targets + i));
            _mm_store_ss(samples + i, _mm_mul_ss(_mm_load_ss(samples + i), gains));
        }
        _mm_store_ss(&gain, gains);
#endif
        for (; i < count; ++i)
        {
            gain = step(gain, targets[i]);
            samples[i] *= gain;
        }
    }

private:
    float step(float gain, float target) const noexcept
    {
        const float factor = gain > target ? attack : release;
        return factor * gain + (1.0f - factor) * target;
    }

#if defined(__SSE2__)
    struct Constants
    {
        __m128 attacks, releases, attackRests, releaseRests;

        Constants(float attack, float release) noexcept
            : attacks(_mm_set1_ps(attack)), releases(_mm_set1_ps(release)), attackRests(_mm_set1_ps(1.0f - attack)),
              releaseRests(_mm_set1_ps(1.0f - release))
        {
        }

        __m128 step(__m128 gain, __m128 target) const noexcept
        {
            const __m128 attacked = _mm_add_ps(_mm_mul_ps(attacks, gain), _mm_mul_ps(attackRests, target));
            const __m128 released = _mm_add_ps(_mm_mul_ps(releases, gain), _mm_mul_ps(releaseRests, target));
            const __m128 attacking = _mm_cmpgt_ps(gain, target);
            return _mm_or_ps(_mm_and_ps(attacking, attacked), _mm_andnot_ps(attacking, released));
        }
    };
#endif

    float attack, release;
};
} // namespace

void KvistEffectProcessor::processDynamics(juce::AudioBuffer<float>& buffer, std::array<float, 2>& gains,
                                           float thresholdDb, float ratio, float attackMs, float releaseMs,
                                           float makeupDb)
{
    if (ratio <= 1.0f)
        return;

    const GainFollower follower(static_cast<float>(followerFactor(attackMs, sampleRate)),
                                static_cast<float>(followerFactor(releaseMs, sampleRate)));
    const DynamicsCurve curve { dsp::decibelsToGain(thresholdDb), thresholdDb * dsp::log2GainPerDecibel,
                                1.0f / ratio - 1.0f, dsp::decibelsToGain(makeupDb) };
    const int numSamples = buffer.getNumSamples();

    // Each channel keeps its own gain: a loud left side does not duck the right. The targets
    // of a chunk are worked out first, then the gains follow them, the first two channels
    // side by side. Further channels follow the second's gain, one after another.
    const int channels = buffer.getNumChannels();
    float leftTargets[dynamicsChunk], rightTargets[dynamicsChunk];
    int channel = 0;
    if (channels >= 2)
    {
        float* left = buffer.getWritePointer(0);
        float* right = buffer.getWritePointer(1);
        for (int start = 0; start < numSamples; start += dynamicsChunk)
        {
            const int count = std::min(dynamicsChunk, numSamples - start);
            curve.targetsOf(left + start, leftTargets, count);
            curve.targetsOf(right + start, rightTargets, count);
            follower.followPair(left + start, right + start, leftTargets, rightTargets, count, gains);
        }
        channel = 2;
    }
    for (; channel < channels; ++channel)
    {
        float& gain = gains[static_cast<std::size_t>(channelStateIndex(channel))];
        float* samples = buffer.getWritePointer(channel);
        for (int start = 0; start < numSamples; start += dynamicsChunk)
        {
            const int count = std::min(dynamicsChunk, numSamples - start);
            curve.targetsOf(samples + start, leftTargets, count);
            follower.follow(samples + start, leftTargets, count, gain);
        }
    }
}

bool KvistEffectProcessor::dynamicsRungOut(int numSamples) const noexcept
{
    // Silence only lets the gain recover toward the make-up gain: rung out once neither the
    // gain nor the glided settings would move in a block of this length.
    const auto p = [this](std::size_t index) { return dsp::clamp01(currentParams[index]); };
    const auto settled = [this, numSamples](const SmoothedDynamicsParams& params, float thresholdDb, float ratio,
                                            float attackMs, float releaseMs, float makeupDb) {
        SmoothedDynamicsParams next = params;
        smoothDynamicsParams(next, thresholdDb, ratio, attackMs, releaseMs, makeupDb, numSamples);
        return params.primed && next.thresholdDb == params.thresholdDb && next.ratio == params.ratio
               && next.attackMs == params.attackMs && next.releaseMs == params.releaseMs
               && next.makeupDb == params.makeupDb;
    };
    const auto recovered = [this](float gain, const SmoothedDynamicsParams& params) {
        const float makeup = dsp::decibelsToGain(params.makeupDb);
        const auto factor = static_cast<float>(
            followerFactor(gain > makeup ? params.attackMs : params.releaseMs, sampleRate));
        return factor * gain + (1.0f - factor) * makeup == gain;
    };

    switch (type)
    {
        case domain::InsertEffectType::comp:
            if (currentParams[0] <= dynamicsOffControl)
                return true;
            return settled(compressorParams, -40.0f * p(0), 1.5f + 8.5f * p(1), 1.0f + 79.0f * p(2),
                           30.0f + 470.0f * p(3), 12.0f * p(4))
                   && (compressorParams.ratio <= 1.0f
                       || (recovered(compressorGain[0], compressorParams) && recovered(compressorGain[1], compressorParams)));
        case domain::InsertEffectType::limit:
            if (currentParams[0] <= dynamicsOffControl)
                return true;
            return settled(limiterParams, -20.0f * p(0), 20.0f, 0.2f, 10.0f + 190.0f * p(1), 20.0f * p(2))
                   && recovered(limiterGain[0], limiterParams) && recovered(limiterGain[1], limiterParams);
        case domain::InsertEffectType::drumCompressor:
            return drumMeanSquare == 0.0f
                   && settled(drumCompressorParams, 40.0f * p(0) - 40.0f, 1.5f + 6.5f * p(1), 0.5f + 39.5f * p(2),
                              40.0f + 260.0f * p(3), 12.0f * p(4))
                   && recovered(drumGain, drumCompressorParams);
        default: return true;
    }
}

namespace
{
// The drum compressor's static curve: the gain a mean square asks for, with a soft knee 4 dB
// wide around the threshold that meets the straight line at +2 dB; below -100 dB of gain it is
// silence. The level of a mean square in decibels is 10 log10 of it: half its base-2 logarithm
// in units of 6.02 dB.
struct DrumCurve
{
    float kneeStart, thresholdDb, slope, makeup;
    static constexpr float decibelsPerLog2MeanSquare = 0.5f * dsp::decibelsPerLog2Gain;
    static constexpr float quietestGainDb = -100.0f;

    float targetOf(float meanSquare) const noexcept
    {
        if (! (kneeStart < meanSquare))
            return makeup;
        const float level = std::max(dsp::fastLog2(meanSquare) * decibelsPerLog2MeanSquare, silenceDb);
        const float over = level - thresholdDb;
        const float gainDb = over >= drumKneeHalfWidthDb
                                 ? slope * over
                                 : slope * (over + drumKneeHalfWidthDb) * (over + drumKneeHalfWidthDb) * 0.125f;
        return gainDb <= quietestGainDb ? 0.0f : dsp::fastExp2(gainDb * dsp::log2GainPerDecibel) * makeup;
    }

    // targetOf for count mean squares, four at a time with the same operations.
    void targetsOf(const float* meanSquares, float* targets, int count) const noexcept
    {
        int i = 0;
#if defined(__SSE2__)
        const __m128 makeups = _mm_set1_ps(makeup), knee = _mm_set1_ps(drumKneeHalfWidthDb);
        for (; i + 4 <= count; i += 4)
        {
            const __m128 meanSquare = _mm_loadu_ps(meanSquares + i);
            const __m128 loud = _mm_cmplt_ps(_mm_set1_ps(kneeStart), meanSquare);
            if (_mm_movemask_ps(loud) == 0)
            {
                _mm_storeu_ps(targets + i, makeups);
                continue;
            }
            __m128 log2[1] = { meanSquare };
            dsp::fastLog2Lanes(log2);
            const __m128 level = _mm_max_ps(_mm_mul_ps(log2[0], _mm_set1_ps(decibelsPerLog2MeanSquare)),
                                            _mm_set1_ps(silenceDb));
            const __m128 over = _mm_sub_ps(level, _mm_set1_ps(thresholdDb));
            const __m128 slopes = _mm_set1_ps(slope);
            const __m128 aboveKnee = _mm_cmpge_ps(over, knee);
            const __m128 inKnee = _mm_add_ps(over, knee);
            const __m128 softened = _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(slopes, inKnee), inKnee), _mm_set1_ps(0.125f));
            const __m128 gainDb = _mm_or_ps(_mm_and_ps(aboveKnee, _mm_mul_ps(slopes, over)), _mm_andnot_ps(aboveKnee, softened));
            const __m128 audible = _mm_cmpgt_ps(gainDb, _mm_set1_ps(quietestGainDb));
            __m128 gain[1] = { _mm_mul_ps(gainDb, _mm_set1_ps(dsp::log2GainPerDecibel)) };
            dsp::fastExp2Lanes(gain);
            const __m128 target = _mm_and_ps(audible, _mm_mul_ps(gain[0], makeups));
            _mm_storeu_ps(targets + i, _mm_or_ps(_mm_and_ps(loud, target), _mm_andnot_ps(loud, makeups)));
        }
#endif
        for (; i < count; ++i)
            targets[i] = targetOf(meanSquares[i]);
    }
};
} // namespace

void KvistEffectProcessor::processDrumCompressor(juce::AudioBuffer<float>& buffer)
{
    const int channels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();
    if (channels == 0 || numSamples == 0)
        return;

    const auto p = [this] (std::size_t index) { return dsp::clamp01(currentParams[index]); };
    smoothDynamicsParams(drumCompressorParams, 40.0f * p(0) - 40.0f, 1.5f + 6.5f * p(1), 0.5f + 39.5f * p(2),
                         40.0f + 260.0f * p(3), 12.0f * p(4), numSamples);
    const auto& s = drumCompressorParams;

    const auto detector = static_cast<float>(std::exp(-1.0 / (drumDetectorSeconds * sampleRate)));
    const float kneeStartLevel = dsp::decibelsToGain(s.thresholdDb - drumKneeHalfWidthDb);
    const DrumCurve curve { kneeStartLevel * kneeStartLevel, s.thresholdDb, 1.0f / s.ratio - 1.0f,
                            dsp::decibelsToGain(s.makeupDb) };
    const GainFollower follower(static_cast<float>(followerFactor(s.attackMs, sampleRate)),
                                static_cast<float>(followerFactor(s.releaseMs, sampleRate)));
    const float inverseChannels = 1.0f / static_cast<float>(channels);
    const float detectorRest = 1.0f - detector;
    float* const* channelData = buffer.getArrayOfWritePointers();
    const bool silent = dsp::isSilent(channelData, channels, numSamples);

    // A chunk at a time: the detector's chain of steps first, then the targets of its mean
    // squares (which do not depend on one another), then the gain's chain; one detector and
    // one gain over the mean of the channels keep the stereo image in place.
    float meanSquare = drumMeanSquare;
    float gain = drumGain;
    float meanSquares[dynamicsChunk], targets[dynamicsChunk], gains[dynamicsChunk];
    for (int start = 0; start < numSamples; start += dynamicsChunk)
    {
        const int count = std::min(dynamicsChunk, numSamples - start);
        for (int i = 0; i < count; ++i)
        {
            float energy = 0.0f;
            for (int channel = 0; channel < channels; ++channel)
                energy += channelData[channel][start + i] * channelData[channel][start + i];
            meanSquares[i] = energy * inverseChannels * detectorRest;
        }
        for (int i = 0; i < count; ++i)
            meanSquares[i] = meanSquare = meanSquare * detector + meanSquares[i];
        curve.targetsOf(meanSquares, targets, count);
        std::fill(gains, gains + count, 1.0f);
        follower.follow(gains, targets, count, gain); // each gain is 1 x itself
        for (int channel = 0; channel < channels; ++channel)
        {
            float* samples = channelData[channel] + start;
            for (int i = 0; i < count; ++i)
                samples[i] *= gains[i];
        }
    }
    // A detector that has decayed below the ring-out level on silence is cleared.
    drumMeanSquare = silent && meanSquare < ringOutLevel * ringOutLevel ? 0.0f : meanSquare;
    drumGain = gain;
}

} // namespace nolk::audio::kvist
