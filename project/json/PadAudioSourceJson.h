#pragma once

#include "domain/AudioSampleSource.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>

namespace nolk::project
{

// A pad's audio sample as project.json stores it inside the pad's source object: "asset",
// "metadata", "playback", then "analysis" (only for an analysis that is valid) and "chop"
// (only with at least one cue). The pad writer copies these keys, in this order, after its
// own "kind"; the legacy "audioSampleSource" object has the same keys.
juce::var serializeAudioSampleSource(const domain::AudioSampleSource& source);

// Reads the current layout and the older ones (asset keys directly in the source object,
// "audioMetadata", a pad-level pitch). Nothing when the value is not an object or the
// sample has no asset id or no package-relative path; a refused analysis is dropped alone
// and chop cues are sanitised against the file's length.
// `legacyPadPitch` is the pad-level "pitchSemitones" of older files (0 when absent).
std::optional<domain::AudioSampleSource> deserializeAudioSampleSource(const juce::var& value, std::int32_t legacyPadPitch);

} // namespace nolk::project
