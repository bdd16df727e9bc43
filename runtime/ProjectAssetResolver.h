#pragma once

#include "domain/AudioAssetReference.h"

#include <juce_core/juce_core.h>

#include <cstdint>

namespace nolk::runtime
{

// An asset reference turned into a file under one root, with how far that got.
struct ResolvedAudioAsset
{
    static constexpr std::int32_t resolved = 0;
    static constexpr std::int32_t missing = 1;
    static constexpr std::int32_t invalid = 2;

    std::int32_t status { invalid };
    domain::AudioAssetReference reference;
    juce::File file; // empty when invalid
};

// Turns a package-relative "assets/..." reference into a file under the project's package
// folder (or the session's staging root before the first save). Only paths that stay below
// "assets/" are ever named, so a reference read from a file can never point elsewhere.
class ProjectAssetResolver
{
public:
    explicit ProjectAssetResolver(juce::File root);

    const juce::File& root() const noexcept { return rootFolder; }

    ResolvedAudioAsset resolve(const domain::AudioAssetReference& reference) const;

private:
    juce::File rootFolder;
};

} // namespace nolk::runtime
