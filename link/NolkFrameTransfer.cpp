/*
 * Sends and receives whole frames on a stream socket and converts JSON objects to frames and back.
 * A read runs through header, header check, payload, frame type and JSON parsing, and the first
 * step that fails stores its code and ends the call. Nothing is kept between calls, so both ends
 * must stay aligned on frame boundaries.
 */
#include "link/NolkFrameTransfer.h"

#include "link/NolkLinkErrorCodes.h"
#include "link/NolkSocketTransfer.h"
#include "link/NolkTransferJson.h"

#include <juce_core/juce_core.h>

namespace nolk::link
{

bool readFrame(juce::StreamingSocket& socket, NolkTransferFrame& frame, int timeoutMs, const std::atomic<bool>& cancel,
               std::string& error)
{
    std::array<std::uint8_t, frameHeaderBytes> header {};

    if (! readExact(socket, header.data(), header.size(), timeoutMs, cancel))
        return errorCodes::failWith(error, errorCodes::socketReadFailed);

    std::uint32_t type = 0;
    std::uint64_t length = 0;

    if (! decodeFrameHeader(header, type, length))
        return errorCodes::failWith(error, errorCodes::invalidFrameHeader);

    frame.type = static_cast<NolkTransferFrameType>(type);
    // The checked header caps the length at 2 MiB + 128.
    frame.payload.assign(static_cast<std::size_t>(length), 0);

    // A failure here leaves the stream inside a frame: a further read on this socket would take
    // payload bytes for a header.
    if (! readExact(socket, frame.payload.data(), frame.payload.size(), timeoutMs, cancel))
        return errorCodes::failWith(error, errorCodes::payloadReadFailed);

    return true;
}

bool writeFrame(juce::StreamingSocket& socket, NolkTransferFrameType type, std::span<const std::uint8_t> payload,
                const std::atomic<bool>& cancel)
{
    const auto wireType = static_cast<std::uint32_t>(type);

    if (! isFramePayloadSizeAllowed(wireType, payload.size()))
        return false;

    const auto header = encodeFrameHeader(wireType, payload.size());
    // The payload follows only a header that was written. False can still mean that part of the
    // frame has gone out.
    return writeExact(socket, header.data(), header.size(), cancel) && writeExact(socket, payload.data(), payload.size(), cancel);
}

bool sendJson(juce::StreamingSocket& socket, NolkTransferFrameType type, const juce::var& object, const std::atomic<bool>& cancel)
{
    return writeFrame(socket, type, jsonPayload(object), cancel);
}

bool readJson(juce::StreamingSocket& socket, NolkTransferFrameType type, juce::var& object, int timeoutMs,
              const std::atomic<bool>& cancel, std::string& error)
{
    NolkTransferFrame frame;
    // Parsing runs only after a successful read, so the error keeps the read's own code.
    return readFrame(socket, frame, timeoutMs, cancel, error) && jsonFromFrame(frame, type, object, error);
}

bool jsonFromFrame(const NolkTransferFrame& frame, NolkTransferFrameType type, juce::var& object, std::string& error)
{
    if (frame.type != type)
        return errorCodes::failWith(error, errorCodes::unexpectedFrame);

    // From here the caller's object is overwritten even if the parse fails; on a type mismatch it
    // keeps its old value.
    object = parseJsonPayload(frame.payload);

    if (object.isVoid())
        return errorCodes::failWith(error, errorCodes::invalidJson);

    return true;
}

} // namespace nolk::link
