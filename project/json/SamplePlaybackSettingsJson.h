#pragma once

#include "domain/AudioSamplePlaybackSettings.h"

#include <juce_core/juce_core.h>

#include <cstdint>

namespace nolk::project
{

// The "playback" object of a pad's audio sample: region, trigger, pitch, envelope, loop,
// reverse, mute group, voices and the colour stage. Written unclamped in the current
// layout, with the per-engine "clean", "tessik" and "pallo" objects still repeated for
// older readers.
juce::var serializePlaybackSettings(const domain::AudioSamplePlaybackSettings& playback);

// Lenient, and aware of the older layouts (loop "mode", "activeEngine", the nested Tessik
// and Pallo objects, a Tessik rate given as a frequency). `legacyPadPitch` is the pad-level
// "pitchSemitones" of older files, used when the object has no pitch of its own. Pitch,
// envelope, mute group and the colour-stage values are brought into range; the region and
// loop are left for the model's rules.
domain::AudioSamplePlaybackSettings deserializePlaybackSettings(const juce::var& value, std::int32_t legacyPadPitch);

} // namespace nolk::project
