/*
 * Hashes a file block by block with libsodium's SHA-256, so memory use does not grow with the
 * file, and checks whether a text has the form of such a hash.
 */
#include "audio/samples/ContentHash.h"

#include <sodium.h>

#include <vector>

namespace nolk::audio
{
namespace
{
constexpr int readBlockBytes = 1 << 20;
} // namespace

std::optional<std::string> ContentHash::ofFile(const juce::File& file, const std::function<bool(double)>& keepGoing)
{
    // A repeated call returns 1, so only a negative value is a failure.
    if (sodium_init() < 0)
        return std::nullopt;

    juce::FileInputStream input(file);
    if (! input.openedOk())
        return std::nullopt;

    crypto_hash_sha256_state state;
    crypto_hash_sha256_init(&state);
    const auto total = input.getTotalLength();
    std::vector<unsigned char> block(static_cast<std::size_t>(readBlockBytes));
    std::int64_t read = 0;

    for (;;)
    {
        const int got = input.read(block.data(), readBlockBytes);
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        crypto_hash_sha256_update(&state, block.data(), static_cast<unsigned long long>(got));
        read += got;
        // A total of 0 would divide by zero, so the fraction is then given as 1.
        if (keepGoing && ! keepGoing(total > 0 ? static_cast<double>(read) / static_cast<double>(total) : 1.0))
            return std::nullopt;
    }
    // A file that shrank or grew while being read gives no hash. An empty file passes with 0 on
    // both sides.
    if (read != total)
        return std::nullopt;

    std::array<unsigned char, crypto_hash_sha256_BYTES> digest {};
    crypto_hash_sha256_final(&state, digest.data());
    // Two digits for each of the 32 bytes and the terminating null make 65 characters.
    std::array<char, crypto_hash_sha256_BYTES * 2 + 1> hex {};
    sodium_bin2hex(hex.data(), hex.size(), digest.data(), digest.size());
    return std::string(hex.data());
}

bool ContentHash::isWellFormed(const std::string& text) noexcept
{
    if (text.size() != crypto_hash_sha256_BYTES * 2)
        return false;
    for (const char c : text)
        if (! ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

} // namespace nolk::audio
