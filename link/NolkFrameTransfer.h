#pragma once

#include "link/NolkTransferFrame.h"

#include <atomic>
#include <cstdint>
#include <span>
#include <string>

namespace juce
{
class StreamingSocket;
class var;
}

namespace nolk::link
{

// One whole plain frame: the header within timeoutMs ("socket-read-failed", also on cancel),
// its check ("invalid-frame-header"), then the payload within a fresh timeoutMs
// ("payload-read-failed"). The payload is sized from the checked header before it is read.
bool readFrame(juce::StreamingSocket& socket, NolkTransferFrame& frame, int timeoutMs, const std::atomic<bool>& cancel,
               std::string& error);

// One whole plain frame. A payload over the type's limit is refused before anything is
// written; a failed write reports no code, the caller decides.
bool writeFrame(juce::StreamingSocket& socket, NolkTransferFrameType type, std::span<const std::uint8_t> payload,
                const std::atomic<bool>& cancel);

// The JSON object a frame carries: "unexpected-frame" when its type is not `type`,
// "invalid-json" when the payload is no JSON object.
bool jsonFromFrame(const NolkTransferFrame& frame, NolkTransferFrameType type, juce::var& object, std::string& error);

// A JSON object as a plain frame, and back (see jsonFromFrame).
bool sendJson(juce::StreamingSocket& socket, NolkTransferFrameType type, const juce::var& object, const std::atomic<bool>& cancel);
bool readJson(juce::StreamingSocket& socket, NolkTransferFrameType type, juce::var& object, int timeoutMs,
              const std::atomic<bool>& cancel, std::string& error);

} // namespace nolk::link
