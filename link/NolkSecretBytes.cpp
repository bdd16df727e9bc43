/*
 * Leaves the wipe to libsodium, since a plain memset before release may be optimised away.
 */
#include "link/NolkSecretBytes.h"

#include <sodium.h>

namespace nolk::link
{

void wipeSecret(void* bytes, std::size_t count) noexcept
{
    sodium_memzero(bytes, count);
}

} // namespace nolk::link
