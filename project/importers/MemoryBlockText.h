#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace nolk::project
{

// The framework's text form of a block of bytes (its MemoryBlock::toBase64Encoding): the
// byte count in decimal, ".", then six bits per character from its own alphabet
// ".A-Za-z0-9+", least significant bits first. Not RFC 4648 base64.
//
// The bytes of such a text, or nothing when the count is not plain decimal digits, exceeds
// `maximumBytes`, or is not followed by exactly (count x 8 + 5) / 6 characters of the
// alphabet. The framework's own decoder trusts the count, so a short text decodes to zeros
// and a large count asks for any amount of memory; this one allocates only what the text
// itself proves.
std::optional<std::string> decodeMemoryBlockText(std::string_view text, std::int64_t maximumBytes);

} // namespace nolk::project
