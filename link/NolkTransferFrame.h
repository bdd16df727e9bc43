#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace nolk::link
{

// Wire numbers of the frames on the phone link. Numbers without an enumerator (1 to 4, 17,
// 19) pass the header check but carry no message.
enum class NolkTransferFrameType : std::uint32_t
{
    manifest = 5,
    decision = 6,
    chunk = 7,
    commit = 8,
    commitResult = 9,
    error = 10,
    cancel = 11,
    transferPrepare = 12,
    transferPrepareResult = 13,
    chunkAck = 14,
    resumeRequest = 15,
    resumeResult = 16,
    cancelTransfer = 18,
    clientHello = 20,
    serverHello = 21,
    clientAuth = 22,
    serverAuth = 23,
    secureError = 24,
    encrypted = 100
};

struct NolkTransferFrame
{
    NolkTransferFrameType type {};
    std::vector<std::uint8_t> payload;
};

inline constexpr std::size_t frameHeaderBytes = 12;
inline constexpr std::uint64_t maximumEncryptedPayloadBytes = 2'097'280; // 2 MiB + 128
inline constexpr std::uint64_t maximumChunkPayloadBytes = 2'097'152;     // 2 MiB
inline constexpr std::uint64_t maximumMessagePayloadBytes = 1'048'576;   // 1 MiB

// The type and length, big-endian: 4 bytes of type, 8 of length.
std::array<std::uint8_t, frameHeaderBytes> encodeFrameHeader(std::uint32_t type, std::uint64_t length);

// Reads a 12-byte header. True when the type is 1 to 24 or 100 and the length is within
// that type's limit; the type and length are stored either way.
bool decodeFrameHeader(std::span<const std::uint8_t, frameHeaderBytes> bytes, std::uint32_t& type, std::uint64_t& length);

bool isFramePayloadSizeAllowed(std::uint32_t type, std::uint64_t length) noexcept;

// Chunk data headed by its package offset and chunk index (8 + 4 bytes, big-endian).
inline constexpr std::size_t chunkIndexedHeadBytes = 12;
std::vector<std::uint8_t> makeChunkPayload(std::uint64_t offset, std::uint32_t chunkIndex, const std::uint8_t* data, std::size_t size);

// The head alone, into the first chunkIndexedHeadBytes of `destination`: a sender that
// reads the data in place behind it.
void writeChunkHead(std::uint64_t offset, std::uint32_t chunkIndex, std::uint8_t* destination) noexcept;

// The chunk layouts: with index (12-byte head) and without (8-byte head). `data` points into
// `payload` and stays valid as long as it does; false when the payload is no longer than
// the head minus one byte.
bool parseChunkPayload(const std::vector<std::uint8_t>& payload, std::uint64_t& offset, std::uint32_t& chunkIndex,
                       const std::uint8_t*& data, std::size_t& size);
bool parseChunkPayload(const std::vector<std::uint8_t>& payload, std::uint64_t& offset, const std::uint8_t*& data,
                       std::size_t& size);

} // namespace nolk::link
