/*
 * Keeps the levels the PADS-page meters read: smoothMeterSnapshot folds each engine snapshot into
 * one table, and the two lookups fetch a group's or a pad's entry. The caller owns the table,
 * which carries the previous levels, so the speed of a fall depends on how often snapshots are
 * folded in.
 */
#include "desktop/workspace/PadsMixerStripMeters.h"

#include "audio/engine/MixerMeterSnapshot.h"
#include "domain/PadTrackId.h"

#include <algorithm>
#include <cmath>

namespace nolk::desktop
{
namespace
{

constexpr float keptOfOldLevel = 0.82f;
constexpr float takenOfNewLevel = 0.18f;
constexpr int padsPerGroup = 16;

float clampedPeak(float value) noexcept
{
    // std::clamp would hand a not-a-number straight back, so it is caught first.
    return std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
}

float smoothed(float stored, float fresh) noexcept
{
    const float next = clampedPeak(fresh);
    const float old = clampedPeak(stored);
    // From a stored 0.5, a fresh 0.0 gives 0.5 x 0.82 = 0.41, while a fresh 0.8 is taken at once.
    return next >= old ? next : old * keptOfOldLevel + next * takenOfNewLevel;
}

void smoothInto(audio::MixerStereoPeak& stored, const audio::MixerStereoPeak& fresh) noexcept
{
    stored.left = smoothed(stored.left, fresh.left);
    stored.right = smoothed(stored.right, fresh.right);
}

} // namespace

void smoothMeterSnapshot(PadsStripMeterLevels& levels, const audio::MixerMeterSnapshot& snapshot) noexcept
{
    // The loops index the snapshot by the table's counts, so its arrays must be at least that
    // long.
    static_assert(std::tuple_size_v<decltype(snapshot.pads)> >= padsStripMeterPadCount);
    static_assert(std::tuple_size_v<decltype(snapshot.groups)> >= padsStripMeterGroupCount);
    for (std::size_t index = 0; index < padsStripMeterPadCount; ++index)
        smoothInto(levels[index], snapshot.pads[index]);
    for (std::size_t index = 0; index < padsStripMeterGroupCount; ++index)
        smoothInto(levels[padsStripMeterPadCount + index], snapshot.groups[index]);
}

audio::MixerStereoPeak padsStripGroupMeterLevel(const PadsStripMeterLevels& levels, int groupIndex) noexcept
{
    if (groupIndex < 1 || groupIndex > static_cast<int>(padsStripMeterGroupCount))
        return {};
    return levels[padsStripMeterPadCount + static_cast<std::size_t>(groupIndex - 1)];
}

audio::MixerStereoPeak padsStripPadMeterLevel(const PadsStripMeterLevels& levels,
                                              const domain::PadTrackId& padTrackId) noexcept
{
    const int group = padTrackId.groupNumber();
    const int pad = padTrackId.padNumber();
    if (group == 0 || pad == 0)
        return {};
    // Group 2, pad 3 gives 1 x 16 + 2 = 18.
    const int index = (group - 1) * padsPerGroup + (pad - 1);
    // Group 9, pad 1 would give 128, which is group 1's entry.
    if (index >= static_cast<int>(padsStripMeterPadCount))
        return {};
    return levels[static_cast<std::size_t>(index)];
}

} // namespace nolk::desktop
