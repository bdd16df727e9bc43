#pragma once

// The ids of the ADD menu's rows, opened by the ruler's "+" and by a right-click below the last
// track row.
namespace nolk::desktop::timelineAddTrackMenuItem
{
constexpr int stereoTrack = 1;
constexpr int monoTrack = 2;
constexpr int midiTrack = 3;
} // namespace nolk::desktop::timelineAddTrackMenuItem
