/*
 * Draws the link's random bytes, bounded numbers and group scalars from libsodium through one
 * process-wide source. The drawing methods do not check that the library has started; isUsable()
 * does that.
 */
#include "link/NolkRandomSource.h"

#include <sodium.h>

namespace nolk::link
{
namespace
{
class SodiumRandomSource final : public NolkRandomSource
{
public:
    bool isUsable() override { return startCryptographicLibrary(); }

    void fillBytes(std::uint8_t* destination, std::size_t count) override { randombytes_buf(destination, count); }

    std::uint32_t uniformBelow(std::uint32_t upperBound) override { return randombytes_uniform(upperBound); }

    void randomScalar(std::uint8_t* destination) override { crypto_core_ristretto255_scalar_random(destination); }
};
} // namespace

// sodium_init() gives 0 on a first start, 1 when already started and -1 on failure; a failure is
// remembered, not retried.
bool startCryptographicLibrary()
{
    // A function-local static starts exactly once, also when threads race to it.
    static const bool usable = sodium_init() >= 0;
    return usable;
}

NolkRandomSource& systemRandomSource()
{
    static SodiumRandomSource source;
    return source;
}

} // namespace nolk::link
