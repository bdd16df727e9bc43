#pragma once

#include <cstdint>

namespace nolk::audio
{

// No recording or render holds a float sample beyond +96 dBFS: such a value (2.6e38 in a
// damaged float WAV), like a NaN or an infinity, is damage, and once gained and summed it
// overflows whatever mix it reaches. Anything up to here, loud as it is, is audio and kept.
inline constexpr float largestPlayableSampleMagnitude = 65536.0f;

// Replaces every sample that is not a number, infinite or beyond largestPlayableSampleMagnitude
// with silence, in `numFrames` frames from `startFrame` of each non-null channel, and returns
// how many it replaced. For audio decoded from a file; the effects and the plug-in boundary,
// whose large values may be transient, replace only what is not finite (NonFiniteSamples.h).
std::int64_t silenceUnplayableSamples(float* const* channels, int numChannels, int startFrame, int numFrames) noexcept;

} // namespace nolk::audio
