#pragma once

namespace nolk::audio
{

// Finding and replacing samples that are not numbers or infinite. One such sample left in a
// filter, a feedback line or a sum silences everything after it for good, so the places where
// sound comes from outside (a hosted plug-in, a decoded file) replace them, and the effects
// with state test their block once it is processed. Each function is one vector loop with no
// branch per sample, cheap enough for every block.

// Whether the first numSamples of each of the channels are all finite.
bool allSamplesFinite(const float* samples, int numSamples) noexcept;
bool allSamplesFinite(const float* const* channels, int numChannels, int numSamples) noexcept;

// Replaces every non-finite sample of the range by 0, in place; returns how many it replaced.
int replaceNonFiniteSamples(float* samples, int numSamples) noexcept;

// Copies the range with every non-finite sample replaced by 0 (the two ranges must not
// overlap); returns how many it replaced.
int copyReplacingNonFiniteSamples(float* destination, const float* source, int numSamples) noexcept;

} // namespace nolk::audio
