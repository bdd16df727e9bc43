#pragma once

#include "audio/engine/AudioCommand.h"
#include "audio/engine/PadAuditionRequest.h"
#include "audio/engine/PreparedAudioCache.h"
#include "audio/engine/PreparedAudioCacheSettings.h"
#include "audio/engine/PreparedPadPlayback.h"

#include <optional>

namespace nolk::audio
{

// What a pad request becomes before any note of it reaches the audio thread: the playback of a
// hosted instrument, of a MIDI instrument or of a sample (decoded once into the cache), and the
// trigger of a pad played by hand.
//
// Threads: prepareUncached on any thread; the rest on the message thread. Nothing throws: a
// failure, an allocation's included, prepares nothing.
class PadPlaybackPreparation
{
public:
    explicit PadPlaybackPreparation(PreparedAudioCacheSettings decodeBounds) : cache(std::move(decodeBounds)) {}

    // The cached preparation; nothing when nothing playable results.
    std::optional<PreparedPadPlayback> prepare(const PadAuditionRequest& request);
    // A sample pad's preparation without the cache.
    std::optional<PreparedPadPlayback> prepareUncached(const PadAuditionRequest& request) const;
    // The cache lookup and fill for a sample pad.
    std::optional<PreparedAudioCacheEntry> prepareCachedAudio(const PadAuditionRequest& request);
    // The command that plays the prepared request by hand: its key from the request's offset to
    // the pad's pitch (key 60), its velocity from the request's gain.
    static AudioCommand manualTrigger(const PadAuditionRequest& request, PreparedPadPlayback playback);

    // Frees the sample buffers the cache dropped once nothing else holds them.
    void releaseRetiredBuffers() { cache.releaseRetiredBuffers(); }
    const PreparedAudioCache& audioCache() const noexcept { return cache; }

private:
    PreparedAudioCache cache;
};

} // namespace nolk::audio
