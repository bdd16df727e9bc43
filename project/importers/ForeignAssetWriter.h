#pragma once

#include "domain/AudioAssetReference.h"
#include "domain/AudioSampleMetadata.h"

#include <juce_core/juce_core.h>

#include <string>

namespace nolk::project
{

struct ForeignImportContext;

// A sample file an import wrote, and what its header says of the audio.
struct ForeignImportedAsset
{
    domain::AudioAssetReference asset;
    domain::AudioSampleMetadata metadata;
};

// The sample files one import writes into its staging package's "assets" folder, each the
// source's bytes unchanged, named after the source's name for the sample.
class ForeignAssetWriter
{
public:
    // `writeFailure` is the sentence thrown when a file cannot be written.
    ForeignAssetWriter(const ForeignImportContext& context, std::string writeFailure);

    // The name a sample's file is called after: `sourceName` cleaned as package names are,
    // or `fallbackStem` when that leaves nothing. Runs of dots become one and trailing dots
    // go, since a path holding ".." is no asset path of a package.
    static juce::String baseStem(const juce::String& sourceName, const juce::String& fallbackStem);

    // Writes "assets/<stem>.wav" with the first free stem of `stem`, `stem`-2, `stem`-3, ...
    // and returns its reference: id the final stem, the package path, extension "wav", no
    // display name or hash. Throws std::runtime_error with the write-failure sentence.
    domain::AudioAssetReference write(const juce::String& stem, const std::string& bytes) const;

private:
    const ForeignImportContext& import;
    std::string writeFailureMessage;
};

} // namespace nolk::project
