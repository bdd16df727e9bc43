#pragma once

#include <juce_core/juce_core.h>

#include <cstdio>
#include <optional>

namespace nolk::audio
{

// Where a decoding library's seek request (an offset from the start, the current position or the
// end, as lseek and fseek take it) lands in the stream; nothing when it lands outside.
inline std::optional<juce::int64> streamSeekTarget(juce::InputStream& stream, juce::int64 offset, int whence)
{
    const auto total = stream.getTotalLength();
    juce::int64 base = -1;
    if (whence == SEEK_SET)
        base = 0;
    else if (whence == SEEK_CUR)
        base = stream.getPosition();
    else if (whence == SEEK_END)
        base = total;
    if (base < 0 || offset > total || offset < -total)
        return std::nullopt;
    const auto target = base + offset;
    if (target < 0 || target > total)
        return std::nullopt;
    return target;
}

} // namespace nolk::audio
