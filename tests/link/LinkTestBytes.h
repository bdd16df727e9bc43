/*
 * Small helpers that turn hex or plain text into byte vectors for the link tests.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace nolk::link::test
{

inline constexpr std::uint64_t mebibyte = 1'048'576;

// Takes two digits per byte and drops an odd last one: "0aff0" gives 10 and 255.
inline std::vector<std::uint8_t> bytesFromHex(const std::string& hex)
{
    std::vector<std::uint8_t> bytes;

    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));

    return bytes;
}

inline std::vector<std::uint8_t> bytesOfText(const std::string& text)
{
    return { text.begin(), text.end() };
}

} // namespace nolk::link::test
