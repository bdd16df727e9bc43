/*
 * Makes random nonces, pairing codes, SHA-256 digests and their hex and base64 texts on top of
 * libsodium. The overloads without a source pass the system's source to those that take one, and
 * an unusable source gives an empty string, which callers have to check for. Digests of bytes,
 * texts and files end in the same hex form, while the check against a known digest decodes it and
 * compares raw bytes.
 */
#include "link/NolkTransferUtilities.h"

#include "link/NolkRandomSource.h"

#include <juce_core/juce_core.h>
#include <sodium.h>

#include <array>
#include <vector>

namespace nolk::link
{
namespace
{
constexpr int fileReadBlockBytes = 65'536;
constexpr std::uint32_t pairingCodeRange = 1'000'000;

// Finishing uses up the state; it has to be initialised again before it can hash anything else.
std::string digestHex(crypto_hash_sha256_state& state)
{
    std::array<std::uint8_t, crypto_hash_sha256_BYTES> digest {};
    crypto_hash_sha256_final(&state, digest.data());
    return hexFromBytes(digest.data(), digest.size());
}
} // namespace

std::string randomNonceBase64(std::size_t n)
{
    return randomNonceBase64(n, systemRandomSource());
}

std::string randomNonceBase64(std::size_t n, NolkRandomSource& source)
{
    if (! source.isUsable())
        return {};

    std::vector<std::uint8_t> bytes(n);
    source.fillBytes(bytes.data(), bytes.size());
    return base64FromBytes(bytes.data(), bytes.size());
}

std::string randomSixDigitCode()
{
    return randomSixDigitCode(systemRandomSource());
}

std::string randomSixDigitCode(NolkRandomSource& source)
{
    if (! source.isUsable())
        return {};

    // The remainder keeps the number at 999,999 or less whatever the source returns. That leaves
    // at most six digits, so the subtraction below cannot wrap around. 42 becomes "000042".
    const auto number = source.uniformBelow(pairingCodeRange) % pairingCodeRange;
    auto digits = std::to_string(number);
    return std::string(6 - digits.size(), '0') + digits;
}

std::string sha256Hex(const std::uint8_t* data, std::size_t size)
{
    // Hashing needs no randomness, but the library asks to be started before any use.
    startCryptographicLibrary();
    crypto_hash_sha256_state state;
    crypto_hash_sha256_init(&state);
    crypto_hash_sha256_update(&state, data, size);
    return digestHex(state);
}

std::string sha256Hex(std::string_view text)
{
    return sha256Hex(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

std::string sha256FileHex(const juce::File& file)
{
    startCryptographicLibrary();
    juce::FileInputStream stream(file);

    if (! stream.openedOk())
        return {};

    crypto_hash_sha256_state state;
    crypto_hash_sha256_init(&state);
    std::vector<std::uint8_t> block(static_cast<std::size_t>(fileReadBlockBytes));

    for (;;)
    {
        const auto got = stream.read(block.data(), fileReadBlockBytes);

        if (got <= 0)
            break;

        // Only the bytes just read are hashed, since the last block is usually short: 70,000 bytes
        // arrive as 65,536 and 4,464 when the reads fill the block.
        crypto_hash_sha256_update(&state, block.data(), static_cast<unsigned long long>(got));
    }

    // The stream reports a failed read as the end of the data and keeps the failure here.
    if (stream.getStatus().failed())
        return {};

    return digestHex(state);
}

bool sha256HexMatches(const std::string& digestHex, std::string_view text)
{
    startCryptographicLibrary();
    std::array<std::uint8_t, crypto_hash_sha256_BYTES> expected {};
    std::size_t decoded = 0;
    const char* end = nullptr;

    // The decoder stops at the first character that is not a hex digit, so the text length, the
    // decoded count and the end position must all agree. Upper-case digits are accepted too.
    if (digestHex.size() != 2 * expected.size()
        || sodium_hex2bin(expected.data(), expected.size(), digestHex.data(), digestHex.size(), nullptr, &decoded, &end) != 0
        || decoded != expected.size() || end != digestHex.data() + digestHex.size())
        return false;

    std::array<std::uint8_t, crypto_hash_sha256_BYTES> actual {};
    crypto_hash_sha256(actual.data(), reinterpret_cast<const unsigned char*>(text.data()), text.size());
    return sodium_memcmp(actual.data(), expected.data(), expected.size()) == 0;
}

std::string hexFromBytes(const std::uint8_t* bytes, std::size_t n)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string text(n * 2, '0');

    for (std::size_t i = 0; i < n; ++i)
    {
        text[2 * i] = digits[bytes[i] >> 4];
        text[2 * i + 1] = digits[bytes[i] & 0x0f];
    }

    return text;
}

std::string base64FromBytes(const std::uint8_t* bytes, std::size_t n)
{
    constexpr int variant = sodium_base64_VARIANT_ORIGINAL;
    // The encoded length includes the terminating zero: 32 bytes ask for 45 characters and keep 44
    // after the resize.
    std::string text(sodium_base64_ENCODED_LEN(n, variant), '\0');
    sodium_bin2base64(text.data(), text.size(), bytes, n, variant);
    text.resize(text.size() - 1); // the terminating zero
    return text;
}

bool bytesFromBase64Exactly(std::string_view text, std::uint8_t* destination, std::size_t n)
{
    // Longer text cannot be n bytes; refusing it first keeps the decoder's input small.
    if (text.size() != sodium_base64_ENCODED_LEN(n, sodium_base64_VARIANT_ORIGINAL) - 1)
        return false;

    std::size_t decoded = 0;
    const char* end = nullptr;
    const auto result = sodium_base642bin(destination, n, text.data(), text.size(), nullptr, &decoded, &end,
                                          sodium_base64_VARIANT_ORIGINAL);
    // The right length alone proves little: 44 characters ending in "==" can hold only 31 bytes,
    // so with n = 32 the decoded count refuses them.
    return result == 0 && decoded == n && end == text.data() + text.size();
}

} // namespace nolk::link
