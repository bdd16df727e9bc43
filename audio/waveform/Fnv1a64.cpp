/*
 * Folds bytes one at a time into a running 64-bit state, so several add calls give the same hash
 * as one over the joined bytes.
 */
#include "audio/waveform/Fnv1a64.h"

namespace nolk::audio
{

void Fnv1a64::add(const void* data, std::size_t numBytes) noexcept
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < numBytes; ++i)
    {
        hash ^= bytes[i];
        hash *= prime;
    }
}

std::uint64_t Fnv1a64::of(const void* data, std::size_t numBytes) noexcept
{
    Fnv1a64 fnv;
    fnv.add(data, numBytes);
    return fnv.value();
}

} // namespace nolk::audio
