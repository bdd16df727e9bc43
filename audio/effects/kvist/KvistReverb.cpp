#include "audio/effects/kvist/KvistReverb.h"

#include "audio/effects/kvist/KvistDsp.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace nolk::audio::kvist
{

namespace
{
constexpr std::array<int, KvistReverb::combCount> combTunings { 1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617 };
constexpr std::array<int, KvistReverb::allPassCount> allPassTunings { 556, 441, 341, 225 };
constexpr int stereoSpread = 23;          // extra samples of the second channel's lines at 44.1 kHz
constexpr int tuningRate = 44100;
constexpr double rampSeconds = 0.01;
constexpr float inputGain = 0.015f;
constexpr float wetScale = 3.0f;
constexpr float dryScale = 2.0f;
constexpr float roomScale = 0.28f;
constexpr float roomOffset = 0.7f;
constexpr float dampingScale = 0.4f;
constexpr int pieceLength = 256;          // samples per piece: the scratch arrays live on the stack

int lineLength(int rate, int tuning) noexcept
{
    return std::max(1, static_cast<int>((static_cast<std::int64_t>(rate) * tuning) / tuningRate));
}
} // namespace

void KvistReverb::Ramp::setTarget(float value, std::int32_t steps) noexcept
{
    if (value == target)
        return;
    if (steps <= 0)
    {
        jumpTo(value);
        return;
    }
    target = value;
    countdown = steps;
    step = (target - current) / static_cast<float>(countdown);
}

float KvistReverb::Ramp::next() noexcept
{
    if (countdown <= 0)
        return target;
    --countdown;
    current = countdown > 0 ? current + step : target;
    return current;
}

void KvistReverb::setSampleRate(double sampleRate)
{
    const int rate = static_cast<int>(sampleRate);
    std::size_t total = 0;
    for (int side = 0; side < 2; ++side)
    {
        for (const int tuning : combTunings)
            total += static_cast<std::size_t>(lineLength(rate, tuning + side * stereoSpread));
        for (const int tuning : allPassTunings)
            total += static_cast<std::size_t>(lineLength(rate, tuning + side * stereoSpread));
    }
    memory.assign(total, 0.0f);

    float* next = memory.data();
    const auto place = [&next](Line& line, int size) {
        line = { next, size, 0 };
        next += size;
    };
    for (int side = 0; side < 2; ++side)
    {
        auto& channel = channels[static_cast<std::size_t>(side)];
        for (std::size_t j = 0; j < combTunings.size(); ++j)
            place(channel.combs[j], lineLength(rate, combTunings[j] + side * stereoSpread));
        for (std::size_t j = 0; j < allPassTunings.size(); ++j)
            place(channel.allPasses[j], lineLength(rate, allPassTunings[j] + side * stereoSpread));
    }

    rampSteps = static_cast<std::int32_t>(std::floor(rampSeconds * sampleRate));
    for (auto* ramp : { &damping, &feedback, &dryGain, &wetGain1, &wetGain2 })
        ramp->jumpTo(ramp->target);
    reset();
}

void KvistReverb::setParameters(const Parameters& parameters) noexcept
{
    const float wet = parameters.wetLevel * wetScale;
    dryGain.setTarget(parameters.dryLevel * dryScale, rampSteps);
    wetGain1.setTarget(0.5f * wet * (1.0f + parameters.width), rampSteps);
    wetGain2.setTarget(0.5f * wet * (1.0f - parameters.width), rampSteps);
    damping.setTarget(parameters.damping * dampingScale, rampSteps);
    feedback.setTarget(parameters.roomSize * roomScale + roomOffset, rampSteps);
}

void KvistReverb::reset() noexcept
{
    std::fill(memory.begin(), memory.end(), 0.0f);
    for (auto& channel : channels)
        channel.combLast.fill(0.0f);
    rungOut = true;
}

bool KvistReverb::isRamping() const noexcept
{
    return damping.countdown > 0 || feedback.countdown > 0 || dryGain.countdown > 0 || wetGain1.countdown > 0
           || wetGain2.countdown > 0;
}

namespace
{
// One all-pass over a stretch in which its line does not wrap: each step reads and writes
// only its own cell, so four go at once, with the same operations as one at a time.
void runAllPass(float* cell, float* wet, int count) noexcept
{
    int i = 0;
#if defined(__SSE2__)
    const __m128 half = _mm_set1_ps(0.5f);
    for (; i + 4 <= count; i += 4)
    {
        const __m128 buffered = _mm_loadu_ps(cell + i);
        const __m128 in = _mm_loadu_ps(wet + i);
        _mm_storeu_ps(cell + i, _mm_add_ps(in, _mm_mul_ps(buffered, half)));
        _mm_storeu_ps(wet + i, _mm_sub_ps(buffered, in));
    }
#endif
    for (; i < count; ++i)
    {
        const float buffered = cell[i];
        const float in = wet[i];
        cell[i] = in + buffered * 0.5f;
        wet[i] = buffered - in;
    }
}
} // namespace

void KvistReverb::runCombs(Channel& channel, std::size_t first, const float* input, float* wet, int numSamples,
                           const float* dampingValues, const float* feedbackValues) noexcept
{
    Line* lines[combsSideBySide];
    float last[combsSideBySide];
    for (std::size_t k = 0; k < combsSideBySide; ++k)
    {
        lines[k] = &channel.combs[first + k];
        last[k] = channel.combLast[first + k];
    }
    for (int done = 0; done < numSamples;)
    {
        int stretch = numSamples - done;
        float* cells[combsSideBySide];
        for (std::size_t k = 0; k < combsSideBySide; ++k)
        {
            stretch = std::min(stretch, lines[k]->size - lines[k]->index);
            cells[k] = lines[k]->data + lines[k]->index;
        }
        const float* in = input + done;
        float* out = wet + done;
        if (dampingValues == nullptr)
        {
            const float damp = damping.target;
            const float undamped = 1.0f - damp;
            const float gain = feedback.target;
            for (int i = 0; i < stretch; ++i)
            {
                float sum = out[i];
                for (std::size_t k = 0; k < combsSideBySide; ++k)
                {
                    const float output = cells[k][i];
                    last[k] = output * undamped + last[k] * damp;
                    cells[k][i] = in[i] + last[k] * gain;
                    sum += output;
                }
                out[i] = sum;
            }
        }
        else
        {
            const float* dampings = dampingValues + done;
            const float* feedbacks = feedbackValues + done;
            for (int i = 0; i < stretch; ++i)
            {
                const float damp = dampings[i];
                float sum = out[i];
                for (std::size_t k = 0; k < combsSideBySide; ++k)
                {
                    const float output = cells[k][i];
                    last[k] = output * (1.0f - damp) + last[k] * damp;
                    cells[k][i] = in[i] + last[k] * feedbacks[i];
                    sum += output;
                }
                out[i] = sum;
            }
        }
        done += stretch;
        for (auto* line : lines)
        {
            line->index += stretch;
            if (line->index == line->size)
                line->index = 0;
        }
    }
    for (std::size_t k = 0; k < combsSideBySide; ++k)
        channel.combLast[first + k] = last[k];
}

void KvistReverb::runChannel(Channel& channel, const float* input, float* wet, int numSamples, const float* dampingValues,
                             const float* feedbackValues) noexcept
{
    std::fill(wet, wet + numSamples, 0.0f);

    // Combs in parallel, summed in their order. Each comb's feedback is a chain of dependent
    // steps, so four run side by side and the processor overlaps their chains; they go in
    // stretches that end where the first of their lines wraps. The sums and products are the
    // same, in the same order, as running the combs one after another.
    for (std::size_t first = 0; first < channel.combs.size(); first += combsSideBySide)
        runCombs(channel, first, input, wet, numSamples, dampingValues, feedbackValues);

    // All-passes in series.
    for (auto& line : channel.allPasses)
    {
        for (int done = 0; done < numSamples;)
        {
            const int stretch = std::min(numSamples - done, line.size - line.index);
            runAllPass(line.data + line.index, wet + done, stretch);
            done += stretch;
            line.index += stretch;
            if (line.index == line.size)
                line.index = 0;
        }
    }
}

void KvistReverb::noteInput(bool silent) noexcept
{
    if (! silent)
    {
        rungOut = false;
        return;
    }
    if (rungOut || isRamping())
        return;
    if (dsp::anyReaches(memory.data(), memory.size(), ringOutLevel))
        return;
    reset();
}

void KvistReverb::processStereo(float* left, float* right, int numSamples) noexcept
{
    if (memory.empty() || numSamples <= 0)
        return;
    float* const pair[2] = { left, right };
    const bool silent = dsp::isSilent(pair, 2, numSamples);
    if (silent && isRungOut())
        return;

    float input[pieceLength], wetLeft[pieceLength], wetRight[pieceLength];
    float dampingValues[pieceLength], feedbackValues[pieceLength];
    float dryValues[pieceLength], wet1Values[pieceLength], wet2Values[pieceLength];
    for (int start = 0; start < numSamples; start += pieceLength)
    {
        const int length = std::min(pieceLength, numSamples - start);
        float* l = left + start;
        float* r = right + start;
        for (int i = 0; i < length; ++i)
            input[i] = (l[i] + r[i]) * inputGain;

        const bool ramping = isRamping();
        if (ramping)
            for (int i = 0; i < length; ++i)
            {
                dampingValues[i] = damping.next();
                feedbackValues[i] = feedback.next();
                dryValues[i] = dryGain.next();
                wet1Values[i] = wetGain1.next();
                wet2Values[i] = wetGain2.next();
            }
        runChannel(channels[0], input, wetLeft, length, ramping ? dampingValues : nullptr, feedbackValues);
        runChannel(channels[1], input, wetRight, length, ramping ? dampingValues : nullptr, feedbackValues);

        if (ramping)
        {
            for (int i = 0; i < length; ++i)
            {
                const float outL = wetLeft[i], outR = wetRight[i];
                l[i] = outL * wet1Values[i] + outR * wet2Values[i] + l[i] * dryValues[i];
                r[i] = outR * wet1Values[i] + outL * wet2Values[i] + r[i] * dryValues[i];
            }
        }
        else
        {
            const float dry = dryGain.target, wet1 = wetGain1.target, wet2 = wetGain2.target;
            for (int i = 0; i < length; ++i)
            {
                const float outL = wetLeft[i], outR = wetRight[i];
                l[i] = outL * wet1 + outR * wet2 + l[i] * dry;
                r[i] = outR * wet1 + outL * wet2 + r[i] * dry;
            }
        }
    }
    noteInput(silent);
}

void KvistReverb::processMono(float* samples, int numSamples) noexcept
{
    if (memory.empty() || numSamples <= 0)
        return;
    float* const single[1] = { samples };
    const bool silent = dsp::isSilent(single, 1, numSamples);
    if (silent && isRungOut())
        return;

    float input[pieceLength], wet[pieceLength], dampingValues[pieceLength], feedbackValues[pieceLength];
    float dryValues[pieceLength], wet1Values[pieceLength];
    for (int start = 0; start < numSamples; start += pieceLength)
    {
        const int length = std::min(pieceLength, numSamples - start);
        float* s = samples + start;
        for (int i = 0; i < length; ++i)
            input[i] = s[i] * inputGain;

        const bool ramping = isRamping();
        if (ramping)
            for (int i = 0; i < length; ++i)
            {
                dampingValues[i] = damping.next();
                feedbackValues[i] = feedback.next();
                dryValues[i] = dryGain.next();
                wet1Values[i] = wetGain1.next();
                wetGain2.next();
            }
        runChannel(channels[0], input, wet, length, ramping ? dampingValues : nullptr, feedbackValues);

        for (int i = 0; i < length; ++i)
        {
            const float dry = ramping ? dryValues[i] : dryGain.target;
            const float wet1 = ramping ? wet1Values[i] : wetGain1.target;
            s[i] = wet[i] * wet1 + s[i] * dry;
        }
    }
    noteInput(silent);
}

} // namespace nolk::audio::kvist
