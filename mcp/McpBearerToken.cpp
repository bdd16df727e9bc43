/*
 * Draws random bytes with libsodium, writes them as hexadecimal text and wipes both working
 * buffers before returning.
 */
#include "mcp/McpBearerToken.h"

#include <sodium.h>

#include <array>

namespace nolk::mcp
{

juce::String makeBearerToken()
{
    // A repeated call returns 1, so only a negative result is a failure.
    if (::sodium_init() < 0)
        return {};

    std::array<unsigned char, 32> bytes {};
    ::randombytes_buf(bytes.data(), bytes.size());

    // Two digits a byte and the closing zero: 65 characters.
    std::array<char, bytes.size() * 2 + 1> hex {};
    ::sodium_bin2hex(hex.data(), hex.size(), bytes.data(), bytes.size());
    ::sodium_memzero(bytes.data(), bytes.size());

    juce::String token(hex.data());
    ::sodium_memzero(hex.data(), hex.size());
    return token;
}

} // namespace nolk::mcp
