/*
 * Colours one channel sample by sample, with the slow arithmetic kept apart from the signal loop.
 * The constructor, reset and the setters all end in updateControlValues, which turns the settings,
 * host rate, pitch ratio and key into the gains, mixes and filter coefficients held in control.
 * processSample then reads only control, the host rate and its own running states. A change to a
 * setting, rate or pitch field therefore does not reach the sound until updateControlValues has
 * run.
 */
#include "audio/effects/character/TessikCharacterProcessor.h"

#include "audio/effects/character/CharacterInputGuards.h"

#include <algorithm>
#include <cmath>

namespace nolk::audio
{

namespace
{
constexpr float twoPi = 6.283185307179586f;
constexpr double lowestHoldRateHz = 3000.0;
constexpr double highestHoldRateHz = 20000.0;

float onePoleLowPassStep(float input, float& state, float coefficient) noexcept
{
    state = state + (input - state) * coefficient;
    return state;
}

float onePoleHighPassStep(float input, float& state, float& previousInput, float coefficient) noexcept
{
    // The difference must be taken before previousInput is overwritten. A steady input has no
    // difference, so the state then shrinks by the coefficient at each step and the offset dies
    // away.
    state = coefficient * (state + input - previousInput);
    previousInput = input;
    return state;
}
} // namespace

TessikCharacterProcessor::TessikCharacterProcessor() noexcept
{
    // The fields of control start at zero, and an output gain of zero would mute everything until
    // the first setter call.
    updateControlValues();
}

void TessikCharacterProcessor::reset(double sampleRate)
{
    hostSampleRate = character::atLeastOneHertz(sampleRate);
    holdPhase = hostSampleRate; // the first sample after a reset is captured at once
    heldSample = 0.0f;
    antiAliasState = 0.0f;
    keyFilterState = 0.0f;
    toneFilterState = 0.0f;
    inputDcState = 0.0f;
    inputDcPrevious = 0.0f;
    outputDcState = 0.0f;
    outputDcPrevious = 0.0f;
    bodyFilterState = 0.0f;
    presenceFilterState = 0.0f;
    noiseSeed = initialNoiseSeed;
    updateControlValues();
}

void TessikCharacterProcessor::setHostSampleRate(double sampleRate) noexcept
{
    hostSampleRate = character::atLeastOneHertz(sampleRate);
    // Keeps the phase within one period of the new rate: 40000 at 48 kHz becomes 22050 at 22.05
    // kHz, and the next sample is captured.
    holdPhase = holdPhase < 0.0 ? 0.0 : std::min(hostSampleRate, holdPhase);
    updateControlValues();
}

void TessikCharacterProcessor::setSettings(const domain::TessikCharacterSettings& newSettings) noexcept
{
    settings.rate = std::clamp(newSettings.rate, 30, 200);
    settings.filter = std::clamp(newSettings.filter, 0, 99);
    settings.aaFilter = std::clamp(newSettings.aaFilter, 0, 99);
    settings.gain = std::clamp(newSettings.gain, 0, 99);
    settings.output = std::clamp(newSettings.output, 0, 99);
    updateControlValues();
}

void TessikCharacterProcessor::setPitchContext(double newPitchRatio, int newKey) noexcept
{
    pitchRatio = newPitchRatio >= 0.001 ? newPitchRatio : 0.001; // NaN too
    key = std::clamp(newKey, 0, 127);
    updateControlValues();
}

float TessikCharacterProcessor::sampleRateAsFloat() const noexcept
{
    return static_cast<float>(hostSampleRate);
}

float TessikCharacterProcessor::cutoffCeiling() const noexcept
{
    return static_cast<float>(0.49 * hostSampleRate);
}

float TessikCharacterProcessor::lowPassCoefficient(float cutoffHz) const noexcept
{
    // At a host rate of 1 Hz the ceiling is 0.49, below the 1 Hz floor, and std::clamp must not be
    // given crossed bounds; testing the floor first avoids that.
    const float cutoff = cutoffHz < 1.0f ? 1.0f : std::min(cutoffCeiling(), cutoffHz);
    // The decay of a one-pole filter over one sample: 1000 Hz at 48 kHz gives k = 0.877 and a
    // coefficient of 0.123.
    const float k = std::exp(-twoPi * cutoff / sampleRateAsFloat());
    return 1.0f - k;
}

float TessikCharacterProcessor::highPassCoefficient(float cutoffHz) const noexcept
{
    const float rc = cutoffHz < 1.0f ? 1.0f / twoPi : 1.0f / (twoPi * std::min(cutoffCeiling(), cutoffHz));
    return rc / (rc + 1.0f / sampleRateAsFloat());
}

float TessikCharacterProcessor::lowPass(float input, float& state, float cutoffHz) const noexcept
{
    // Works out an exponential on each call, which processSample avoids by using the stored
    // coefficients.
    return onePoleLowPassStep(input, state, lowPassCoefficient(cutoffHz));
}

float TessikCharacterProcessor::highPass(float input, float& state, float& previousInput,
                                         float cutoffHz) const noexcept
{
    return onePoleHighPassStep(input, state, previousInput, highPassCoefficient(cutoffHz));
}

float TessikCharacterProcessor::nextNoise() noexcept
{
    noiseSeed = noiseSeed * 1664525u + 1013904223u; // wraps modulo 2^32
    // The low bits of such a generator repeat after few steps, so the upper 24 are used; they fit
    // a float exactly. 0 maps to -1 and 16777215 to 1.
    return 2.0f * static_cast<float>(noiseSeed >> 8) / 16777215.0f - 1.0f;
}

float TessikCharacterProcessor::quantiseHeldSample(float held) noexcept
{
    if (held < -1.0f)
        return std::tanh(-1.12f);
    const float limited = std::min(held, 1.0f);
    // Steps of 1/2047: 0.5 becomes 1023.5, rounds to 1024 and leaves the soft clip as 0.508.
    // Magnitudes under half a step become 0.
    return std::tanh(1.12f * std::round(limited * 2047.0f) / 2047.0f);
}

void TessikCharacterProcessor::updateControlValues() noexcept
{
    const double sr = hostSampleRate;
    const double rate = settings.rate;
    const double aaAmount = settings.aaFilter / 99.0;

    // The hold rate runs exponentially from 3000 Hz at rate 30 to 20000 Hz at rate 200; the
    // rate fraction is rate / 200 over that range.
    const float rateNormalised = static_cast<float>((rate - 30.0) / 170.0);
    const double rateExponent = (rate * 100.0 - 3000.0) / 17000.0;
    const double holdRate = lowestHoldRateHz * std::pow(highestHoldRateHz / lowestHoldRateHz, std::min(rateExponent, 1.0));
    // The logarithms undo the power above: rate 115 has exponent 0.5, a hold rate of 7746 Hz and
    // the fraction (3000 + 8500) / 20000 = 0.575, which is 115 / 200.
    const double rateFraction = (lowestHoldRateHz
                                 + 17000.0 * std::log(std::min(holdRate, highestHoldRateHz) / lowestHoldRateHz)
                                       / std::log(highestHoldRateHz / lowestHoldRateHz))
                                / highestHoldRateHz;

    // Anti-alias cutoff: follows the rate above a floor, and never above what the pitch allows.
    const double pitchedNyquist = 0.5 * sr / pitchRatio;
    // At 48 kHz a pitch ratio of 2 limits the cutoff to 12000 Hz, while 0.5 would allow 48000 and
    // is held at 22800.
    const double pitchLimit = pitchedNyquist < 120.0 ? 120.0 : std::min(0.475 * sr, pitchedNyquist);
    const double rateFloor = 0.25 * holdRate < 80.0 ? 80.0 : std::min(0.475 * sr, 0.25 * holdRate);
    const double rn = rateNormalised;
    // Squaring keeps the cutoff near its floor through the lower rates: rate 115 at 48 kHz and
    // pitch ratio 1 gives 1936 + 20864 x 0.25, about 7152 Hz.
    const float antiAliasCutoff = static_cast<float>(std::min(pitchLimit, rateFloor + (0.475 * sr - rateFloor) * rn * rn));
    const double antiAliasMix = (1.0 - 0.9 * rn) * aaAmount;

    // The filter knob spans 80 Hz .. 18 kHz, scaled by the rate and tracked by the key.
    const double filterAmount = std::clamp(settings.filter, 0, 99) / 99.0;
    // The inner power gives the low cutoffs more of the knob: filter 50 lands near 267 Hz.
    const double filterCutoff = 80.0 * std::pow(225.0, std::pow(filterAmount, 2.2));
    const double scaledCutoff = filterCutoff * std::clamp(rateFraction, 0.35, 1.0);
    const double filteredCutoff = scaledCutoff < 30.0 ? 30.0 : std::min(0.45 * sr, scaledCutoff);
    // Half tracking: 24 keys double the cutoff, so key 84 gives twice and key 36 half of what key
    // 60 gives.
    const double keyTracked = filteredCutoff * std::pow(2.0, (key - 60) / 24.0);
    // The key can push the cutoff past either limit again, hence a second limiting.
    const float keyFilterCutoff = static_cast<float>(
        keyTracked < 30.0 ? 30.0 : std::min(static_cast<double>(static_cast<float>(0.45 * sr)), keyTracked));

    // The gain setting spans -6 dB to +18 dB, a factor of 0.50 to 7.94.
    const double driveGain = std::pow(10.0, (std::min(settings.gain / 99.0, 1.0) * 24.0 - 6.0) / 20.0);
    const double levelTrim = std::pow(10.0, -3.0 * (1.0 - aaAmount) / 20.0);
    const float bodyCutoff = static_cast<float>(std::clamp(90.0 + 170.0 * (1.0 - rateFraction), 80.0, 260.0));
    const float toneCutoff =
        std::min({ 1.05f * antiAliasCutoff, 1.65f * keyFilterCutoff, static_cast<float>(0.45 * sr) });

    control.holdRate = holdRate;
    control.antiAliasMix = static_cast<float>(antiAliasMix);
    control.toneMix = static_cast<float>(0.75 * antiAliasMix);
    control.driveGain = static_cast<float>(driveGain);
    control.levelTrim = static_cast<float>(levelTrim);
    control.bodyAmount = static_cast<float>(0.18 * (1.0 - rateFraction));
    control.noiseLevel = static_cast<float>(0.0008 + 0.0018 * (1.0 - rateFraction));
    control.outputGain = static_cast<float>(1.2 * settings.output / 99.0);
    control.inputDcCoefficient = highPassCoefficient(std::min(cutoffCeiling(), 30.0f));
    control.outputDcCoefficient = highPassCoefficient(std::min(cutoffCeiling(), 18.0f));
    control.antiAliasCoefficient = lowPassCoefficient(antiAliasCutoff);
    control.keyFilterCoefficient = lowPassCoefficient(keyFilterCutoff);
    control.bodyCoefficient = lowPassCoefficient(bodyCutoff);
    control.presenceCoefficient = lowPassCoefficient(std::min(cutoffCeiling(), 2600.0f));
    control.toneCoefficient = lowPassCoefficient(toneCutoff);
}

float TessikCharacterProcessor::processSample(float input) noexcept
{
    const float x = character::finiteOrSilent(input);

    const float dcFree = onePoleHighPassStep(x, inputDcState, inputDcPrevious, control.inputDcCoefficient);
    // The tanh bounds the signal to +-1.55, so a hard-driven one can still exceed the +-1 that the
    // quantiser limits to.
    const float driven = 1.55f * std::tanh(1.012f * control.driveGain * dcFree);
    // The filter runs even when its mix is 0, so its state is current when the mix is raised.
    const float antiAliased = onePoleLowPassStep(driven, antiAliasState, control.antiAliasCoefficient);
    const float blended = driven + control.antiAliasMix * (antiAliased - driven);
    const float keyFiltered = onePoleLowPassStep(blended, keyFilterState, control.keyFilterCoefficient);

    holdPhase += control.holdRate;
    if (holdPhase >= hostSampleRate)
    {
        // Keeping the remainder makes the average hold rate exact: 20000 Hz at 48 kHz, from phase
        // 0, captures after 3, 2 and 3 samples. Where the hold rate exceeds the host rate, fmod
        // drops several periods at once, and a single subtraction would let the phase grow.
        holdPhase = std::fmod(holdPhase, hostSampleRate);
        heldSample = keyFiltered;
    }

    const float quantised = quantiseHeldSample(heldSample);
    const float body = onePoleLowPassStep(quantised, bodyFilterState, control.bodyCoefficient);
    const float withBody = quantised + control.bodyAmount * body;
    const float presence = onePoleLowPassStep(withBody, presenceFilterState, control.presenceCoefficient);
    // What the low-pass leaves out is the treble, and 8 % of it is added back on top.
    const float withPresence = withBody + 0.08f * (withBody - presence);
    const float tone = onePoleLowPassStep(withPresence, toneFilterState, control.toneCoefficient);
    const float toned = control.levelTrim * ((1.0f - control.toneMix) * withPresence + control.toneMix * tone);
    // Added after the level trim and before the output gain, so silent input still yields noise
    // unless the output setting is 0.
    const float withNoise = toned + control.noiseLevel * nextNoise();
    const float dcBlocked = onePoleHighPassStep(withNoise, outputDcState, outputDcPrevious, control.outputDcCoefficient);
    return dcBlocked * control.outputGain;
}

} // namespace nolk::audio
