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
    // The store held these bytes already: the file is shared, and never deleted by a rollback.
    bool sharedExistingFile { false };
    juce::String errorMessage;
};

} // namespace nolk::audio
