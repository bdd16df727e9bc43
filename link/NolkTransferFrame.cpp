/*
 * Converts frame headers and chunk heads between numbers and their big-endian wire form, and
 * checks them on the way in. A header is decoded first and its length held against the limit for
 * its type, so a reader can refuse a frame before making room for the payload. Chunk payloads then
 * carry a second, smaller head of their own. Everything here works on the caller's buffers and
 * keeps no state.
 */
#include "link/NolkTransferFrame.h"

#include "link/NolkByteOrder.h"

namespace nolk::link
{
namespace
{
constexpr std::size_t chunkOffsetBytes = 8;

bool isKnownFrameType(std::uint32_t type) noexcept
{
    return (type >= 1 && type <= 24) || type == static_cast<std::uint32_t>(NolkTransferFrameType::encrypted);
}
} // namespace

std::array<std::uint8_t, frameHeaderBytes> encodeFrameHeader(std::uint32_t type, std::uint64_t length)
{
    std::array<std::uint8_t, frameHeaderBytes> header {};
    // Type 7 with length 300 becomes 00 00 00 07, then 00 00 00 00 00 00 01 2C.
    writeBigEndian(type, header.data(), 4);
    writeBigEndian(length, header.data() + 4, 8);
    return header;
}

bool decodeFrameHeader(std::span<const std::uint8_t, frameHeaderBytes> bytes, std::uint32_t& type, std::uint64_t& length)
{
    type = static_cast<std::uint32_t>(readBigEndian(bytes.data(), 4));
    length = readBigEndian(bytes.data() + 4, 8);
    // The type check is needed as well, because the size check gives an unknown type the general
    // message limit.
    return isKnownFrameType(type) && isFramePayloadSizeAllowed(type, length);
}

bool isFramePayloadSizeAllowed(std::uint32_t type, std::uint64_t length) noexcept
{
    switch (type)
    {
        case static_cast<std::uint32_t>(NolkTransferFrameType::encrypted):
            return length <= maximumEncryptedPayloadBytes;
        case static_cast<std::uint32_t>(NolkTransferFrameType::chunk):
            // This limit includes the chunk head, so an indexed chunk holds at most 2,097,140
            // bytes of data.
            return length <= maximumChunkPayloadBytes;
        default:
            return length <= maximumMessagePayloadBytes;
    }
}

std::vector<std::uint8_t> makeChunkPayload(std::uint64_t offset, std::uint32_t chunkIndex, const std::uint8_t* data, std::size_t size)
{
    std::vector<std::uint8_t> payload(chunkIndexedHeadBytes + size);
    writeChunkHead(offset, chunkIndex, payload.data());

    // With size 0 the data pointer is not touched, and the payload is the head alone.
    if (size > 0)
        std::copy(data, data + size, payload.begin() + chunkIndexedHeadBytes);

    return payload;
}

void writeChunkHead(std::uint64_t offset, std::uint32_t chunkIndex, std::uint8_t* destination) noexcept
{
    writeBigEndian(offset, destination, chunkOffsetBytes);
    writeBigEndian(chunkIndex, destination + chunkOffsetBytes, 4);
}

bool parseChunkPayload(const std::vector<std::uint8_t>& payload, std::uint64_t& offset, std::uint32_t& chunkIndex,
                       const std::uint8_t*& data, std::size_t& size)
{
    // Exactly 12 bytes is valid and gives size 0. Anything shorter would make the subtraction
    // below wrap round to a huge size.
    if (payload.size() < chunkIndexedHeadBytes)
        return false;

    offset = readBigEndian(payload.data(), chunkOffsetBytes);
    chunkIndex = static_cast<std::uint32_t>(readBigEndian(payload.data() + chunkOffsetBytes, 4));
    data = payload.data() + chunkIndexedHeadBytes;
    size = payload.size() - chunkIndexedHeadBytes;
    return true;
}

bool parseChunkPayload(const std::vector<std::uint8_t>& payload, std::uint64_t& offset, const std::uint8_t*& data, std::size_t& size)
{
    // Nothing in the bytes tells the two layouts apart, so the caller must pick the right
    // overload: 20 bytes hold 12 bytes of data here, but 8 in the indexed layout.
    if (payload.size() < chunkOffsetBytes)
        return false;

    offset = readBigEndian(payload.data(), chunkOffsetBytes);
    data = payload.data() + chunkOffsetBytes;
    size = payload.size() - chunkOffsetBytes;
    return true;
}

} // namespace nolk::link
