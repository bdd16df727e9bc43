/*
 * Checks the framing of the transfer protocol, first in memory and then over a connected socket
 * pair. A frame is a header of twelve bytes, type then length, followed by the payload; chunk
 * payloads carry their own offset and, in one layout, an index. The socket tests write at the
 * phone end and read at the desktop end, sharing one cancel flag that can end a blocked call on
 * either side. Calls that may block run on a second thread while the test reads or raises the
 * flag.
 */
#include "link/NolkFrameTransfer.h"
#include "link/NolkSocketTransfer.h"
#include "link/NolkTransferFrame.h"
#include "tests/link/LinkSocketPair.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace nolk::link
{
namespace
{
using test::guardTimeoutMs;

struct HeaderCase
{
    std::uint32_t type;
    std::uint64_t length;
    bool valid;
};

TEST(TransferFrameHeader, TypesAndLimitsDecideValidity)
{
    // Unknown types are refused even with no payload. The limit depends on the type: 2'097'152
    // bytes for 7, 1'048'576 for 12, and 128 more than type 7 for 100. Pairs one byte apart fix
    // the exact edge, and the largest 64-bit length must not slip through by wrapping round.
    const HeaderCase cases[] = {
        { 0, 0, false },           { 25, 0, false },          { 99, 0, false },         { 101, 0, false },
        { 1, 0, true },            { 17, 10, true },          { 24, 10, true },         { 100, 2'097'280, true },
        { 100, 2'097'281, false }, { 7, 2'097'152, true },    { 7, 2'097'153, false },  { 12, 1'048'576, true },
        { 12, 1'048'577, false },  { 20, 1'048'577, false },  { 5, UINT64_MAX, false },
    };

    for (const auto& c : cases)
    {
        // Encoding does not validate: it writes refused types and lengths too, which lets later
        // tests put bad headers on the wire.
        const auto bytes = encodeFrameHeader(c.type, c.length);
        std::uint32_t type = 0;
        std::uint64_t length = 0;
        EXPECT_EQ(decodeFrameHeader(bytes, type, length), c.valid) << "type " << c.type << " length " << c.length;
        // Stored even when the header is refused.
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(length, c.length);
    }
}

TEST(TransferFrameHeader, IsBigEndianTypeThenLength)
{
    // Twelve different bytes, so a swapped byte or field would show. Only the layout is tested;
    // this type is not a valid one.
    const auto bytes = encodeFrameHeader(0x01020304u, 0x05060708090a0b0cull);
    const std::array<std::uint8_t, 12> expected { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 };
    EXPECT_EQ(bytes, expected);
}

TEST(TransferChunkPayload, IndexedLayoutRoundTripsAndNeedsTwelveBytes)
{
    const std::vector<std::uint8_t> data { 9, 8, 7 };
    // Eight bytes of offset, four of index and three of data make 15, so byte 8 is the first of
    // the index.
    const auto payload = makeChunkPayload(0x0102030405060708ull, 0x0a0b0c0du, data.data(), data.size());
    ASSERT_EQ(payload.size(), 15u);
    EXPECT_EQ(payload[0], 0x01);
    EXPECT_EQ(payload[8], 0x0a);

    std::uint64_t offset = 0;
    std::uint32_t index = 0;
    const std::uint8_t* chunk = nullptr;
    std::size_t size = 0;
    ASSERT_TRUE(parseChunkPayload(payload, offset, index, chunk, size));
    EXPECT_EQ(offset, 0x0102030405060708ull);
    EXPECT_EQ(index, 0x0a0b0c0du);
    EXPECT_EQ(std::vector<std::uint8_t>(chunk, chunk + size), data);

    // Eleven bytes are one short of the offset and index; exactly twelve are a valid chunk with no
    // data.
    EXPECT_FALSE(parseChunkPayload(std::vector<std::uint8_t>(11), offset, index, chunk, size));
    ASSERT_TRUE(parseChunkPayload(std::vector<std::uint8_t>(12), offset, index, chunk, size));
    EXPECT_EQ(size, 0u);
}

TEST(TransferChunkPayload, UnindexedLayoutNeedsEightBytes)
{
    // The eight offset bytes end in 1, 0, which is 256, and the data starts right behind them
    // because this layout has no index.
    std::vector<std::uint8_t> payload { 0, 0, 0, 0, 0, 0, 1, 0, 42 };
    std::uint64_t offset = 0;
    const std::uint8_t* chunk = nullptr;
    std::size_t size = 0;
    ASSERT_TRUE(parseChunkPayload(payload, offset, chunk, size));
    EXPECT_EQ(offset, 256u);
    ASSERT_EQ(size, 1u);
    EXPECT_EQ(chunk[0], 42);

    EXPECT_FALSE(parseChunkPayload(std::vector<std::uint8_t>(7), offset, chunk, size));
    ASSERT_TRUE(parseChunkPayload(std::vector<std::uint8_t>(8), offset, chunk, size));
    EXPECT_EQ(size, 0u);
}

// Each test gets a new socket pair and a lowered cancel flag. Futures made inside a test are
// destroyed before these members, so no background call outlives the sockets or the flag.
class TransferFrameSocketTest : public ::testing::Test
{
protected:
    // Goes round writeFrame, which completes its frames and refuses oversized ones, so that tests
    // can send cut or invalid headers.
    void writeRaw(const std::vector<std::uint8_t>& bytes)
    {
        ASSERT_TRUE(writeExact(pair.phone, bytes.data(), bytes.size(), cancel));
    }

    test::LinkSocketPair pair;
    std::atomic<bool> cancel { false };
    NolkTransferFrame frame;
    std::string error;
};

TEST_F(TransferFrameSocketTest, FrameRoundTripsAndAnEmptyPayloadNeedsNoMoreBytes)
{
    const std::vector<std::uint8_t> payload { 'h', 'i' };
    ASSERT_TRUE(writeFrame(pair.phone, NolkTransferFrameType::transferPrepare, payload, cancel));
    ASSERT_TRUE(writeFrame(pair.phone, NolkTransferFrameType::serverAuth, {}, cancel));

    ASSERT_TRUE(readFrame(*pair.desktop, frame, guardTimeoutMs, cancel, error)) << error;
    EXPECT_EQ(frame.type, NolkTransferFrameType::transferPrepare);
    EXPECT_EQ(frame.payload, payload);

    // Nothing follows the empty frame: a read that waited for payload bytes would fail here.
    ASSERT_TRUE(readFrame(*pair.desktop, frame, guardTimeoutMs, cancel, error)) << error;
    EXPECT_EQ(frame.type, NolkTransferFrameType::serverAuth);
    EXPECT_TRUE(frame.payload.empty());
}

TEST_F(TransferFrameSocketTest, PayloadOverTheTypeLimitWritesNothing)
{
    // Exactly the 2'097'152 bytes that the header table allows for type 7, so the refusal depends
    // on the type and not on size alone.
    const std::vector<std::uint8_t> twoMiB(2 * 1024 * 1024, 0x55);
    EXPECT_FALSE(writeFrame(pair.phone, NolkTransferFrameType::transferPrepare, twoMiB, cancel));

    // The next frame on the wire is the one written after the refusal.
    ASSERT_TRUE(writeFrame(pair.phone, NolkTransferFrameType::cancel, std::vector<std::uint8_t> { 1 }, cancel));
    ASSERT_TRUE(readFrame(*pair.desktop, frame, guardTimeoutMs, cancel, error)) << error;
    EXPECT_EQ(frame.type, NolkTransferFrameType::cancel);
    EXPECT_EQ(frame.payload.size(), 1u);
}

TEST_F(TransferFrameSocketTest, LargestChunkTravelsWhole)
{
    // The varying pattern, 0, 31, 62 and so on modulo 256, makes most lost or shifted pieces show
    // in the comparison.
    std::vector<std::uint8_t> chunk(static_cast<std::size_t>(maximumChunkPayloadBytes));
    for (std::size_t i = 0; i < chunk.size(); ++i)
        chunk[i] = static_cast<std::uint8_t>(i * 31);

    // Writing needs its own thread: a chunk can exceed what the socket buffers hold, and a write
    // on this thread could then wait for a read that never starts.
    auto writer = std::async(std::launch::async, [&] { return writeFrame(pair.phone, NolkTransferFrameType::chunk, chunk, cancel); });
    ASSERT_TRUE(readFrame(*pair.desktop, frame, guardTimeoutMs, cancel, error)) << error;
    EXPECT_TRUE(writer.get());
    EXPECT_EQ(frame.payload, chunk);
}

TEST_F(TransferFrameSocketTest, HalfAHeaderFailsAtTheTimeOut)
{
    // Six of twelve header bytes: the whole type, 12, and two bytes of the length. The phone end
    // stays open, so the read has to run into its time-out, kept short for that reason.
    writeRaw({ 0, 0, 0, 12, 0, 0 });
    EXPECT_FALSE(readFrame(*pair.desktop, frame, 200, cancel, error));
    EXPECT_EQ(error, "socket-read-failed");
}

TEST_F(TransferFrameSocketTest, HalfAPayloadFailsAsPayloadRead)
{
    // The header promises 100 bytes and 50 follow. The header itself is complete, hence the
    // different error text.
    const auto header = encodeFrameHeader(12, 100);
    std::vector<std::uint8_t> bytes(header.begin(), header.end());
    bytes.resize(bytes.size() + 50, 'x');
    writeRaw(bytes);
    EXPECT_FALSE(readFrame(*pair.desktop, frame, 200, cancel, error));
    EXPECT_EQ(error, "payload-read-failed");
}

TEST_F(TransferFrameSocketTest, InvalidHeaderIsReportedAndNotSkipped)
{
    // One byte over the limit, with no payload sent: the refusal must rest on the header alone,
    // without waiting for the announced bytes.
    const auto header = encodeFrameHeader(12, maximumMessagePayloadBytes + 1);
    writeRaw({ header.begin(), header.end() });
    EXPECT_FALSE(readFrame(*pair.desktop, frame, guardTimeoutMs, cancel, error));
    EXPECT_EQ(error, "invalid-frame-header");
}

TEST_F(TransferFrameSocketTest, ClosedPeerFailsTheRead)
{
    // The end of the stream gives the same error text as a time-out or a cancel, so callers cannot
    // tell these apart by it.
    pair.phone.close();
    EXPECT_FALSE(readFrame(*pair.desktop, frame, guardTimeoutMs, cancel, error));
    EXPECT_EQ(error, "socket-read-failed");
}

TEST_F(TransferFrameSocketTest, CancelEndsABlockedRead)
{
    // An hour-long time-out: only the cancel flag can end this read.
    auto reader = std::async(std::launch::async, [&] { return readFrame(*pair.desktop, frame, 3'600'000, cancel, error); });
    // The flag may rise before the read has begun or while it waits; the result must be the same.
    cancel = true;
    ASSERT_EQ(reader.wait_for(std::chrono::milliseconds(guardTimeoutMs)), std::future_status::ready);
    EXPECT_FALSE(reader.get());
    // The reader's thread writes this string, so it is looked at only after get() has returned.
    EXPECT_EQ(error, "socket-read-failed");
}

TEST_F(TransferFrameSocketTest, CancelEndsABlockedWriteAndAResetPeerRaisesNoSignal)
{
    // With ordinary buffers the whole chunk might fit and the write would succeed without ever
    // blocking.
    pair.useSmallBuffers();
    const std::vector<std::uint8_t> chunk(static_cast<std::size_t>(maximumChunkPayloadBytes), 1);

    // Nobody reads: the write blocks until the cancel flag ends it.
    auto writer = std::async(std::launch::async, [&] { return writeFrame(pair.phone, NolkTransferFrameType::chunk, chunk, cancel); });
    std::array<std::uint8_t, frameHeaderBytes> header {};
    // Taking just the header shows that the write is under way before the flag rises; the payload
    // stays unread to keep it blocked.
    ASSERT_TRUE(readExact(*pair.desktop, header.data(), header.size(), guardTimeoutMs, cancel));
    cancel = true;
    ASSERT_EQ(writer.wait_for(std::chrono::milliseconds(guardTimeoutMs)), std::future_status::ready);
    EXPECT_FALSE(writer.get());

    // Writing into a connection the peer dropped fails instead of ending the process.
    cancel = false;
    pair.desktop->close();
    EXPECT_FALSE(writeFrame(pair.phone, NolkTransferFrameType::chunk, chunk, cancel));
}

} // namespace
} // namespace nolk::link
