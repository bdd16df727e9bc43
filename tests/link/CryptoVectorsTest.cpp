/*
 * Compares the link code's HMAC, HKDF and group constants with known answers, and checks
 * libsodium's ristretto255 functions in the same way. The order matters: the hash-to-group
 * function is first proved on published vectors and then used to recompute the blinding points
 * from their labels. Tests that call libsodium directly start the library first.
 */
#include "link/NolkHkdfSha256.h"
#include "link/NolkRandomSource.h"
#include "link/NolkSecureLabels.h"
#include "link/NolkTransferUtilities.h"
#include "tests/link/LinkTestBytes.h"

#include <gtest/gtest.h>
#include <sodium.h>

namespace nolk::link
{
namespace
{
using test::bytesFromHex;
using test::bytesOfText;

// The expected strings are lower-case without separators, so hexFromBytes has to write that form
// for any comparison to hold.
std::string hex(const std::uint8_t* bytes, std::size_t n)
{
    return hexFromBytes(bytes, n);
}

TEST(CryptoVectors, HmacSha256MatchesRfc4231)
{
    // hmacSha256Of is given only a pointer to the output, so the caller must provide room for the
    // full 32 bytes of a SHA-256 result.
    std::array<std::uint8_t, 32> mac {};
    const auto key = std::vector<std::uint8_t>(20, 0x0b);
    const auto data = bytesOfText("Hi There");
    // Split in two parts: the parts are one message.
    hmacSha256Of(key, { NolkByteView(data).first(3), NolkByteView(data).subspan(3) }, mac.data());
    EXPECT_EQ(hex(mac.data(), mac.size()), "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7");

    const auto jefe = bytesOfText("Jefe");
    const auto question = bytesOfText("what do ya want for nothing?");
    hmacSha256Of(jefe, { question }, mac.data());
    EXPECT_EQ(hex(mac.data(), mac.size()), "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
}

TEST(CryptoVectors, HkdfMatchesRfc5869TestCaseOne)
{
    const std::vector<std::uint8_t> ikm(22, 0x0b);
    const auto salt = bytesFromHex("000102030405060708090a0b0c");
    const auto info = bytesFromHex("f0f1f2f3f4f5f6f7f8f9");

    std::array<std::uint8_t, 32> prk {};
    // Extract turns the input key and salt into a 32-byte key, and expand then works from that
    // key, so a wrong value here would also spoil the check below.
    hkdfSha256Extract(salt, ikm, prk.data());
    EXPECT_EQ(hex(prk.data(), prk.size()), "077709362c2e32df0ddc3f0dc47bba6390b6c73bb50f9c3122ec844ad7c2b3e5");

    // 42 bytes need two hash blocks, 32 + 10, so this covers both the chaining of blocks and the
    // cutting of the last one.
    std::vector<std::uint8_t> okm(42);
    ASSERT_TRUE(hkdfSha256Expand(prk.data(), info, okm.data(), okm.size()));
    EXPECT_EQ(hex(okm.data(), okm.size()),
              "3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865");

    // HKDF numbers its blocks with a single byte, so 255 * 32 = 8160 bytes is the most it can
    // give. One byte more must be refused, not produced with a wrapped counter.
    std::vector<std::uint8_t> tooMuch(255 * 32 + 1);
    EXPECT_FALSE(hkdfSha256Expand(prk.data(), info, tooMuch.data(), tooMuch.size()));
}

TEST(CryptoVectors, Ristretto255MatchesRfc9496)
{
    ASSERT_TRUE(startCryptographicLibrary());

    // Multiples of the generator.
    const char* multiples[] = {
        "e2f2ae0a6abc4e71a884a961c500515f58e30b6aa582dd8db6a65945e08d2d76",
        "6a493210f7499cd17fecb510ae0cea23a110e8d5b901f8acadd3095c73a3b919",
        "94741f5d5d52755ece4f23f044ee27d5d1ea1e2bd196b462166b16152a9d0259",
    };

    // Scalars are little-endian, so k goes into byte 0 and the rest stay zero. Counting starts at
    // 1 because libsodium reports failure for a zero scalar, whose product is the identity.
    for (std::uint8_t k = 1; k <= 3; ++k)
    {
        std::array<std::uint8_t, 32> scalar {};
        scalar[0] = k;
        std::array<std::uint8_t, 32> point {};
        ASSERT_EQ(crypto_scalarmult_ristretto255_base(point.data(), scalar.data()), 0);
        EXPECT_EQ(hex(point.data(), point.size()), multiples[k - 1]);
    }

    // Hash to the group from SHA-512 of a text: how M and N are made.
    const std::pair<const char*, const char*> hashed[] = {
        { "Ristretto is traditionally a short shot of espresso coffee",
          "3066f82a1a747d45120d1740f14358531a8f04bbffe6a819f86dfe50f44a0a46" },
        { "made with the normal amount of ground coffee but extracted with",
          "f26e5b6f7d362d2d2a94c5d0e7602cb4773c95a2e5c31a64f133189fa76ed61b" },
        { "about half the amount of water in the same amount of time",
          "006ccd2a9e6867e6a2c5cea83d3302cc9de128dd2a9a57dd8ee7b9d7ffe02826" },
    };

    for (const auto& [input, expected] : hashed)
    {
        std::array<std::uint8_t, crypto_hash_sha512_BYTES> digest {};
        const std::string text(input);
        crypto_hash_sha512(digest.data(), reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
        std::array<std::uint8_t, 32> point {};
        crypto_core_ristretto255_from_hash(point.data(), digest.data());
        EXPECT_EQ(hex(point.data(), point.size()), expected) << input;
    }
}

TEST(CryptoVectors, BlindingPointsComeFromTheirLabels)
{
    ASSERT_TRUE(startCryptographicLibrary());

    // Recomputes each point as the group hash of the SHA-512 of its label. A label and its
    // constant must therefore change together; editing one alone fails here.
    for (const auto& [label, constant] : { std::pair { secureLabels::pointMLabel, secureLabels::pointM },
                                           std::pair { secureLabels::pointNLabel, secureLabels::pointN } })
    {
        std::array<std::uint8_t, crypto_hash_sha512_BYTES> digest {};
        crypto_hash_sha512(digest.data(), reinterpret_cast<const std::uint8_t*>(label.data()), label.size());
        std::array<std::uint8_t, 32> point {};
        crypto_core_ristretto255_from_hash(point.data(), digest.data());
        EXPECT_EQ(point, constant) << label;
        // EXPECT_EQ lets the test go on after a mismatch, so a mistyped constant is also reported
        // if it is no valid encoding of a point.
        EXPECT_EQ(crypto_core_ristretto255_is_valid_point(constant.data()), 1);
    }

    // Copying one label and point over the other pair would pass every check in the loop; only
    // this comparison would catch it.
    EXPECT_NE(secureLabels::pointM, secureLabels::pointN);
}

} // namespace
} // namespace nolk::link
