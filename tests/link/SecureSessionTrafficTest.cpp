/*
 * Tests the encrypted traffic of two sessions that have finished a handshake. The fixture can take
 * a sealed frame off the desktop's socket and put it back, changed or repeated, before the desktop
 * session reads it. That shows how the sequence numbers, the authentication and the rules on frame
 * types work together. The last test cuts a write short and searches the raw bytes for a second
 * use of a sequence number.
 */
#include "link/NolkByteOrder.h"
#include "link/NolkFrameTransfer.h"
#include "link/NolkSecureSession.h"
#include "link/NolkSocketTransfer.h"
#include "tests/link/SecureHandshakeDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <future>

namespace nolk::link
{
namespace
{
using test::guardTimeoutMs;

std::vector<std::uint8_t> textBytes(const std::string& text)
{
    return { text.begin(), text.end() };
}

class SecureSessionTrafficTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The handshake reads every message it sends, so the tests start with empty sockets and
        // with both sequence counters at zero.
        const auto record = test::runHandshake(pair, phone, desktop, "246810", "246810");
        ASSERT_TRUE(phone.isReady()) << record.phoneError;
        ASSERT_TRUE(desktop.isReady()) << record.desktopError;
    }

    // The next frame on the desktop's end as it travels, read without the session.
    NolkTransferFrame takeFromWire()
    {
        // The namespace prefix picks the free function, which returns the envelope unopened and
        // leaves the desktop session's sequence alone.
        NolkTransferFrame outer;
        EXPECT_TRUE(nolk::link::readFrame(*pair.desktop, outer, guardTimeoutMs, cancel, error)) << error;
        return outer;
    }

    // Puts a frame on the wire towards the desktop, as an attacker on the network could.
    void putOnWire(NolkTransferFrameType type, const std::vector<std::uint8_t>& payload)
    {
        // Writes to the phone's socket but past the phone's session: nothing is sealed and no
        // sequence number is used.
        ASSERT_TRUE(nolk::link::writeFrame(pair.phone, type, payload, cancel));
    }

    bool desktopReads()
    {
        // The results land in the fixture's `frame` and `error`, where the next read overwrites
        // them.
        return desktop.readFrame(*pair.desktop, frame, guardTimeoutMs, cancel, error);
    }

    // Byte 0 is the version and bytes 1 to 8 the sequence, so the envelope must hold at least nine
    // bytes.
    static std::uint64_t sequenceOf(const std::vector<std::uint8_t>& envelope) { return readBigEndian(envelope.data() + 1, 8); }

    test::LinkSocketPair pair;
    NolkSecureSession phone { NolkSecureRole::client };
    NolkSecureSession desktop { NolkSecureRole::server };
    std::atomic<bool> cancel { false };
    NolkTransferFrame frame;
    std::string error;
};

TEST_F(SecureSessionTrafficTest, EachDirectionCountsFromZero)
{
    // Each envelope is captured, inspected and put back unchanged, so the desktop's expected
    // sequence moves on in step with the phone's.
    for (std::uint64_t expected = 0; expected < 3; ++expected)
    {
        ASSERT_TRUE(phone.writeFrame(pair.phone, NolkTransferFrameType::chunk, textBytes("data"), cancel, error)) << error;
        const auto outer = takeFromWire();
        EXPECT_EQ(outer.type, NolkTransferFrameType::encrypted);
        // Four bytes of "data" plus 37 bytes of envelope overhead.
        EXPECT_EQ(outer.payload.size(), 4u + 37u);
        EXPECT_EQ(sequenceOf(outer.payload), expected);
        putOnWire(outer.type, outer.payload);
        ASSERT_TRUE(desktopReads()) << error;
        EXPECT_EQ(frame.type, NolkTransferFrameType::chunk);
    }

    ASSERT_TRUE(desktop.writeFrame(*pair.desktop, NolkTransferFrameType::chunkAck, textBytes("ack"), cancel, error)) << error;
    NolkTransferFrame outer;
    ASSERT_TRUE(nolk::link::readFrame(pair.phone, outer, guardTimeoutMs, cancel, error)) << error;
    // The desktop's first frame carries 0 although it has already read three: sending and
    // receiving are counted separately.
    EXPECT_EQ(sequenceOf(outer.payload), 0u);
}

TEST_F(SecureSessionTrafficTest, TamperedFramesAreRefused)
{
    ASSERT_TRUE(phone.writeFrame(pair.phone, NolkTransferFrameType::transferPrepare, textBytes("{}"), cancel, error)) << error;
    const auto original = takeFromWire();

    struct Case
    {
        const char* what;
        NolkTransferFrameType type;
        std::function<void(std::vector<std::uint8_t>&)> edit;
        const char* code;
    };
    // The sealed "{}" is 39 bytes: version and sequence in 0 to 8, ciphertext in 9 to 22, tag in
    // 23 to 38. So e[20] lies in the ciphertext, e.back() in the tag, and e[8] = 1 turns sequence
    // 0 into 1. A plain message that belongs inside an envelope gets secure_plaintext_after_ready,
    // a plain handshake message only unexpected-frame.
    const Case cases[] = {
        { "bit flipped in the ciphertext", NolkTransferFrameType::encrypted, [](auto& e) { e[20] ^= 0x01; }, "secure_decrypt_failed" },
        { "bit flipped in the tag", NolkTransferFrameType::encrypted, [](auto& e) { e.back() ^= 0x80; }, "secure_decrypt_failed" },
        { "envelope version 2", NolkTransferFrameType::encrypted, [](auto& e) { e[0] = 2; }, "secure_unsupported_crypto" },
        { "24-byte envelope", NolkTransferFrameType::encrypted, [](auto& e) { e.resize(24); }, "secure_frame_too_large" },
        { "later sequence number", NolkTransferFrameType::encrypted, [](auto& e) { e[8] = 1; }, "secure_sequence_mismatch" },
        { "plain transfer prepare", NolkTransferFrameType::transferPrepare, [](auto& e) { e = textBytes("{}"); }, "secure_plaintext_after_ready" },
        { "plain cancel", NolkTransferFrameType::cancel, [](auto& e) { e = textBytes("{}"); }, "secure_plaintext_after_ready" },
        { "plain server hello", NolkTransferFrameType::serverHello, [](auto& e) { e = textBytes("{}"); }, "unexpected-frame" },
    };

    for (const auto& c : cases)
    {
        // Works on a copy, because every case and the final check need the untouched envelope.
        auto payload = original.payload;
        c.edit(payload);
        putOnWire(c.type, payload);
        EXPECT_FALSE(desktopReads()) << c.what;
        EXPECT_EQ(error, c.code) << c.what;
    }

    // None of them moved the expected sequence: the untouched frame still opens.
    putOnWire(original.type, original.payload);
    ASSERT_TRUE(desktopReads()) << error;
    EXPECT_EQ(frame.payload, textBytes("{}"));
}

TEST_F(SecureSessionTrafficTest, ReplayedFrameIsRefused)
{
    ASSERT_TRUE(phone.writeFrame(pair.phone, NolkTransferFrameType::commit, textBytes("{}"), cancel, error)) << error;
    const auto outer = takeFromWire();
    // Two identical copies wait on the socket. Reading the first moves the expected sequence to 1,
    // so the second, still carrying 0, is refused.
    putOnWire(outer.type, outer.payload);
    putOnWire(outer.type, outer.payload);

    ASSERT_TRUE(desktopReads()) << error;
    EXPECT_FALSE(desktopReads());
    EXPECT_EQ(error, "secure_sequence_mismatch");
}

TEST_F(SecureSessionTrafficTest, InnerFramesOutsideTheMessagesAreRefused)
{
    // The phone seals this handshake type without complaint, so it is the desktop that refuses it
    // after opening. The code is the one for oversized frames, as it covers inner types that are
    // not allowed too.
    ASSERT_TRUE(phone.writeFrame(pair.phone, NolkTransferFrameType::serverHello, textBytes("{}"), cancel, error)) << error;
    EXPECT_FALSE(desktopReads());
    EXPECT_EQ(error, "secure_frame_too_large");

    // The sender refuses a payload over its type's limit and seals nothing.
    EXPECT_FALSE(phone.writeFrame(pair.phone, NolkTransferFrameType::transferPrepare, std::vector<std::uint8_t>(1'048'577), cancel, error));
    EXPECT_EQ(error, "secure_frame_too_large");
}

TEST_F(SecureSessionTrafficTest, JsonMessagesCarryTheirTypeAndAnObject)
{
    juce::var object(new juce::DynamicObject());
    object.getDynamicObject()->setProperty("accepted", true);
    ASSERT_TRUE(desktop.sendJson(*pair.desktop, NolkTransferFrameType::decision, object, cancel, error)) << error;
    juce::var received;
    ASSERT_TRUE(phone.readJson(pair.phone, NolkTransferFrameType::decision, received, guardTimeoutMs, cancel, error)) << error;
    EXPECT_TRUE(static_cast<bool>(received["accepted"]));

    // The frame opens correctly but has another type than the reader asked for. It still counts as
    // received: the next read reports bad JSON, not a sequence mismatch.
    ASSERT_TRUE(desktop.sendJson(*pair.desktop, NolkTransferFrameType::error, object, cancel, error)) << error;
    EXPECT_FALSE(phone.readJson(pair.phone, NolkTransferFrameType::decision, received, guardTimeoutMs, cancel, error));
    EXPECT_EQ(error, "unexpected-frame");

    // writeFrame takes raw bytes, which allows a payload that is not JSON; sendJson would encode
    // it properly.
    ASSERT_TRUE(desktop.writeFrame(*pair.desktop, NolkTransferFrameType::decision, textBytes("nope"), cancel, error)) << error;
    EXPECT_FALSE(phone.readJson(pair.phone, NolkTransferFrameType::decision, received, guardTimeoutMs, cancel, error));
    EXPECT_EQ(error, "invalid-json");
}

// A frame whose write failed may be partly on the wire. Its sequence number is spent, and the
// session seals nothing more, so no key and nonce ever cover two different frames.
TEST_F(SecureSessionTrafficTest, NoSequenceNumberIsSealedTwiceAcrossAFailedWrite)
{
    // With small buffers the chunk cannot fit in the sockets, so its write stalls half way until
    // someone reads.
    pair.useSmallBuffers();
    ASSERT_TRUE(phone.writeFrame(pair.phone, NolkTransferFrameType::transferPrepare, textBytes("{}"), cancel, error)) << error;

    // The writer gets an error string of its own, because this thread uses `error` while the write
    // is running.
    std::string chunkError;
    const std::vector<std::uint8_t> chunk(static_cast<std::size_t>(maximumChunkPayloadBytes), 0x33);
    auto writer = std::async(std::launch::async, [&] {
        return phone.writeFrame(pair.phone, NolkTransferFrameType::chunk, chunk, cancel, chunkError);
    });

    std::vector<std::uint64_t> sequences;
    sequences.push_back(sequenceOf(takeFromWire().payload));

    // The head of the chunk's envelope has left the phone; then its write is cancelled.
    std::array<std::uint8_t, frameHeaderBytes + 9> head {};
    // Reads just the outer header and the first nine bytes of the envelope, its version and
    // sequence, and leaves the writer stalled on the rest. The header holds the envelope's length
    // in eight bytes from offset 4.
    ASSERT_TRUE(readExact(*pair.desktop, head.data(), head.size(), guardTimeoutMs, cancel));
    sequences.push_back(readBigEndian(head.data() + frameHeaderBytes + 1, 8));
    const auto chunkEnvelopeBytes = readBigEndian(head.data() + 4, 8);
    cancel = true;
    ASSERT_EQ(writer.wait_for(std::chrono::milliseconds(guardTimeoutMs)), std::future_status::ready);
    EXPECT_FALSE(writer.get());
    EXPECT_EQ(chunkError, "socket-write-failed");
    // Cleared so that the retry below cannot fail merely because of the cancellation.
    cancel = false;

    // Everything that reaches the desktop from here on is drained while the phone tries again.
    auto drained = std::async(std::launch::async, [&] {
        std::vector<std::uint8_t> bytes;
        std::array<std::uint8_t, 4096> buffer {};
        for (;;)
        {
            // The loop ends when nothing arrives within the timeout or, normally, once the phone's
            // socket is closed.
            if (pair.desktop->waitUntilReady(true, guardTimeoutMs) != 1)
                break;
            const auto got = pair.desktop->read(buffer.data(), static_cast<int>(buffer.size()), false);
            if (got <= 0)
                break;
            bytes.insert(bytes.end(), buffer.begin(), buffer.begin() + got);
        }
        return bytes;
    });

    EXPECT_FALSE(phone.writeFrame(pair.phone, NolkTransferFrameType::transferPrepare, textBytes("{}"), cancel, error));
    EXPECT_EQ(error, "socket-write-failed");
    pair.phone.close();

    ASSERT_EQ(drained.wait_for(std::chrono::milliseconds(guardTimeoutMs)), std::future_status::ready);
    const auto rest = drained.get();
    // The nine envelope bytes already read with the head are added back before comparing with the
    // full length.
    EXPECT_LT(rest.size() + 9, chunkEnvelopeBytes) << "the cancelled chunk cannot have arrived whole";

    // Any later envelope would start with an outer header of a 39-byte envelope, version 1.
    const auto laterHeader = encodeFrameHeader(100, 2 + 37);
    std::vector<std::uint8_t> pattern(laterHeader.begin(), laterHeader.end());
    pattern.push_back(1);

    // The cut chunk leaves no frame boundary to start from, so the search tries every position. A
    // match counts only if the eight bytes of its sequence number follow.
    for (auto at = rest.begin(); (at = std::search(at, rest.end(), pattern.begin(), pattern.end())) != rest.end(); ++at)
        if (rest.end() - at >= static_cast<std::ptrdiff_t>(pattern.size() + 8))
            sequences.push_back(readBigEndian(&*(at + static_cast<std::ptrdiff_t>(pattern.size())), 8));

    // Sequence 0 is the first frame and 1 the cancelled chunk. A third entry would mean that
    // another envelope was sent: 1 again would be a reuse, and 2 would mean that the session had
    // gone on sealing.
    EXPECT_EQ(sequences, (std::vector<std::uint64_t> { 0, 1 }));
}

} // namespace
} // namespace nolk::link
