/*
 * Holds the arithmetic and comparisons behind the pad edits as functions without state. Normalised
 * regions become frame ranges, beats become ticks, and ticks become frames at a tempo. Doubles are
 * checked or clamped before they reach llround, whose result is unspecified when it does not fit.
 * The rest compares two sample sources and labels a pad.
 */
#include "runtime/PadSampleEditRules.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace nolk::runtime
{

PadSampleRange padSampleRangeFor(const domain::AudioSampleSource& source) noexcept
{
    const auto length = source.metadata.lengthInSamples;
    const auto& region = source.playback.region;
    const auto scaled = [](double value) -> std::int64_t
    {
        // Outside the 64-bit range llround is undefined; such a region is clamped anyway.
        if (! std::isfinite(value))
            return value > 0.0 ? std::numeric_limits<std::int64_t>::max() : 0;
        // 9.0e18 lies below the 64-bit limit of about 9.22e18, so the rounded value fits.
        return std::llround(std::clamp(value, -9.0e18, 9.0e18));
    };

    PadSampleRange range;
    range.start = scaled(region.startNormalized * static_cast<double>(length));
    // The last possible start is length - 1: with 1000 frames, a start of 1.0 becomes 999. For a
    // length of 0 the max keeps that limit at 0 instead of -1.
    range.start = range.start < 0 ? 0 : std::min(range.start, std::max<std::int64_t>(length, 1) - 1);
    range.end = scaled(static_cast<double>(length) * region.endNormalized);
    // A NaN end was scaled to 0 and becomes 1. Start and end are not put in order: region
    // 0.5..0.25 of 1000 frames gives 500..250, which isEmpty() reports.
    range.end = range.end <= 0 ? 1 : std::min(range.end, length);
    return range;
}

std::int64_t stretchTicksForBeats(double targetBeats) noexcept
{
    const double ticks = targetBeats * 96.0;
    if (! std::isfinite(targetBeats) || ! std::isfinite(ticks) || ! (targetBeats > 0.0) || ! (ticks > 0.0))
        return 0;
    // The constant is 2^63, the first double too large for a signed 64-bit count.
    if (ticks >= 9223372036854775808.0)
        return std::numeric_limits<std::int64_t>::max();
    // 4 beats give 384 ticks; 0.001 beats is 0.096 ticks, which rounds to 0 and is raised to 1.
    return std::max<std::int64_t>(std::llround(ticks), 1);
}

std::int64_t timelineAudioTargetSamples(std::int64_t ticks, double sampleRate, domain::Tempo tempo) noexcept
{
    // The negated comparison also refuses a NaN rate, which "sampleRate <= 0.0" would let through.
    if (ticks <= 0 || ! (sampleRate > 0.0) || ! isUsableStretchTempo(tempo))
        return 0;

    // 96 ticks at 120 BPM last 96 * 60 / (120 * 96) = 0.5 seconds, or 24000 frames at 48000 Hz.
    const double seconds = static_cast<double>(ticks) * 60.0 / (tempo * 96.0);
    const double samples = sampleRate * seconds;
    if (! std::isfinite(seconds) || ! (seconds > 0.0) || ! std::isfinite(samples) || ! (samples > 0.0)
        || samples >= 9.0e18)
        return 0;
    return std::max<std::int64_t>(std::llround(samples), 1);
}

namespace
{
bool voiceSettingsEquals(const domain::VoiceSettings& a, const domain::VoiceSettings& b) noexcept
{
    // The has_value comparison comes first, so when a has a choke group, b has one too and can be
    // dereferenced.
    return a.allocationMode == b.allocationMode && a.maxVoices == b.maxVoices
        && a.chokeGroup.has_value() == b.chokeGroup.has_value() && (! a.chokeGroup || *a.chokeGroup == *b.chokeGroup)
        && a.channelMode == b.channelMode;
}

bool playbackSettingsEqual(const domain::AudioSamplePlaybackSettings& a,
                           const domain::AudioSamplePlaybackSettings& b) noexcept
{
    // Compared field by field with ==, so a NaN never matches.
    return a.region.startNormalized == b.region.startNormalized && a.region.endNormalized == b.region.endNormalized
        && a.triggerMode == b.triggerMode && a.pitchSemitones == b.pitchSemitones && a.adsr == b.adsr
        && a.loop.loopActive == b.loop.loopActive && a.loop.loopStartNormalized == b.loop.loopStartNormalized
        && a.loop.loopEndNormalized == b.loop.loopEndNormalized && a.loop.crossfadeSeconds == b.loop.crossfadeSeconds
        && a.loop.loopReleaseNormalized == b.loop.loopReleaseNormalized && a.reverse == b.reverse
        && voiceSettingsEquals(a.voice, b.voice) && a.character == b.character && a.muteGroup == b.muteGroup;
}

bool chopCuesEqual(const domain::ChopCuePoints& a, const domain::ChopCuePoints& b) noexcept
{
    if (a.creationMode != b.creationMode || a.cueCount != b.cueCount)
        return false;

    // The counts are already equal, so one clamp serves both sides and keeps a bad count from
    // reading past the arrays.
    const auto count = std::clamp<std::int32_t>(a.cueCount, 0, domain::ChopCuePoints::maximumCueCount);
    return std::equal(a.cuePositionsNormalized.begin(), a.cuePositionsNormalized.begin() + count,
                      b.cuePositionsNormalized.begin());
}
} // namespace

// A source with a NaN in its playback settings does not even equal itself, so such a pad reads as
// changed.
bool audioSampleSourceEquals(const domain::AudioSampleSource& a, const domain::AudioSampleSource& b) noexcept
{
    return a.asset == b.asset && a.metadata == b.metadata && playbackSettingsEqual(a.playback, b.playback)
        && a.analysis.has_value() == b.analysis.has_value() && (! a.analysis || *a.analysis == *b.analysis)
        && chopCuesEqual(a.chop, b.chop);
}

std::string padResampleLabel(const domain::PadTrackId& id)
{
    return "G" + std::to_string(id.groupNumber()) + "P" + std::to_string(id.padNumber());
}

} // namespace nolk::runtime
