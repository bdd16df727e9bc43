/*
 * Checks sealEnvelope and openEnvelope directly, with no session or socket around them. The
 * fixture supplies fixed keys, and sending() serves both ends, because an envelope opens only with
 * the key, direction and session it was sealed with. The tests go from a round trip to inner
 * frames that the opener turns away, then to malformed envelopes, where the error code tells which
 * check refused first.
 */
#include "link/NolkSecureEnvelope.h"
#include "link/NolkRandomSource.h"

#include <gtest/gtest.h>

namespace nolk::link
{
namespace
{
class SecureEnvelopeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // gtest skips the test body when this assertion fails, so nothing is sealed before the
        // library has started.
        ASSERT_TRUE(startCryptographicLibrary());
        key.fill(0x42);
        otherKey.fill(0x43);
    }

    NolkEnvelopeKey sending() const { return { key.data(), prefix.data(), "p2d", "session" }; }

    std::array<std::uint8_t, 32> key {};
    std::array<std::uint8_t, 32> otherKey {};
    std::array<std::uint8_t, 4> prefix { 1, 2, 3, 4 };
    NolkTransferFrame inner;
    std::string error;
};

TEST_F(SecureEnvelopeTest, OpensOnlyWithTheSameKeyDirectionAndSession)
{
    const std::vector<std::uint8_t> payload(100, 7);
    std::vector<std::uint8_t> envelope;
    ASSERT_TRUE(sealEnvelope(sending(), 5, 14, payload, envelope));
    EXPECT_EQ(envelope.size(), payload.size() + envelopeOverheadBytes);
    EXPECT_EQ(envelope[0], 1);
    // The sequence fills bytes 1 to 8, high byte first, so sequence 5 shows up at index 8.
    EXPECT_EQ(envelope[8], 5);

    ASSERT_TRUE(openEnvelope(sending(), 5, envelope, inner, error)) << error;
    EXPECT_EQ(inner.type, NolkTransferFrameType::chunkAck);
    EXPECT_EQ(inner.payload, payload);

    // Each entry differs from sending() in one value, so each refusal is down to that value alone.
    const NolkEnvelopeKey others[] = {
        { otherKey.data(), prefix.data(), "p2d", "session" },
        { key.data(), prefix.data(), "d2p", "session" },
        { key.data(), prefix.data(), "p2d", "other session" },
    };

    for (const auto& other : others)
    {
        EXPECT_FALSE(openEnvelope(other, 5, envelope, inner, error));
        EXPECT_EQ(error, "secure_decrypt_failed");
    }
}

TEST_F(SecureEnvelopeTest, InnerFramesMustBeMessagesWithinTheirLimits)
{
    struct Case
    {
        std::uint32_t type;
        std::size_t bytes;
        bool opens;
    };
    // The opener, not sealEnvelope, enforces types and sizes, so all of these seal. Type 12 opens
    // at 1'048'576 bytes and is refused with one byte more; a type that is not allowed gets the
    // same error code as a payload that is too long.
    const Case cases[] = {
        { 5, 0, true },          { 19, 10, true },        { 7, 2'097'152, true }, { 12, 1'048'576, true },
        { 12, 1'048'577, false }, { 4, 10, false },        { 20, 10, false },      { 24, 10, false },
        { 100, 10, false },
    };

    for (const auto& c : cases)
    {
        std::vector<std::uint8_t> envelope;
        ASSERT_TRUE(sealEnvelope(sending(), 0, c.type, std::vector<std::uint8_t>(c.bytes, 1), envelope));
        EXPECT_EQ(openEnvelope(sending(), 0, envelope, inner, error), c.opens) << c.type << " " << c.bytes;

        if (! c.opens)
        {
            EXPECT_EQ(error, "secure_frame_too_large");
        }
    }
}

TEST_F(SecureEnvelopeTest, ShortEnvelopesWrongVersionsAndSequencesAreRefusedInOrder)
{
    std::vector<std::uint8_t> envelope;
    ASSERT_TRUE(sealEnvelope(sending(), 3, 8, std::vector<std::uint8_t>(4, 1), envelope));

    const auto check = [&](std::vector<std::uint8_t> bytes, std::uint64_t expected, const char* code) {
        EXPECT_FALSE(openEnvelope(sending(), expected, bytes, inner, error));
        EXPECT_EQ(error, code);
    };

    // The filler 1 is also a valid version byte, so only the length is wrong: 24 is one less than
    // version (1), sequence (8) and tag (16) together.
    check(std::vector<std::uint8_t>(24, 1), 3, "secure_frame_too_large");
    check({}, 3, "secure_frame_too_large");
    auto versionTwo = envelope;
    versionTwo[0] = 2;
    check(versionTwo, 3, "secure_unsupported_crypto");
    check(envelope, 4, "secure_sequence_mismatch");
    // A tag with nothing before it passes the length check and fails authentication.
    auto tagOnly = envelope;
    tagOnly.resize(25);
    check(tagOnly, 3, "secure_decrypt_failed");
}

} // namespace
} // namespace nolk::link
