/*
 * Checks the transfer helpers for hashing, hex, base64 and random codes against fixed results.
 * Digests are compared with published vectors first, and the file digest is then compared with the
 * in-memory one. Random helpers run both on their default source, where only the shape of the
 * result can be checked, and on a scripted source, where the exact text is known.
 */
#include "link/NolkRandomSource.h"
#include "link/NolkTransferUtilities.h"
#include "tests/link/ScriptedRandomSource.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace nolk::link
{
namespace
{
// Padding adds one byte and an eight-byte length to 64-byte blocks. 55 bytes just fit, since 55 +
// 1 + 8 = 64, while 56 need a second block; 63, 64 and 65 straddle the block size itself.
TEST(TransferUtilities, Sha256MatchesTheStandardVectors)
{
    struct Case
    {
        std::string input;
        const char* digest;
    };
    // FIPS 180-4 examples, then messages around the padding boundaries.
    const Case cases[] = {
        { "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855" },
        { "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad" },
        { "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1" },
        { std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318" },
        { std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a" },
        { std::string(63, 'a'), "7d3e74a05d7db15bce4ad9ec0658ea98e3f06eeecf16b4c6fff2da457ddc2f34" },
        { std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb" },
        { std::string(65, 'a'), "635361c48bb9eab14198e76ea8ab7f1a41685d6ad62aa9146d301d4f17eb0ae0" },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ(sha256Hex(c.input), c.digest) << c.input.size() << " bytes";
        EXPECT_EQ(sha256Hex(reinterpret_cast<const std::uint8_t*>(c.input.data()), c.input.size()), c.digest);
    }
}

TEST(TransferUtilities, FileDigestCoversEveryBlockAndUnreadableFilesGiveNothing)
{
    nolk::test::TemporaryFolder folder;
    // The pattern repeats every 251 bytes, which does not divide a power of two, so neighbouring
    // blocks of such a size differ and a skipped or repeated one changes the digest.
    std::string content(200'000, '\0');
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i % 251);

    const auto file = folder.file("package.bin");
    ASSERT_TRUE(file.replaceWithData(content.data(), content.size()));
    EXPECT_EQ(sha256FileHex(file), sha256Hex(content));

    EXPECT_EQ(sha256FileHex(folder.file("missing.bin")), "");
    // A folder exists but has no bytes to read, so testing for existence alone would not be
    // enough.
    EXPECT_EQ(sha256FileHex(folder.folder()), "");
}

TEST(TransferUtilities, HexIsLowercaseHighNibbleFirst)
{
    // 0x0f must keep its leading zero, and 0xa5 would come out as "5a" with the nibbles swapped.
    const std::uint8_t bytes[] = { 0x00, 0x0f, 0xa5, 0xff };
    EXPECT_EQ(hexFromBytes(bytes, 4), "000fa5ff");
}

TEST(TransferUtilities, PairingCodesAreSixDigitsWithLeadingZeros)
{
    const auto isSixDigits = [](const std::string& code) {
        return code.size() == 6 && std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; });
    };

    for (int i = 0; i < 200; ++i)
        EXPECT_TRUE(isSixDigits(randomSixDigitCode()));

    test::ScriptedRandomSource source;
    // 4711 needs two zeros in front, and 0 and 999,999 are the two ends of the six-digit range.
    for (const auto& [drawn, code] : { std::pair { 4711u, "004711" }, { 0u, "000000" }, { 999'999u, "999999" } })
    {
        source.uniformValue = drawn;
        EXPECT_EQ(randomSixDigitCode(source), code);
    }
}

TEST(TransferUtilities, NoncesAreBase64OfTheirBytes)
{
    const auto nonce = randomNonceBase64(32);
    // 32 bytes make ten groups of three, giving 40 characters, and the two bytes left over make
    // four more including one "=".
    EXPECT_EQ(nonce.size(), 44u);
    std::array<std::uint8_t, 32> bytes {};
    EXPECT_TRUE(bytesFromBase64Exactly(nonce, bytes.data(), bytes.size()));
    EXPECT_NE(randomNonceBase64(32), nonce);

    // The scripted bytes count up from the given start, so three draws are 00 01 02, which encode
    // as "AAEC".
    test::ScriptedRandomSource source(0x00);
    EXPECT_EQ(randomNonceBase64(3, source), "AAEC");
}

TEST(TransferUtilities, Base64DecodingWantsExactlyTheLength)
{
    std::array<std::uint8_t, 32> bytes {};
    const auto valid = base64FromBytes(bytes.data(), bytes.size());
    EXPECT_TRUE(bytesFromBase64Exactly(valid, bytes.data(), bytes.size()));

    // 31 bytes also encode to 44 characters, only with "==" at the end, so comparing text lengths
    // would not tell them from 32.
    std::array<std::uint8_t, 31> shorter {};
    const auto tooShort = base64FromBytes(shorter.data(), shorter.size());
    // The other texts carry extra data after the padding, lack the final "=", end in a character
    // outside the alphabet, or have the right length but hold padding alone.
    for (const auto& text : { tooShort, valid + "AAAA", valid.substr(0, 43), std::string(43, 'A') + "!", std::string(44, '=') })
        EXPECT_FALSE(bytesFromBase64Exactly(text, bytes.data(), bytes.size())) << text;
}

// No second generator stands behind the library's: an unusable source makes nothing.
TEST(TransferUtilities, UnusableRandomnessMakesNoNonceOrCode)
{
    test::ScriptedRandomSource source;
    source.usable = false;

    EXPECT_EQ(randomNonceBase64(32, source), "");
    EXPECT_EQ(randomSixDigitCode(source), "");
    // Both helpers must ask whether the source is usable before drawing, not discard a value
    // afterwards.
    EXPECT_EQ(source.draws(), 0);
}

} // namespace
} // namespace nolk::link
