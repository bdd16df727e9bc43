/*
 * Decodes the framework's text form of a byte block without relying on its stated size. The count
 * before the first dot is parsed under a limit and checked against the number of characters after
 * it; only then is the buffer allocated and filled through a lookup table built at compile time.
 */
#include "project/importers/MemoryBlockText.h"

#include <array>

namespace nolk::project
{
namespace
{
constexpr std::string_view alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
constexpr int notInAlphabet = -1;

constexpr std::array<int, 256> makeDecodingTable()
{
    std::array<int, 256> table {};

    // 0 is the value of the dot, so unlisted characters need a marker of their own.
    for (auto& entry : table)
        entry = notInAlphabet;

    for (std::size_t i = 0; i < alphabet.size(); ++i)
        table[static_cast<unsigned char>(alphabet[i])] = static_cast<int>(i);

    return table;
}

constexpr auto decodingTable = makeDecodingTable();

// Plain decimal digits, no sign or blank, within the limit.
std::optional<std::int64_t> byteCount(std::string_view digits, std::int64_t maximumBytes)
{
    if (digits.empty() || maximumBytes < 0)
        return std::nullopt;

    std::int64_t count = 0;

    for (const char digit : digits)
    {
        if (digit < '0' || digit > '9')
            return std::nullopt;

        const int value = digit - '0';

        // Tested before multiplying, so the count cannot overflow: with a limit of 255, 25
        // followed by 6 fails because 250 is above 249.
        if (count > maximumBytes / 10 || count * 10 > maximumBytes - value)
            return std::nullopt;

        count = count * 10 + value;
    }

    return count;
}
} // namespace

std::optional<std::string> decodeMemoryBlockText(std::string_view text, std::int64_t maximumBytes)
{
    const auto dot = text.find('.');

    if (dot == std::string_view::npos)
        return std::nullopt;

    const auto count = byteCount(text.substr(0, dot), maximumBytes);
    const auto characters = text.substr(dot + 1);

    // Four bytes need (32 + 5) / 6 = 6 characters; those carry 36 bits, and the last 4 are
    // dropped.
    if (! count || static_cast<std::uint64_t>(characters.size()) != (static_cast<std::uint64_t>(*count) * 8 + 5) / 6)
        return std::nullopt;

    std::string bytes(static_cast<std::size_t>(*count), '\0');
    std::size_t written = 0;

    std::uint32_t bits = 0;
    int bitCount = 0;

    for (const char character : characters)
    {
        const int value = decodingTable[static_cast<unsigned char>(character)];

        if (value == notInAlphabet)
            return std::nullopt;

        bits |= static_cast<std::uint32_t>(value) << bitCount;
        bitCount += 6;

        if (bitCount >= 8)
        {
            if (written < bytes.size())
                bytes[written++] = static_cast<char>(bits & 0xffu);

            bits >>= 8;
            bitCount -= 8;
        }
    }

    return bytes;
}

} // namespace nolk::project
