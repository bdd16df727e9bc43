#pragma once

#include "link/NolkSecureSession.h"
#include "link/NolkTransferFrame.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace nolk::link::test
{

// A phone app reduced to the link's client session and frames, connected to an import
// server on 127.0.0.1. Each step is one message, so a test can stop or spoil the exchange
// anywhere; every read waits at most a generous guard.
class TestPhone
{
public:
    explicit TestPhone(int port);

    bool isConnected() const;

    // The hello the client session makes for `code`.
    bool sendHello(const std::string& code, const std::string& deviceName = "Test Phone");
    bool sendPlain(NolkTransferFrameType type, const juce::var& message);
    // False when no frame of that type arrives; `error` then says what came instead.
    bool readPlain(NolkTransferFrameType type, juce::var& message, std::string* error = nullptr);

    // Reads the desktop's answer and checks its proof; the phone's clientAuth when it holds.
    bool answerServerHello(juce::var& clientAuth, std::string& error);
    // The whole handshake; empty when the phone is ready, else the first failure.
    std::string pair(const std::string& code, const std::string& deviceName = "Test Phone");

    // Encrypted traffic once paired.
    bool sendRequest(NolkTransferFrameType type, const juce::var& message);
    bool sendRequestBytes(NolkTransferFrameType type, const std::vector<std::uint8_t>& payload);
    bool readSecure(NolkTransferFrameType type, juce::var& message, std::string* error = nullptr);
    // The answer of that type, or a void value (with a test failure) when another came.
    juce::var readAnswer(NolkTransferFrameType type);

    // Chunk frames of the package: with the chunk index (resumable) and without.
    bool sendChunk(std::uint64_t offset, std::uint32_t chunkIndex, const std::uint8_t* data, std::size_t size);
    bool sendChunkWithoutIndex(std::uint64_t offset, const std::uint8_t* data, std::size_t size);
    // Bytes [from, to) of the package in chunks of `chunkSize` numbered by offset, each
    // acknowledged before the next goes, as the phone app sends them; false at the first
    // chunk that is not acknowledged.
    bool sendChunksWithAcks(const std::vector<std::uint8_t>& package, std::uint64_t from, std::uint64_t to,
                            std::size_t chunkSize = 1'048'576);
    // A commit as the phone app sends it.
    bool sendCommit(const std::string& transferId, std::uint64_t packageBytes, const std::string& packageSha256);

    // The bytes the phone would write for this encrypted frame, sealed with its next sequence
    // number but not sent, and bytes sent as they are: a replayed or altered envelope.
    std::vector<std::uint8_t> sealFrame(NolkTransferFrameType type, const std::vector<std::uint8_t>& payload);
    bool sendRaw(const std::vector<std::uint8_t>& bytes);

    // True when the desktop closes the connection without sending another frame.
    bool seesConnectionClosed();

    void close();

    juce::StreamingSocket socket;
    NolkSecureSession session { NolkSecureRole::client };

private:
    std::atomic<bool> cancel { false };
    bool connected { false };
};

} // namespace nolk::link::test
