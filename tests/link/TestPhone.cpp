/*
 * Drives the client side of the link one message at a time over a blocking exchange. The hello,
 * the challenge and the proofs travel as plain frames; after pair() has finished, requests and
 * answers go through the session, which seals and opens them. The socket, the session and the
 * cancel flag are shared by these steps, so the handshake has to run in order before any encrypted
 * call. Failures come back as false or as text, except in readAnswer() and sealFrame(), which also
 * record a test failure.
 */
#include "tests/link/TestPhone.h"

#include "link/NolkFrameTransfer.h"
#include "link/NolkSocketTransfer.h"
#include "link/NolkTransferJson.h"
#include "project/json/JsonValueWriters.h"
#include "tests/link/LinkSocketPair.h"
#include "tests/link/PublishedStateRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

namespace nolk::link::test
{

TestPhone::TestPhone(int port)
{
    // A port of 0 or below, as from a server that is not listening, counts as not connected
    // without a connection attempt.
    connected = port > 0 && socket.connect("127.0.0.1", port, serverGuardMs);
}

bool TestPhone::isConnected() const
{
    return connected;
}

bool TestPhone::sendHello(const std::string& code, const std::string& deviceName)
{
    juce::var hello;
    std::string error;
    return session.beginClient(deviceName, "1.0", "bonjour", code, hello, error) && sendPlain(NolkTransferFrameType::clientHello, hello);
}

bool TestPhone::sendPlain(NolkTransferFrameType type, const juce::var& message)
{
    return sendJson(socket, type, message, cancel);
}

bool TestPhone::readPlain(NolkTransferFrameType type, juce::var& message, std::string* error)
{
    // Collected locally so that callers may pass no `error`. A given `error` is overwritten on
    // success too.
    std::string failure;
    const auto read = readJson(socket, type, message, serverGuardMs, cancel, failure);

    if (error != nullptr)
        *error = failure;

    return read;
}

bool TestPhone::answerServerHello(juce::var& clientAuth, std::string& error)
{
    juce::var serverHello;
    // The session sees the challenge only if the frame arrived; `clientAuth` is meaningful only
    // when this returns true.
    return readPlain(NolkTransferFrameType::serverHello, serverHello, &error) && session.finishClientChallenge(serverHello, clientAuth, error);
}

std::string TestPhone::pair(const std::string& code, const std::string& deviceName)
{
    if (! sendHello(code, deviceName))
        return "hello not sent";

    std::string error;
    juce::var clientAuth, serverAuth;

    // The chain stops at the first step that fails, so no later message is sent. A failed send
    // sets no text of its own, hence the general message when `error` is empty.
    if (! answerServerHello(clientAuth, error) || ! sendPlain(NolkTransferFrameType::clientAuth, clientAuth)
        || ! readPlain(NolkTransferFrameType::serverAuth, serverAuth, &error) || ! session.finishClientReady(serverAuth, error))
        return error.empty() ? "handshake failed" : error;

    return {};
}

bool TestPhone::sendRequest(NolkTransferFrameType type, const juce::var& message)
{
    std::string error;
    return session.sendJson(socket, type, message, cancel, error);
}

bool TestPhone::sendRequestBytes(NolkTransferFrameType type, const std::vector<std::uint8_t>& payload)
{
    std::string error;
    return session.writeFrame(socket, type, payload, cancel, error);
}

bool TestPhone::readSecure(NolkTransferFrameType type, juce::var& message, std::string* error)
{
    std::string failure;
    const auto read = session.readJson(socket, type, message, serverGuardMs, cancel, failure);

    if (error != nullptr)
        *error = failure;

    return read;
}

juce::var TestPhone::readAnswer(NolkTransferFrameType type)
{
    juce::var answer;
    std::string error;

    if (! readSecure(type, answer, &error))
    {
        // Does not end the test: the caller goes on with a void value.
        ADD_FAILURE() << "no answer of type " << static_cast<int>(type) << ": " << error;
        return {};
    }

    return answer;
}

bool TestPhone::sendChunk(std::uint64_t offset, std::uint32_t chunkIndex, const std::uint8_t* data, std::size_t size)
{
    return sendRequestBytes(NolkTransferFrameType::chunk, makeChunkPayload(offset, chunkIndex, data, size));
}

bool TestPhone::sendChunkWithoutIndex(std::uint64_t offset, const std::uint8_t* data, std::size_t size)
{
    std::vector<std::uint8_t> payload(8);

    // Big-endian, highest byte first: i = 0 shifts by 56 and i = 7 by 0. Offset 1'048'576 becomes
    // 00 00 00 00 00 10 00 00 in hex.
    for (int i = 0; i < 8; ++i)
        payload[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(offset >> (56 - 8 * i));

    payload.insert(payload.end(), data, data + size);
    return sendRequestBytes(NolkTransferFrameType::chunk, payload);
}

bool TestPhone::sendChunksWithAcks(const std::vector<std::uint8_t>& package, std::uint64_t from, std::uint64_t to,
                                   std::size_t chunkSize)
{
    // With the default size, bytes 0 to 2'500'000 go as 1'048'576, 1'048'576 and 402'848 bytes
    // with indexes 0, 1 and 2. `to` must not pass the end of the package, as the data is read by
    // pointer, and `chunkSize` must be above 0 or the offset never advances. An empty range sends
    // nothing and succeeds.
    for (auto offset = from; offset < to;)
    {
        const auto size = static_cast<std::size_t>(std::min<std::uint64_t>(chunkSize, to - offset));
        const auto index = static_cast<std::uint32_t>(offset / 1'048'576);
        juce::var ack;

        if (! sendChunk(offset, index, package.data() + offset, size) || ! readSecure(NolkTransferFrameType::chunkAck, ack))
            return false;

        offset += size;
    }

    return true;
}

bool TestPhone::sendCommit(const std::string& transferId, std::uint64_t packageBytes, const std::string& packageSha256)
{
    auto commit = project::makeJsonObject();
    project::setJsonProperty(commit, "projectId", project::jsonText("project-1"));
    project::setJsonProperty(commit, "transferId", project::jsonText(transferId));
    project::setJsonProperty(commit, "packageBytes", jsonCount(packageBytes));
    project::setJsonProperty(commit, "sha256", project::jsonText(packageSha256));
    project::setJsonProperty(commit, "packageSha256", project::jsonText(packageSha256));
    return sendRequest(NolkTransferFrameType::commit, commit);
}

std::vector<std::uint8_t> TestPhone::sealFrame(NolkTransferFrameType type, const std::vector<std::uint8_t>& payload)
{
    // Sealed into a socket pair and read back whole at its other end.
    LinkSocketPair pair;
    std::atomic<bool> pairCancel { false };
    bool written = false;
    // Written on a second thread while this one reads, because a frame larger than the socket
    // buffers would block the writer until someone reads. The lambda has its own error text, so
    // the two threads do not share one.
    std::thread writer([&] {
        std::string error;
        written = session.writeFrame(pair.phone, type, payload, pairCancel, error);
    });

    NolkTransferFrame envelope;
    std::string error;
    const bool read = pair.desktop != nullptr && readFrame(*pair.desktop, envelope, serverGuardMs, pairCancel, error);
    // `written` may be read only after the join.
    writer.join();

    if (! written || ! read)
    {
        ADD_FAILURE() << "the frame could not be sealed: " << error;
        return {};
    }

    // readFrame() hands back type and payload apart, so the header is encoded again in front of
    // the payload to get the bytes as they travel.
    const auto header = encodeFrameHeader(static_cast<std::uint32_t>(envelope.type), envelope.payload.size());
    std::vector<std::uint8_t> bytes(header.begin(), header.end());
    bytes.insert(bytes.end(), envelope.payload.begin(), envelope.payload.end());
    return bytes;
}

bool TestPhone::sendRaw(const std::vector<std::uint8_t>& bytes)
{
    return writeExact(socket, bytes.data(), bytes.size(), cancel);
}

bool TestPhone::seesConnectionClosed()
{
    std::uint8_t byte = 0;

    // A closed connection reads as ready with nothing to read.
    return socket.waitUntilReady(true, serverGuardMs) != 0 && socket.read(&byte, 1, false) <= 0;
}

void TestPhone::close()
{
    socket.close();
}

} // namespace nolk::link::test
