#include "audio/samples/AudioAssetStore.h"

namespace nolk::audio
{

AudioAssetStore::~AudioAssetStore() = default;

} // namespace nolk::audio
