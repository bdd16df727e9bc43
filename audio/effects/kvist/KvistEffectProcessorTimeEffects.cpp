// Reverb, delay and tape delay of the Kvist insert processor.

#include "audio/effects/NonFiniteSamples.h"
#include "audio/effects/kvist/KvistDsp.h"
#include "audio/effects/kvist/KvistEffectProcessor.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace nolk::audio::kvist
{

namespace
{
constexpr double delayGlideSeconds = 0.06;
constexpr double maximumDelaySeconds = 2.5;
// Below this the reverb's shortest lines round to no samples at all.
constexpr double lowestReverbSampleRate = 1000.0;

// The history's sample at a fractional position in 0..length, linearly interpolated with the
// sample after it (the first one after the last).
inline float readHistory(const float* history, int length, double position) noexcept
{
    const int first = std::min(static_cast<int>(position), length - 1);
    const int second = first + 1 == length ? 0 : first + 1;
    const float h0 = history[first];
    return h0 + (history[second] - h0) * static_cast<float>(position - first);
}

// A sine that turns by a fixed step per sample: one library call per block to start it, then
// a rotation per sample.
struct SineRotor
{
    SineRotor(double phase, double step) noexcept
        : sine(std::sin(phase)), cosine(std::cos(phase)), stepSine(std::sin(step)), stepCosine(std::cos(step))
    {
    }

    double value() const noexcept { return sine; }
    void advance() noexcept
    {
        const double nextSine = sine * stepCosine + cosine * stepSine;
        cosine = cosine * stepCosine - sine * stepSine;
        sine = nextSine;
    }

    double sine, cosine, stepSine, stepCosine;
};

// Samples of a block whose delayed samples are read ahead of their writes, on the stack.
constexpr int delayPiece = 128;

// Whether a piece of up to delayPiece samples may read all its delayed samples before writing
// any, with the same results as reading and writing sample by sample: the delay no longer
// glides, every sample it reads was written since the last reset, and it reads further back
// than the piece reaches, by more than the wobble either way, and less far than the history.
bool readsBeforeWrites(const ChannelState& state, double targetDelay, double approach, double wobble) noexcept
{
    const double delay = state.delaySamples;
    const auto length = static_cast<double>(state.history.size());
    return delay >= 0.0 && delay + (targetDelay - delay) * approach == delay && state.filledSamples >= delay
           && delay > delayPiece + wobble + 2.0 && delay + wobble + delayPiece + 2.0 < length;
}

// One channel of a delay through the pieces of a block: the delayed samples of a piece are
// read first, position for position as the sample-by-sample loop reads them; then the echo
// (for the tape, through its tone smoother, a chain of dependent steps) is fed back into the
// history and mixed into the output.
class DelayLane
{
public:
    DelayLane(ChannelState& state, float* channelSamples) noexcept
        : samples(channelSamples), history(state.history.data()),
          length(static_cast<std::int32_t>(state.history.size())), writeIndex(state.writeIndex), tone(state.toneState)
    {
    }

    // The next count delayed samples, at the plain delay or (with a rotor) wobbling around it.
    void readAhead(double delay, SineRotor* flutter, double flutterDepth, int count, float* delayed) const noexcept
    {
        const auto wholeLength = static_cast<double>(length);
        int index = writeIndex;
        for (int i = 0; i < count; ++i)
        {
            double readPosition = 0.0;
            if (flutter == nullptr)
            {
                readPosition = index - delay;
                if (readPosition < 0.0)
                    readPosition += wholeLength;
            }
            else
            {
                readPosition = index - delay + flutterDepth * flutter->value();
                flutter->advance();
                if (readPosition < 0.0)
                    readPosition += wholeLength;
                else if (readPosition >= wholeLength)
                    readPosition -= wholeLength;
            }
            delayed[i] = readHistory(history, length, readPosition);
            index = index + 1 == length ? 0 : index + 1;
        }
    }

#if defined(__SSE2__)
    // readAhead with the wobble of two lanes at once, each lane with exactly the operations of
    // its own readAhead: the positions and rotors as pairs of doubles, the reads as pairs of floats.
    static void readWobblingPairAhead(const DelayLane& left, const DelayLane& right, double leftDelay, double rightDelay,
                                      SineRotor& leftFlutter, SineRotor& rightFlutter, double flutterDepth, int count,
                                      float* leftDelayed, float* rightDelayed) noexcept
    {
        const Wobble wobble { leftDelay, rightDelay, flutterDepth };
        if (left.readsInside(leftDelay, flutterDepth, count) && right.readsInside(rightDelay, flutterDepth, count))
            readWobblingPair<false>(left, right, wobble, leftFlutter, rightFlutter, count, leftDelayed, rightDelayed);
        else
            readWobblingPair<true>(left, right, wobble, leftFlutter, rightFlutter, count, leftDelayed, rightDelayed);
    }
#endif

    // The tape's tone smoother over a piece's delayed samples, in place, each tone a step of its
    // chain; the two channels' chains side by side, so that the processor overlaps them.
    static void smoothTones(DelayLane& left, DelayLane* right, float* leftDelayed, float* rightDelayed, int count,
                            float toneFactor) noexcept
    {
        float leftTone = left.tone;
        if (right == nullptr)
        {
            for (int i = 0; i < count; ++i)
                leftDelayed[i] = leftTone += (leftDelayed[i] - leftTone) * toneFactor;
            left.tone = leftTone;
            return;
        }
        float rightTone = right->tone;
        for (int i = 0; i < count; ++i)
        {
            leftDelayed[i] = leftTone += (leftDelayed[i] - leftTone) * toneFactor;
            rightDelayed[i] = rightTone += (rightDelayed[i] - rightTone) * toneFactor;
        }
        left.tone = leftTone;
        right->tone = rightTone;
    }

    // Feeds a piece's echoes (from sample `start` of the block) back into the history and mixes
    // them into the output. No step depends on another, so where the piece's writes do not wrap
    // they go four at a time, with the same operations.
    void writePiece(int start, const float* echoes, int count, float feedbackGain, float wetGain) noexcept
    {
        int i = 0;
#if defined(__SSE2__)
        if (writeIndex + count <= length)
        {
            const __m128 magnitudeMask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
            const __m128 largest = _mm_set1_ps(std::numeric_limits<float>::max());
            const __m128 feedback = _mm_set1_ps(feedbackGain), wet = _mm_set1_ps(wetGain);
            __m128 loudest = _mm_set1_ps(loudestWrite);
            __m128 outside = _mm_setzero_ps();
            float* in = samples + start;
            float* written = history + writeIndex;
            for (; i + 4 <= count; i += 4)
            {
                const __m128 input = _mm_loadu_ps(in + i), echo = _mm_loadu_ps(echoes + i);
                const __m128 fedBack = _mm_add_ps(input, _mm_mul_ps(echo, feedback));
                _mm_storeu_ps(written + i, fedBack);
                // A NaN written leaves the loudest as it was, as std::max does; it is noted apart.
                const __m128 magnitude = _mm_and_ps(fedBack, magnitudeMask);
                loudest = _mm_max_ps(magnitude, loudest);
                outside = _mm_or_ps(outside, _mm_cmpnle_ps(magnitude, largest));
                _mm_storeu_ps(in + i, _mm_add_ps(input, _mm_mul_ps(echo, wet)));
            }
            alignas(16) float lanes[4];
            _mm_store_ps(lanes, loudest);
            loudestWrite = std::max(std::max(lanes[0], lanes[1]), std::max(lanes[2], lanes[3]));
            wroteNonFinite = wroteNonFinite || _mm_movemask_ps(outside) != 0;
            writeIndex += i;
            if (writeIndex == length)
                writeIndex = 0;
        }
#endif
        for (; i < count; ++i)
            write(start + i, echoes[i], feedbackGain, wetGain);
    }

    // A NaN or an infinity went into the history (it holds the input, which the output holds too).
    bool wroteNonFiniteSample() const noexcept { return wroteNonFinite; }

    bool wroteQuietly() const noexcept
    {
        return loudestWrite < KvistEffectProcessor::ringOutLevel && std::fabs(tone) < KvistEffectProcessor::ringOutLevel;
    }

    void finish(ChannelState& state, int numSamples) const noexcept
    {
        state.writeIndex = writeIndex;
        state.filledSamples = std::min(state.filledSamples + numSamples, length);
        state.toneState = tone;
    }

private:
    void write(int i, float echo, float feedbackGain, float wetGain) noexcept
    {
        const float input = samples[i];
        const float written = input + echo * feedbackGain;
        history[writeIndex] = written;
        loudestWrite = std::max(loudestWrite, std::fabs(written));
        wroteNonFinite = wroteNonFinite || ! std::isfinite(written);
        samples[i] = input + echo * wetGain;
        writeIndex = writeIndex + 1 == length ? 0 : writeIndex + 1;
    }

    // Whether the next count samples' writes and wobbling reads stay between the history's ends,
    // so that neither a write position nor a read (nor the sample after it) wraps; the rotor
    // keeps within 1 of the depth, with a sample to spare.
    bool readsInside(double delay, double flutterDepth, int count) const noexcept
    {
        return writeIndex + count <= length && writeIndex - delay - flutterDepth - 1.0 >= 0.0
               && writeIndex + count + flutterDepth + 1.0 - delay < length - 1;
    }

#if defined(__SSE2__)
    struct Wobble
    {
        double leftDelay, rightDelay, depth;
    };

    // The pair's reads; where nothing wraps (`wraps` false) the ends are never reached, and the
    // steps that bring positions back between them are left out.
    template <bool wraps>
    static void readWobblingPair(const DelayLane& left, const DelayLane& right, const Wobble& wobble,
                                 SineRotor& leftFlutter, SineRotor& rightFlutter, int count, float* leftDelayed,
                                 float* rightDelayed) noexcept
    {
        const auto choose = [](__m128d mask, __m128d chosen, __m128d otherwise) {
            return _mm_or_pd(_mm_and_pd(mask, chosen), _mm_andnot_pd(mask, otherwise));
        };
        const __m128d lengths = _mm_setr_pd(left.length, right.length);
        const __m128i lengthInts = _mm_setr_epi32(left.length, right.length, 0, 0);
        const __m128i lastIndices = _mm_sub_epi32(lengthInts, _mm_set1_epi32(1));
        const __m128d delays = _mm_setr_pd(wobble.leftDelay, wobble.rightDelay);
        const __m128d depth = _mm_set1_pd(wobble.depth);
        const __m128d stepSine = _mm_setr_pd(leftFlutter.stepSine, rightFlutter.stepSine);
        const __m128d stepCosine = _mm_setr_pd(leftFlutter.stepCosine, rightFlutter.stepCosine);
        __m128d sine = _mm_setr_pd(leftFlutter.sine, rightFlutter.sine);
        __m128d cosine = _mm_setr_pd(leftFlutter.cosine, rightFlutter.cosine);
        __m128d index = _mm_setr_pd(left.writeIndex, right.writeIndex);
        for (int i = 0; i < count; ++i)
        {
            __m128d position = _mm_add_pd(_mm_sub_pd(index, delays), _mm_mul_pd(depth, sine));
            const __m128d nextSine = _mm_add_pd(_mm_mul_pd(sine, stepCosine), _mm_mul_pd(cosine, stepSine));
            cosine = _mm_sub_pd(_mm_mul_pd(cosine, stepCosine), _mm_mul_pd(sine, stepSine));
            sine = nextSine;
            if constexpr (wraps)
                position = choose(_mm_cmplt_pd(position, _mm_setzero_pd()), _mm_add_pd(position, lengths),
                                  choose(_mm_cmpge_pd(position, lengths), _mm_sub_pd(position, lengths), position));

            __m128i first = _mm_cvttpd_epi32(position);
            const float* leftFirst = nullptr;
            const float* rightFirst = nullptr;
            const float* leftSecond = nullptr;
            const float* rightSecond = nullptr;
            if constexpr (wraps)
            {
                const __m128i pastEnd = _mm_cmpgt_epi32(first, lastIndices);
                first = _mm_or_si128(_mm_and_si128(pastEnd, lastIndices), _mm_andnot_si128(pastEnd, first));
                __m128i second = _mm_add_epi32(first, _mm_set1_epi32(1));
                second = _mm_andnot_si128(_mm_cmpeq_epi32(second, lengthInts), second);
                leftFirst = left.history + _mm_cvtsi128_si32(first);
                rightFirst = right.history + _mm_cvtsi128_si32(_mm_shuffle_epi32(first, 1));
                leftSecond = left.history + _mm_cvtsi128_si32(second);
                rightSecond = right.history + _mm_cvtsi128_si32(_mm_shuffle_epi32(second, 1));
            }
            else
            {
                leftFirst = left.history + _mm_cvtsi128_si32(first);
                rightFirst = right.history + _mm_cvtsi128_si32(_mm_shuffle_epi32(first, 1));
                leftSecond = leftFirst + 1;
                rightSecond = rightFirst + 1;
            }
            const __m128 fraction = _mm_cvtpd_ps(_mm_sub_pd(position, _mm_cvtepi32_pd(first)));
            const __m128 h0 = _mm_unpacklo_ps(_mm_load_ss(leftFirst), _mm_load_ss(rightFirst));
            const __m128 h1 = _mm_unpacklo_ps(_mm_load_ss(leftSecond), _mm_load_ss(rightSecond));
            const __m128 delayed = _mm_add_ps(h0, _mm_mul_ps(_mm_sub_ps(h1, h0), fraction));
            _mm_store_ss(leftDelayed + i, delayed);
            _mm_store_ss(rightDelayed + i, _mm_shuffle_ps(delayed, delayed, 1));

            index = _mm_add_pd(index, _mm_set1_pd(1.0));
            if constexpr (wraps)
                index = _mm_andnot_pd(_mm_cmpeq_pd(index, lengths), index);
        }
        alignas(16) double lanes[2][2];
        _mm_store_pd(lanes[0], sine);
        _mm_store_pd(lanes[1], cosine);
        leftFlutter.sine = lanes[0][0];
        rightFlutter.sine = lanes[0][1];
        leftFlutter.cosine = lanes[1][0];
        rightFlutter.cosine = lanes[1][1];
    }
#endif

    float* samples;
    float* history;
    std::int32_t length;
    std::int32_t writeIndex;
    float tone;
    float loudestWrite { 0.0f };
    bool wroteNonFinite { false };
};
} // namespace

void KvistEffectProcessor::updateReverbParameters()
{
    reverbParameters.roomSize = dsp::mapRange(0.22f, 0.90f, dsp::clamp01(currentParams[1]));
    reverbParameters.damping = dsp::mapRange(0.10f, 0.90f, dsp::clamp01(currentParams[2]));
    reverbParameters.wetLevel = 0.6f * dsp::clamp01(currentParams[0]);
    // The reverb doubles its dry level; 0.5 lets the dry signal through at unity.
    reverbParameters.dryLevel = 0.5f;
    reverbParameters.width = dsp::clamp01(currentParams[3]);
    reverb->setParameters(reverbParameters);
    reverbDirty = false;
}

void KvistEffectProcessor::processReverb(juce::AudioBuffer<float>& buffer)
{
    if (reverbDirty)
        updateReverbParameters();

    const int numSamples = buffer.getNumSamples();
    const int channels = buffer.getNumChannels();
    if (channels == 0 || numSamples == 0 || sampleRate < lowestReverbSampleRate)
        return;

    if (channels == 1)
        reverb->processMono(buffer.getWritePointer(0), numSamples);
    else
        reverb->processStereo(buffer.getWritePointer(0), buffer.getWritePointer(1), numSamples);
}

bool KvistEffectProcessor::delayReadsGoFirst(int channels, double targetDelay, double approach,
                                             double wobble) const noexcept
{
    if (! delayReadsMayGoFirst || channels < 1 || channels > 2)
        return false;
    for (int channel = 0; channel < channels; ++channel)
        if (! readsBeforeWrites(channelStates[static_cast<std::size_t>(channel)], targetDelay, approach, wobble))
            return false;
    return true;
}

int KvistEffectProcessor::targetDelaySamples(float timeParam) const noexcept
{
    const float milliseconds = 1000.0f * dsp::clamp01(timeParam);
    int delay = static_cast<int>(static_cast<double>(milliseconds) / 1000.0 * sampleRate);
    delay = std::min(delay, static_cast<int>(maximumDelaySeconds * sampleRate));
    return delay <= 0 ? 1 : delay;
}

void KvistEffectProcessor::ringOutDelays(bool silentInput, bool quietWrites, int numSamples) noexcept
{
    // Once every sample of the histories was written below the ring-out level, they are cleared.
    const int length = static_cast<int>(channelStates[0].history.size());
    delayQuietSamples = quietWrites ? std::min(delayQuietSamples + numSamples, length) : 0;
    delayHistoryHoldsSignal = delayHistoryHoldsSignal || ! quietWrites;
    if (! silentInput)
    {
        delaysRungOut = false;
        return;
    }
    if (delaysRungOut || (delayHistoryHoldsSignal && delayQuietSamples < length))
        return;

    const double targetDelay = targetDelaySamples(currentParams[1]);
    const double approach = 1.0 - std::exp(-1.0 / (delayGlideSeconds * sampleRate));
    for (const auto& state : channelStates)
        if (! state.history.empty() && state.delaySamples + (targetDelay - state.delaySamples) * approach != state.delaySamples)
            return; // still gliding

    for (auto& state : channelStates)
    {
        if (delayHistoryHoldsSignal)
            std::fill(state.history.begin(), state.history.end(), 0.0f);
        state.toneState = 0.0f;
    }
    delayHistoryHoldsSignal = false;
    delaysRungOut = true;
}

void KvistEffectProcessor::processDelay(juce::AudioBuffer<float>& buffer)
{
    const int numSamples = buffer.getNumSamples();
    delayWroteNonFinite = false;
    const bool silent = dsp::isSilent(buffer.getArrayOfWritePointers(), buffer.getNumChannels(), numSamples);
    if (silent && isRungOut(numSamples))
    {
        skipSilence(numSamples);
        return;
    }

    const double targetDelay = targetDelaySamples(currentParams[1]);
    const double approach = 1.0 - std::exp(-1.0 / (delayGlideSeconds * sampleRate));
    const float feedbackGain = 0.9f * currentParams[2];
    const float wetGain = 0.7f * currentParams[0];
    bool quiet = true;

    if (delayReadsGoFirst(buffer.getNumChannels(), targetDelay, approach, 0.0))
    {
        float delayed[delayPiece];
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        {
            auto& state = channelStates[static_cast<std::size_t>(channel)];
            DelayLane lane(state, buffer.getWritePointer(channel));
            for (int start = 0; start < numSamples; start += delayPiece)
            {
                const int count = std::min(delayPiece, numSamples - start);
                lane.readAhead(state.delaySamples, nullptr, 0.0, count, delayed);
                lane.writePiece(start, delayed, count, feedbackGain, wetGain);
            }
            lane.finish(state, numSamples);
            quiet = quiet && lane.wroteQuietly();
            delayWroteNonFinite = delayWroteNonFinite || lane.wroteNonFiniteSample();
        }
        delaySamplesReadFirst += numSamples;
        ringOutDelays(silent, quiet, numSamples);
        return;
    }

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        auto& state = channelStates[static_cast<std::size_t>(channelStateIndex(channel))];
        float* history = state.history.data();
        const int length = static_cast<int>(state.history.size());
        if (length == 0)
            continue;
        if (state.delaySamples < 0.0)
            state.delaySamples = targetDelay;

        double delay = state.delaySamples;
        int writeIndex = state.writeIndex;
        int filled = state.filledSamples;
        float loudestWrite = 0.0f;
        float* samples = buffer.getWritePointer(channel);
        for (int i = 0; i < numSamples; ++i)
        {
            delay += (targetDelay - delay) * approach;
            double readPosition = writeIndex - delay;
            if (readPosition < 0.0)
                readPosition += length;

            // Only what was written since the last reset may be heard.
            const float delayed = filled >= delay ? readHistory(history, length, readPosition) : 0.0f;
            const float input = samples[i];
            const float written = input + delayed * feedbackGain;
            history[writeIndex] = written;
            loudestWrite = std::max(loudestWrite, std::fabs(written));
            samples[i] = input + delayed * wetGain;

            filled = std::min(filled + 1, length);
            writeIndex = writeIndex + 1 == length ? 0 : writeIndex + 1;
        }
        state.delaySamples = delay;
        state.writeIndex = writeIndex;
        state.filledSamples = filled;
        quiet = quiet && loudestWrite < ringOutLevel;
        // What was written holds the input, as the output does: one pass over the output finds a
        // NaN or an infinity written, without a test in the loop.
        delayWroteNonFinite = delayWroteNonFinite || ! allSamplesFinite(samples, numSamples);
    }
    ringOutDelays(silent, quiet, numSamples);
}

void KvistEffectProcessor::processTapeDelay(juce::AudioBuffer<float>& buffer)
{
    const int numSamples = buffer.getNumSamples();
    delayWroteNonFinite = false;
    const bool silent = dsp::isSilent(buffer.getArrayOfWritePointers(), buffer.getNumChannels(), numSamples);
    if (silent && isRungOut(numSamples))
    {
        skipSilence(numSamples);
        return;
    }

    const double targetDelay = targetDelaySamples(currentParams[1]);
    const double approach = 1.0 - std::exp(-1.0 / (delayGlideSeconds * sampleRate));
    const float feedbackGain = 0.85f * currentParams[2];
    const float wetGain = 0.6f * currentParams[0];
    const float toneFactor = dsp::mapRange(0.08f, 0.5f, currentParams[3]);
    const float flutterRate = dsp::mapRange(0.15f, 1.6f, currentParams[4]);
    const double flutterStep = dsp::twoPi * static_cast<double>(flutterRate) / sampleRate;
    const double flutterDepth = 9.0 * static_cast<double>(currentParams[4]);
    bool quiet = true;

    const int channels = buffer.getNumChannels();
    if (delayReadsGoFirst(channels, targetDelay, approach, flutterDepth))
    {
        // Channels wobble slightly out of step, as the two tracks of a worn tape do.
        SineRotor leftFlutter(flutterPhase, flutterStep), rightFlutter(flutterPhase + 0.7, flutterStep);
        DelayLane left(channelStates[0], buffer.getWritePointer(0));
        DelayLane right(channelStates[1], channels == 2 ? buffer.getWritePointer(1) : nullptr);
        float leftDelayed[delayPiece], rightDelayed[delayPiece];
        for (int start = 0; start < numSamples; start += delayPiece)
        {
            const int count = std::min(delayPiece, numSamples - start);
            if (channels == 1)
            {
                left.readAhead(channelStates[0].delaySamples, &leftFlutter, flutterDepth, count, leftDelayed);
                DelayLane::smoothTones(left, nullptr, leftDelayed, nullptr, count, toneFactor);
            }
            else
            {
#if defined(__SSE2__)
                DelayLane::readWobblingPairAhead(left, right, channelStates[0].delaySamples,
                                                 channelStates[1].delaySamples, leftFlutter, rightFlutter, flutterDepth,
                                                 count, leftDelayed, rightDelayed);
#else
                left.readAhead(channelStates[0].delaySamples, &leftFlutter, flutterDepth, count, leftDelayed);
                right.readAhead(channelStates[1].delaySamples, &rightFlutter, flutterDepth, count, rightDelayed);
#endif
                DelayLane::smoothTones(left, &right, leftDelayed, rightDelayed, count, toneFactor);
                right.writePiece(start, rightDelayed, count, feedbackGain, wetGain);
            }
            left.writePiece(start, leftDelayed, count, feedbackGain, wetGain);
        }
        left.finish(channelStates[0], numSamples);
        quiet = left.wroteQuietly();
        delayWroteNonFinite = left.wroteNonFiniteSample();
        if (channels == 2)
        {
            right.finish(channelStates[1], numSamples);
            quiet = quiet && right.wroteQuietly();
            delayWroteNonFinite = delayWroteNonFinite || right.wroteNonFiniteSample();
        }
        advanceFlutter(flutterStep, numSamples);
        delaySamplesReadFirst += numSamples;
        ringOutDelays(silent, quiet, numSamples);
        return;
    }

    for (int channel = 0; channel < channels; ++channel)
    {
        auto& state = channelStates[static_cast<std::size_t>(channelStateIndex(channel))];
        float* history = state.history.data();
        const int length = static_cast<int>(state.history.size());
        if (length == 0)
            continue;
        if (state.delaySamples < 0.0)
            state.delaySamples = targetDelay;

        // Channels wobble slightly out of step, as the two tracks of a worn tape do.
        SineRotor flutter(flutterPhase + 0.7 * channel, flutterStep);
        double delay = state.delaySamples;
        int writeIndex = state.writeIndex;
        int filled = state.filledSamples;
        float tone = state.toneState;
        float loudestWrite = 0.0f;
        const auto wholeLength = static_cast<double>(length);
        float* samples = buffer.getWritePointer(channel);
        for (int i = 0; i < numSamples; ++i)
        {
            delay += (targetDelay - delay) * approach;
            double readPosition = writeIndex - delay + flutterDepth * flutter.value();
            flutter.advance();
            // The flutter moves the position by at most 9 samples and the delay is shorter
            // than the history, so one turn either way brings it back into range.
            if (readPosition < 0.0)
                readPosition += wholeLength;
            else if (readPosition >= wholeLength)
                readPosition -= wholeLength;

            const float delayed = filled >= delay ? readHistory(history, length, readPosition) : 0.0f;
            tone += (delayed - tone) * toneFactor;

            const float input = samples[i];
            const float written = input + tone * feedbackGain;
            history[writeIndex] = written;
            loudestWrite = std::max(loudestWrite, std::fabs(written));
            samples[i] = input + tone * wetGain;

            filled = std::min(filled + 1, length);
            writeIndex = writeIndex + 1 == length ? 0 : writeIndex + 1;
        }
        state.delaySamples = delay;
        state.writeIndex = writeIndex;
        state.filledSamples = filled;
        state.toneState = tone;
        quiet = quiet && loudestWrite < ringOutLevel && std::fabs(tone) < ringOutLevel;
        delayWroteNonFinite = delayWroteNonFinite || ! allSamplesFinite(samples, numSamples);
    }

    advanceFlutter(flutterStep, numSamples);
    ringOutDelays(silent, quiet, numSamples);
}

void KvistEffectProcessor::advanceFlutter(double flutterStep, int numSamples) noexcept
{
    flutterPhase += flutterStep * numSamples;
    while (flutterPhase >= dsp::twoPi)
        flutterPhase -= dsp::twoPi;
}

} // namespace nolk::audio::kvist
