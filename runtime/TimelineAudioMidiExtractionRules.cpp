/*
 * Arithmetic, filtering and checks for turning analysed audio into notes: times become clip ticks,
 * strengths become velocities, and audio is band-limited and tested for enough signal. The
 * functions keep no state between calls.
 */
#include "runtime/TimelineAudioMidiExtractionRules.h"

#include <algorithm>
#include <cmath>

namespace nolk::runtime
{

double extractionDurationSeconds(const SampleAnalysisAudio& audio) noexcept
{
    return audio.sourceSeconds > 0.0 ? audio.sourceSeconds : audio.analyzedSeconds;
}

std::int64_t extractionTickForSeconds(double seconds, double durationSeconds, std::int64_t lengthTicks) noexcept
{
    // NaN has to be caught here, since clamp would pass it on to llround, whose result is then
    // unspecified.
    if (! (durationSeconds > 0.0) || lengthTicks <= 0 || std::isnan(seconds))
        return 0;

    // Second 450 of a 1250-second source lies at 0.36, which is tick 43,200 of a clip 120,000
    // ticks long.
    const double position = std::clamp(seconds / durationSeconds, 0.0, 1.0);
    const auto tick = std::llround(position * static_cast<double>(lengthTicks));
    // Above 2^53 a length can round up when converted to double, so the tick is held to the exact
    // length again.
    return std::clamp<std::int64_t>(tick, 0, lengthTicks);
}

std::int32_t extractionVelocity(double strength) noexcept
{
    const double held = std::isnan(strength) ? 0.0 : std::clamp(strength, 0.0, 1.0);
    // Strength 0 gives 45, 0.5 gives 86 and 1 gives 127.
    return static_cast<std::int32_t>(std::clamp<long long>(std::llround(45.0 + 82.0 * held), 1, 127));
}

SampleAnalysisAudio bandpassedAnalysisAudio(const SampleAnalysisAudio& audio, double lowHz, double highHz)
{
    SampleAnalysisAudio filtered;
    filtered.sampleRate = audio.sampleRate;
    filtered.analyzedSeconds = audio.analyzedSeconds;
    filtered.sourceSeconds = audio.sourceSeconds;
    filtered.errorMessage = audio.errorMessage;
    if (audio.samples.empty() || ! (audio.sampleRate > 0.0))
        return filtered;

    const double twoPi = 2.0 * juce::MathConstants<double>::pi;
    const bool highPass = lowHz > 0.0;
    const bool lowPass = highHz > 0.0;
    // The share of the old state kept per sample: 100 Hz at 48000 Hz gives about 0.987, so each
    // new sample adds about 1.3 percent.
    const double lowCoefficient = highPass ? std::exp(-twoPi * lowHz / audio.sampleRate) : 0.0;
    const double highCoefficient = lowPass ? std::exp(-twoPi * highHz / audio.sampleRate) : 0.0;

    filtered.samples.reserve(audio.samples.size());
    double lowState = 0.0;
    double highState = 0.0;
    for (const float sample : audio.samples)
    {
        double x = sample;
        if (highPass)
        {
            // The state follows the content below lowHz, and subtracting it leaves the high-pass
            // output, which then feeds the low-pass.
            lowState = (1.0 - lowCoefficient) * x + lowCoefficient * lowState;
            x -= lowState;
        }
        if (lowPass)
        {
            highState = (1.0 - highCoefficient) * x + highCoefficient * highState;
            x = highState;
        }
        const auto value = static_cast<float>(std::clamp(x, -1.0, 1.0));
        filtered.samples.push_back(value);
        // Measured on the filtered samples, so a check after the band-pass judges what is left in
        // the band.
        filtered.peak = std::max(filtered.peak, std::abs(value));
    }
    return filtered;
}

bool isUsableTonalAnalysisAudio(const SampleAnalysisAudio& audio) noexcept
{
    return audio.samples.size() >= 2048 && audio.sampleRate > 0.0 && audio.peak > 0.0001f;
}

juce::String noExtractableNotesMessage(TimelineAudioMidiExtractionMode mode)
{
    const auto name = juce::String(timelineAudioMidiExtractionModeName(mode)).toLowerCase();
    return "No extractable " + name + " notes were detected in the selected audio clip.";
}

} // namespace nolk::runtime
