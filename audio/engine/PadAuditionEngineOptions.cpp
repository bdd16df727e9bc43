/*
 * Settles the voice pool's size: a request beats the mode, so 600 gives 512 whatever the mode.
 */
#include "audio/engine/PadAuditionEngineOptions.h"

#include <algorithm>

namespace nolk::audio
{

std::size_t voicePoolSize(const PadAuditionEngineOptions& options) noexcept
{
    if (options.maxVoices != 0)
        return std::min(options.maxVoices, PadAuditionEngineOptions::largestVoicePool);
    return options.mode == PadAuditionEngineOptions::renderAheadMode ? 256 : 64;
}

} // namespace nolk::audio
