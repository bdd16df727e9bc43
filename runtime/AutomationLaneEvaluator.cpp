/*
 * Works out what a parameter's automation lane says at a beat and writes such values into a mixer
 * state. Ticks are turned into beats first, the lane is then read at that beat, and the mixer step
 * repeats the reading for each field it can automate. An absent value means "leave the field
 * alone", not zero.
 */
#include "runtime/AutomationLaneEvaluator.h"

#include <algorithm>
#include <cmath>

namespace nolk::runtime
{
namespace
{
constexpr double ticksPerBeat = 96.0;
constexpr double coincidentBeats = 2.220446049250313e-16;
constexpr double switchedOnFrom = 0.5;
} // namespace

double automationBeatForTick(std::int64_t tick) noexcept
{
    // Tick 144 is beat 1.5, and tick -5 is beat 0.
    return static_cast<double>(std::max<std::int64_t>(tick, 0)) / ticksPerBeat;
}

std::optional<double> automationValueForParameter(const domain::AutomationState& state, const std::string& parameterId,
                                                  double beat)
{
    const auto* lane = state.laneForParameter(parameterId);
    if (lane == nullptr || ! lane->enabled || ! std::isfinite(beat) || lane->points.empty())
        return std::nullopt;

    const auto& points = lane->points;
    // These two end checks also protect the search below: past them the beat lies strictly between
    // the first and last points, so a next point exists and has one before it.
    if (beat <= points.front().beat)
        return points.front().value;
    if (beat >= points.back().beat)
        return points.back().value;

    const auto next = std::find_if(points.begin(), points.end(), [beat](const auto& p) { return p.beat >= beat; });
    const auto& after = *next;
    const auto& before = *std::prev(next);

    if (lane->curve == domain::AutomationCurve::step)
        return before.value;

    const double span = after.beat - before.beat;
    // Points this close count as one place, which keeps the division below away from a zero span.
    if (span <= coincidentBeats)
        return before.value;

    // Between -12 at beat 2 and 0 at beat 6, beat 3 gives t = 0.25 and the value -9. This relies
    // on the points being in ascending order of beat.
    const double t = std::clamp((beat - before.beat) / span, 0.0, 1.0);
    return before.value + t * (after.value - before.value);
}

void applyAutomationToMixerState(domain::MixerChannelState& mix, const domain::AutomationState& state, double beat)
{
    // Lane values are not limited to the field's range before this, so a point at 20 sets the
    // level to 12.
    if (const auto v = automationValueForParameter(state, "mix.levelDecibels", beat))
        mix.levelDecibels = std::clamp(*v, -96.0, 12.0);
    if (const auto v = automationValueForParameter(state, "mix.pan", beat))
        mix.pan = std::clamp(*v, -1.0, 1.0);
    if (const auto v = automationValueForParameter(state, "mix.sendA", beat))
        mix.sendALevel = std::clamp(*v, 0.0, 1.0);
    if (const auto v = automationValueForParameter(state, "mix.sendB", beat))
        mix.sendBLevel = std::clamp(*v, 0.0, 1.0);
    // A linear lane from 0 at beat 0 to 1 at beat 4 switches mute on at beat 2, where the value
    // reaches exactly 0.5.
    if (const auto v = automationValueForParameter(state, "mix.mute", beat))
        mix.muted = *v >= switchedOnFrom;
    if (const auto v = automationValueForParameter(state, "mix.solo", beat))
        mix.soloed = *v >= switchedOnFrom;
}

} // namespace nolk::runtime
