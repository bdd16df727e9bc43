#pragma once

#include "audio/engine/AudioEngineHealthSnapshot.h"

#include <juce_core/juce_core.h>

namespace nolk::audio
{

// The health snapshot as a JSON object, every field under its own name and the measured
// plug-ins as an array of objects; for support bundles, render logs and offline drivers.
juce::var audioEngineHealthToJson(const AudioEngineHealthSnapshot& health);
juce::String audioEngineHealthJsonText(const AudioEngineHealthSnapshot& health);

} // namespace nolk::audio
