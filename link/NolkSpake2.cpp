/*
 * Does the group arithmetic of a password-keyed key exchange: the code becomes a scalar w, each
 * side blinds its public share with w, and each removes the other's blinding to reach the same
 * element. Both sides must therefore use the same w and swap the two blinding points between
 * sending and receiving. The functions keep no state; the caller holds its secret scalar from one
 * step to the next.
 */
#include "link/NolkSpake2.h"

#include "link/NolkHkdfSha256.h"
#include "link/NolkSecretBytes.h"
#include "link/NolkSecureLabels.h"

#include <sodium.h>

namespace nolk::link
{

bool isSixDigitCode(std::string_view code) noexcept
{
    if (code.size() != 6)
        return false;

    for (const char c : code)
        if (c < '0' || c > '9')
            return false;

    return true;
}

bool spake2PasswordScalar(std::string_view code, std::uint8_t* w)
{
    // On this return w is left unwritten.
    if (! isSixDigitCode(code))
        return false;

    NolkSecretBytes<crypto_hash_sha512_BYTES> digest;
    crypto_hash_sha512_state state;
    crypto_hash_sha512_init(&state);
    // The label goes in ahead of the code, so the same digits hashed elsewhere without it give
    // another value.
    crypto_hash_sha512_update(&state, bytesOf(secureLabels::passwordLabel).data(), secureLabels::passwordLabel.size());
    crypto_hash_sha512_update(&state, bytesOf(code).data(), code.size());
    crypto_hash_sha512_final(&state, digest.data());
    wipeSecret(&state, sizeof(state));
    // Reducing 64 hash bytes, not 32, modulo the group order keeps the scalar's bias negligible.
    crypto_core_ristretto255_scalar_reduce(w, digest.data());
    return true;
}

bool spake2PublicShare(const std::uint8_t* scalar, const std::uint8_t* w, const std::uint8_t* blinding, std::uint8_t* share)
{
    NolkSecretBytes<spake2ElementBytes> base;
    NolkSecretBytes<spake2ElementBytes> blind;

    if (crypto_scalarmult_ristretto255_base(base.data(), scalar) != 0)
        return false;

    if (crypto_scalarmult_ristretto255(blind.data(), w, blinding) != 0)
        return false;

    return crypto_core_ristretto255_add(share, base.data(), blind.data()) == 0;
}

// With matching codes, T - w*M leaves x*G, and the desktop's y turns it into y*x*G, the same
// element the phone gets from S. With different codes a multiple of M remains and the results
// differ, yet this still returns true: success does not prove that the codes match.
bool spake2SharedElement(const std::uint8_t* scalar, const std::uint8_t* w, const std::uint8_t* peerBlinding,
                         const std::uint8_t* peerShare, std::uint8_t* sharedElement)
{
    // The identity (encoded as 32 zero bytes) is a valid point, but no share: x*G + w*M never
    // is, and one that is would leave K to the blinding alone.
    if (crypto_core_ristretto255_is_valid_point(peerShare) != 1 || sodium_is_zero(peerShare, spake2ElementBytes) == 1)
        return false;

    NolkSecretBytes<spake2ElementBytes> blind;
    NolkSecretBytes<spake2ElementBytes> unblinded;

    if (crypto_scalarmult_ristretto255(blind.data(), w, peerBlinding) != 0)
        return false;

    if (crypto_core_ristretto255_sub(unblinded.data(), peerShare, blind.data()) != 0)
        return false;

    // The multiplication refuses an identity result, which a share of exactly w*blinding gives.
    return crypto_scalarmult_ristretto255(sharedElement, scalar, unblinded.data()) == 0;
}

} // namespace nolk::link
