#pragma once

namespace nolk::audio::test
{
// The device the hand-off cases run their engine on: 48 kHz, 256-sample blocks.
inline constexpr double deviceRate = 48000.0;
inline constexpr int deviceBlock = 256;
} // namespace nolk::audio::test
