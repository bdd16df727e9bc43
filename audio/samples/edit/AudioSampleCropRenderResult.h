#pragma once

#include "domain/AudioSampleMetadata.h"

#include <juce_core/juce_core.h>

namespace nolk::audio
{

// A rendered temporary WAV file. On success the caller owns the file and imports or deletes
// it; on failure only errorMessage is set.
struct AudioSampleCropRenderResult
{
    bool succeeded { false };
    juce::File file;
    domain::AudioSampleMetadata metadata;
    juce::String errorMessage;
};

// A normalised copy. changed is false when no file was needed (silence, or a region already
// at the target peak); peak and gain are what was measured and applied.
struct AudioSampleNormalizeResult
{
    bool succeeded { false };
    bool changed { false };
    juce::File file;
    domain::AudioSampleMetadata metadata;
    float peak { 0.0f };
    float gain { 1.0f };
    juce::String errorMessage;
};

} // namespace nolk::audio
