/*
 * Turns the outcome of a SPAKE2 exchange into session keys, and makes and checks the proofs that
 * an end holds them. deriveSecureKeys hashes the public values into salt and info, runs the
 * transcript through HKDF and cuts the output into the fields of NolkSecureKeys. The proof
 * functions work from two of those results, a proof key and the transcript hash, so they belong
 * after derivation and before the wipe. Both peers must feed the same values in the same order, or
 * their keys differ.
 */
#include "link/NolkSecureKeySchedule.h"

#include "link/NolkByteOrder.h"
#include "link/NolkSecureLabels.h"
#include "link/NolkTransferUtilities.h"

#include <sodium.h>

#include <algorithm>

namespace nolk::link
{
namespace
{
constexpr std::size_t valueBytes = 32;

// Writes the length, then the bytes, and returns the space used so that the caller can advance.
// The prefix keeps the borders between values unambiguous. The destination must have room for 8
// bytes more than the value.
std::size_t appendWithLength(std::uint8_t* destination, NolkByteView value)
{
    writeLittleEndian64(value.size(), destination);
    std::copy(value.begin(), value.end(), destination + 8);
    return 8 + value.size();
}

// Gives 0 to 15, or -1 for any other character, so callers must test the sign before shifting.
int hexDigitValue(char c) noexcept
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
} // namespace

void NolkSecureKeys::wipe() noexcept
{
    clientToServerKey.wipe();
    serverToClientKey.wipe();
    clientNoncePrefix.wipe();
    serverNoncePrefix.wipe();
    clientProofKey.wipe();
    serverProofKey.wipe();
    transcriptHash.wipe();
}

// Fills exactly spake2TranscriptBytes, 188 in all: "phone" starts at 0, "desktop" at 13, and the
// four 32-byte values at 28, 68, 108 and 148.
void spake2Transcript(const NolkSecureKeyInputs& inputs, std::uint8_t* transcript)
{
    std::size_t at = 0;
    at += appendWithLength(transcript + at, bytesOf(secureLabels::phoneIdentity));
    at += appendWithLength(transcript + at, bytesOf(secureLabels::desktopIdentity));
    at += appendWithLength(transcript + at, { inputs.clientShare, valueBytes });
    at += appendWithLength(transcript + at, { inputs.serverShare, valueBytes });
    at += appendWithLength(transcript + at, { inputs.sharedElement, valueBytes });
    appendWithLength(transcript + at, { inputs.passwordScalar, valueBytes });
}

void deriveSecureKeys(const NolkSecureKeyInputs& inputs, NolkSecureKeys& keys)
{
    const NolkByteView clientShare(inputs.clientShare, valueBytes);
    const NolkByteView serverShare(inputs.serverShare, valueBytes);
    const NolkByteView clientNonce(inputs.clientNonce, secureHandshakeNonceBytes);
    const NolkByteView serverNonce(inputs.serverNonce, secureHandshakeNonceBytes);
    const auto sessionId = bytesOf(inputs.sessionId);
    const auto suite = bytesOf(secureLabels::cryptoSuite);

    // The nonces enter the salt, so a new handshake gets new keys even where the other inputs
    // repeat.
    NolkSecretBytes<sha256Bytes> salt;
    sha256Of({ bytesOf(secureLabels::saltLabel), sessionId, clientNonce, serverNonce }, salt.data());

    std::array<std::uint8_t, sha256Bytes> info {};
    sha256Of({ bytesOf(secureLabels::infoLabel), clientShare, serverShare, clientNonce, serverNonce, sessionId, suite }, info.data());

    NolkSecretBytes<spake2TranscriptBytes> transcript;
    spake2Transcript(inputs, transcript.data());

    NolkSecretBytes<sha256Bytes> pseudoRandomKey;
    hkdfSha256Extract({ salt.data(), salt.size() }, { transcript.data(), transcript.size() }, pseudoRandomKey.data());

    NolkSecretBytes<secureKeyMaterialBytes> material;
    hkdfSha256Expand(pseudoRandomKey.data(), info, material.data(), material.size());

    const auto* at = material.data();
    // Copies the next piece and moves on by the size of its destination, so the order of the calls
    // is part of the protocol. The keys start at 0 and 32, the nonce prefixes at 64 and 68, the
    // proof keys at 72 and 104, ending at 136.
    const auto take = [&at](auto& destination) {
        std::copy_n(at, destination.size(), destination.data());
        at += destination.size();
    };
    take(keys.clientToServerKey);
    take(keys.serverToClientKey);
    take(keys.clientNoncePrefix);
    take(keys.serverNoncePrefix);
    take(keys.clientProofKey);
    take(keys.serverProofKey);

    // Takes the same values as info; only the label sets the two hashes apart.
    sha256Of({ bytesOf(secureLabels::transcriptLabel), clientShare, serverShare, clientNonce, serverNonce, sessionId, suite },
             keys.transcriptHash.data());
}

void secureProof(std::string_view label, const NolkSecretBytes<secureKeyBytes>& key, const NolkSecretBytes<sha256Bytes>& transcriptHash,
                 std::uint8_t* proof)
{
    hmacSha256Of({ key.data(), key.size() }, { bytesOf(label), { transcriptHash.data(), transcriptHash.size() } }, proof);
}

std::string secureProofHex(std::string_view label, const NolkSecretBytes<secureKeyBytes>& key,
                           const NolkSecretBytes<sha256Bytes>& transcriptHash)
{
    std::array<std::uint8_t, sha256Bytes> proof {};
    secureProof(label, key, transcriptHash, proof.data());
    return hexFromBytes(proof.data(), proof.size());
}

bool secureProofMatches(std::string_view hexText, std::string_view label, const NolkSecretBytes<secureKeyBytes>& key,
                        const NolkSecretBytes<sha256Bytes>& transcriptHash)
{
    // The exact length keeps the index 2 * i + 1 within the text, at most 63.
    if (hexText.size() != 2 * sha256Bytes)
        return false;

    std::array<std::uint8_t, sha256Bytes> received {};

    for (std::size_t i = 0; i < received.size(); ++i)
    {
        const auto high = hexDigitValue(hexText[2 * i]);
        const auto low = hexDigitValue(hexText[2 * i + 1]);

        if (high < 0 || low < 0)
            return false;

        // The digits "4f" give 4 and 15, which join to 79.
        received[i] = static_cast<std::uint8_t>((high << 4) | low);
    }

    std::array<std::uint8_t, sha256Bytes> expected {};
    secureProof(label, key, transcriptHash, expected.data());
    // An ordinary comparison could stop at the first difference and show by its timing how many
    // leading bytes were right.
    return sodium_memcmp(received.data(), expected.data(), expected.size()) == 0;
}

} // namespace nolk::link
