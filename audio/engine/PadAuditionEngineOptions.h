#pragma once

#include "audio/engine/AudioClock.h"
#include "audio/engine/PreparedAudioCacheSettings.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace nolk::audio
{

// How an engine is built. Passed by value.
struct PadAuditionEngineOptions
{
    static constexpr std::int32_t renderAheadMode = 1;
    static constexpr std::size_t largestVoicePool = 512;

    // 1: blocks may be rendered ahead by a worker; any other value (callers use 0): every
    // block is rendered directly in the callback.
    std::int32_t mode { 0 };
    // Requested voices, at most 512; 0 chooses by mode (256 in mode 1, 64 otherwise).
    std::size_t maxVoices { 0 };
    PreparedAudioCacheSettings preparedAudio;
    // Times callbacks and stamps playheads; null: the system's high-resolution clock.
    std::shared_ptr<const AudioClock> clock;
    // The output safety stage keeps a device from full scale. An engine whose output goes into
    // a file (an offline render) turns it off and prints the mix as it is.
    bool protectDeviceOutput { true };
    // Mode 1: false starts no render-ahead worker thread; the engine's owner then runs the
    // worker one step at a time, so that tests do not depend on how threads are scheduled.
    bool renderAheadWorkerThread { true };
};

// The fixed size of the engine's voice pool for these options.
std::size_t voicePoolSize(const PadAuditionEngineOptions& options) noexcept;

} // namespace nolk::audio
