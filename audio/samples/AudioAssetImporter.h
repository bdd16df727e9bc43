#pragma once

#include "audio/samples/AudioAssetImportOptions.h"
#include "audio/samples/AudioAssetImportResult.h"
#include "audio/samples/AudioFileProbe.h"

#include <juce_core/juce_core.h>

namespace nolk::audio
{

class AudioAssetStore;

// Turns a chosen, dropped or rendered audio file into a managed copy in the project's
// assets, either unchanged or converted to WAV at the options' rate and depth. The file is
// checked for decodability before and after it is stored. Stateless; runs on the caller's
// thread.
class AudioAssetImporter
{
public:
    const AudioFileProbe& probe() const noexcept { return fileProbe; }

    // Never throws for the failures it knows; they come back in the result. After a failure
    // neither a converted temporary file nor a new asset file is left behind.
    AudioAssetImportResult import(const juce::File& source, const AudioAssetStore& store,
                                  AudioAssetImportOptions options) const;

private:
    AudioFileProbe fileProbe;
};

} // namespace nolk::audio
