#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace juce
{
class StreamingSocket;
}

namespace nolk::link
{

// Socket waits never exceed this, so a set cancel flag is noticed within it.
inline constexpr int socketWaitSliceMs = 250;
// Largest single read or write on the socket.
inline constexpr std::size_t socketTransferSliceBytes = 65'536;

// Reads exactly n bytes within timeoutMs (counted from the call); false on time-out,
// cancel, a closed connection or a socket error. n = 0 succeeds at once.
bool readExact(juce::StreamingSocket& socket, std::uint8_t* buffer, std::size_t n, int timeoutMs, const std::atomic<bool>& cancel);

// Writes exactly n bytes; false on cancel, a closed connection or a socket error. There is
// no overall time limit. A peer that closed the connection never raises SIGPIPE.
bool writeExact(juce::StreamingSocket& socket, const std::uint8_t* buffer, std::size_t n, const std::atomic<bool>& cancel);

} // namespace nolk::link
