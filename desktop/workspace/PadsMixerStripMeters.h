#pragma once

#include "audio/engine/MixerStereoPeak.h"

#include <array>
#include <cstddef>

namespace nolk::audio
{
struct MixerMeterSnapshot;
}

namespace nolk::domain
{
class PadTrackId;
}

namespace nolk::desktop
{

// The PADS-page strips' smoothed meter levels: entries 0..127 are the pads in the order
// (group number - 1) x 16 + (pad number - 1), entries 128..135 the groups 1..8.
inline constexpr std::size_t padsStripMeterPadCount = 128;
inline constexpr std::size_t padsStripMeterGroupCount = 8;
using PadsStripMeterLevels = std::array<audio::MixerStereoPeak, padsStripMeterPadCount + padsStripMeterGroupCount>;

// Folds a fresh snapshot in, each channel on its own: a rise shows at once, a fall moves 18 %
// of the way down per update. Peaks are clamped to 0..1 and not-a-number counts as 0.
void smoothMeterSnapshot(PadsStripMeterLevels& levels, const audio::MixerMeterSnapshot& snapshot) noexcept;

// The level of group index 1..8; silence for any other index.
audio::MixerStereoPeak padsStripGroupMeterLevel(const PadsStripMeterLevels& levels, int groupIndex) noexcept;
// The level of the pad the id's two numbers name; silence when either is 0 or beyond the table.
audio::MixerStereoPeak padsStripPadMeterLevel(const PadsStripMeterLevels& levels,
                                              const domain::PadTrackId& padTrackId) noexcept;

} // namespace nolk::desktop
