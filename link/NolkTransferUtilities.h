#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace juce
{
class File;
}

namespace nolk::link
{

class NolkRandomSource;

// n random bytes as base64 (standard alphabet, "=" padding); 32 bytes give 44 characters.
// Empty when the random source is unusable.
std::string randomNonceBase64(std::size_t n);
std::string randomNonceBase64(std::size_t n, NolkRandomSource& source);

// A number drawn uniformly from 0 to 999,999, left-padded with zeros to six digits. Empty
// when the random source is unusable.
std::string randomSixDigitCode();
std::string randomSixDigitCode(NolkRandomSource& source);

// SHA-256 as 64 lowercase hexadecimal digits; of a text, over its UTF-8 bytes.
std::string sha256Hex(const std::uint8_t* data, std::size_t size);
std::string sha256Hex(std::string_view text);
// Of a file's bytes, read in blocks of 64 KiB; empty when the file cannot be read.
std::string sha256FileHex(const juce::File& file);

// Whether `text` hashes to the digest written as 64 hexadecimal digits, compared as raw
// digests in constant time; false for a digest text of any other form.
bool sha256HexMatches(const std::string& digestHex, std::string_view text);

// Two lowercase hexadecimal digits per byte, high nibble first.
std::string hexFromBytes(const std::uint8_t* bytes, std::size_t n);

// Base64 (standard alphabet, "=" padding) of bytes, and back: true only when the text is
// well-formed base64 of exactly n bytes.
std::string base64FromBytes(const std::uint8_t* bytes, std::size_t n);
bool bytesFromBase64Exactly(std::string_view text, std::uint8_t* destination, std::size_t n);

} // namespace nolk::link
