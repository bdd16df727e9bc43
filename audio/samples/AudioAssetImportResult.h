#pragma once

#include "domain/AudioSampleSource.h"

#include <juce_core/juce_core.h>

namespace nolk::audio
{

// The outcome of one import. sampleSource and storedFile mean something only when
// succeeded is true.
struct AudioAssetImportResult
{
    bool succeeded { false };
    domain::AudioSampleSource sampleSource;
    juce::File storedFile;
    juce::String errorMessage;
};

} // namespace nolk::audio
