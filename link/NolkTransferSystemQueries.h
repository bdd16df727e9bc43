#pragma once

#include <cstdint>
#include <functional>

namespace juce
{
class File;
}

namespace nolk::link
{

// The current time in milliseconds since 1970. Transfers expire and are purged by it.
using NolkTransferClock = std::function<std::int64_t()>;

// The free bytes of the volume holding a folder; 0 or less when the volume reports no figure.
using NolkFreeSpaceQuery = std::function<std::int64_t(const juce::File&)>;

// The system's own.
NolkTransferClock systemTransferClock();
NolkFreeSpaceQuery systemFreeSpaceQuery();

} // namespace nolk::link
