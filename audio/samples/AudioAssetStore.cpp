/*
 * Supplies the default for stores without content sharing: hash and move flag are ignored and
 * importAudioAsset does the work.
 */
#include "audio/samples/AudioAssetStore.h"

namespace nolk::audio
{

AudioAssetStore::~AudioAssetStore() = default;

StoredAudioAsset AudioAssetStore::storeAudioAssetByContent(const juce::File& file, const juce::String& extension,
                                                           const std::string&, bool) const
{
    return importAudioAsset(file, extension);
}

} // namespace nolk::audio
