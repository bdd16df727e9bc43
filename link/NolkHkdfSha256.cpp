/*
 * Computes SHA-256, HMAC-SHA-256 and the two HKDF steps with libsodium's streaming calls. Extract
 * and expand both use the one HMAC function, which takes its message in parts, so nothing has to
 * be joined in a buffer first.
 */
#include "link/NolkHkdfSha256.h"

#include "link/NolkSecretBytes.h"

#include <sodium.h>

#include <algorithm>

namespace nolk::link
{

void sha256Of(std::initializer_list<NolkByteView> parts, std::uint8_t* digest)
{
    crypto_hash_sha256_state state;
    crypto_hash_sha256_init(&state);

    for (const auto part : parts)
        crypto_hash_sha256_update(&state, part.data(), part.size());

    crypto_hash_sha256_final(&state, digest);
}

void hmacSha256Of(NolkByteView key, std::initializer_list<NolkByteView> parts, std::uint8_t* mac)
{
    crypto_auth_hmacsha256_state state;
    crypto_auth_hmacsha256_init(&state, key.data(), key.size());

    for (const auto part : parts)
        crypto_auth_hmacsha256_update(&state, part.data(), part.size());

    crypto_auth_hmacsha256_final(&state, mac);
    // The state is derived from the key, so it must not stay behind on the stack.
    wipeSecret(&state, sizeof(state));
}

void hkdfSha256Extract(NolkByteView salt, NolkByteView inputKeyMaterial, std::uint8_t* pseudoRandomKey)
{
    hmacSha256Of(salt, { inputKeyMaterial }, pseudoRandomKey);
}

bool hkdfSha256Expand(const std::uint8_t* pseudoRandomKey, NolkByteView info, std::uint8_t* output, std::size_t length)
{
    if (length > hkdfSha256MaximumOutputBytes)
        return false;

    NolkSecretBytes<sha256Bytes> block;
    std::size_t produced = 0;

    // A length of 80 takes three rounds of 32, 32 and 16 bytes. The length limit ensures that the
    // one-byte counter does not wrap while output is still due.
    for (std::uint8_t counter = 1; produced < length; ++counter)
    {
        const NolkByteView previous(block.data(), counter == 1 ? 0 : block.size());
        // The block is both input and output; this works because the MAC is written only after
        // every part has been absorbed.
        hmacSha256Of({ pseudoRandomKey, sha256Bytes }, { previous, info, { &counter, 1 } }, block.data());

        const auto take = std::min(length - produced, block.size());
        std::copy_n(block.data(), take, output + produced);
        produced += take;
    }

    return true;
}

} // namespace nolk::link
