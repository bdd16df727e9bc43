#pragma once

#include <cstddef>
#include <cstdint>

namespace nolk::link
{

// Where the link's secrets come from: nonces, pairing codes and ephemeral scalars. The
// system source is the cryptographic library's generator; a test puts fixed values here.
// Callers ask isUsable() first and make nothing when it is false: there is no fallback.
class NolkRandomSource
{
public:
    virtual ~NolkRandomSource() = default;

    virtual bool isUsable() = 0;
    virtual void fillBytes(std::uint8_t* destination, std::size_t count) = 0;
    // Uniform in 0 .. upperBound - 1.
    virtual std::uint32_t uniformBelow(std::uint32_t upperBound) = 0;
    // A uniformly drawn non-zero scalar of the ristretto255 group, 32 bytes little-endian.
    virtual void randomScalar(std::uint8_t* destination) = 0;
};

// Starts the cryptographic library once per process; true when it is usable.
bool startCryptographicLibrary();

// The process's generator, backed by the cryptographic library; unusable when the library
// could not start.
NolkRandomSource& systemRandomSource();

} // namespace nolk::link
