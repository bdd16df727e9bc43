#pragma once

namespace nolk::audio::test
{
// At 300 BPM and 48 kHz one tick lasts exactly 100 samples, so tick positions read as sample
// positions.
inline constexpr double hundredSampleTickTempo = 300.0;
inline constexpr int samplesPerTick = 100;
} // namespace nolk::audio::test
