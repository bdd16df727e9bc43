/*
 * Checks how a transfer's resume record is written to text and read back, and which texts and
 * tokens are refused. The round-trip tests push a record through resumeStateText and
 * resumeStateFromText and compare fields, including the chunk index that is computed rather than
 * trusted. The others feed malformed JSON to the resume reader and the frame payload parser, and
 * try near misses against a stored token digest.
 */
#include "link/NolkResumeState.h"
#include "link/NolkTransferJson.h"
#include "link/NolkTransferUtilities.h"
#include "tests/support/HostileJsonTexts.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

namespace nolk::link
{
namespace
{

TEST(ResumeState, TheLastChunkIndexIsDerivedFromTheCommittedBytes)
{
    struct Case
    {
        std::uint64_t committed;
        std::uint64_t chunkSize;
        std::int64_t lastIndex;
    };
    // The index counts from 0 over chunks rounded up: 1,048,577 bytes fill one chunk of 1,048,576
    // and begin a second, so the last index is 1. Nothing committed, or a chunk size of 0, gives
    // -1 instead of a division by zero.
    const Case cases[] { { 0, 1'048'576, -1 },       { 1, 1'048'576, 0 },         { 1'048'576, 1'048'576, 0 },
                         { 1'048'577, 1'048'576, 1 }, { 3'145'728, 1'048'576, 2 }, { 500, 0, -1 } };

    for (const auto& c : cases)
    {
        EXPECT_EQ(lastChunkIndexFor(c.committed, c.chunkSize), c.lastIndex) << c.committed << " / " << c.chunkSize;

        // What the file says about it is not read.
        NolkTransferRecord record;
        record.transferId = "t";
        record.committedOffset = c.committed;
        record.chunkSize = c.chunkSize;
        // No case expects 77, so a loader that passed this value through would fail every one of
        // them.
        record.lastChunkIndex = 77;
        const auto loaded = resumeStateFromText(resumeStateText(record, juce::File("/x")));
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->lastChunkIndex, c.lastIndex);
    }
}

TEST(ResumeState, WhatIsWrittenReadsBackAndMissingValuesTakeTheirFallbacks)
{
    NolkTransferRecord record;
    record.transferId = "transfer";
    record.projectId = "project";
    // The quotation marks check that the writer escapes text, since unescaped they would end the
    // JSON string early.
    record.projectName = "Groove \"one\"";
    record.sourceFormat = "pallo";
    record.packageSha256 = std::string(64, 'e');
    record.resumeTokenHash = sha256Hex("token");
    // The three times differ, so a reader that swapped two of them would be caught.
    record.createdAt = 1'700'000'000'123;
    record.updatedAt = 1'700'000'001'456;
    record.expiresAt = 1'700'001'800'123;
    record.packageBytes = 3'670'016;
    record.chunkSize = 1'048'576;
    record.committedOffset = 2'097'152;

    const auto loaded = resumeStateFromText(resumeStateText(record, juce::File("/x/package.pallo.partial")));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->transferId, record.transferId);
    EXPECT_EQ(loaded->projectId, record.projectId);
    EXPECT_EQ(loaded->projectName, record.projectName);
    EXPECT_EQ(loaded->sourceFormat, "pallo");
    EXPECT_EQ(loaded->packageSha256, record.packageSha256);
    EXPECT_EQ(loaded->resumeTokenHash, record.resumeTokenHash);
    EXPECT_EQ(loaded->createdAt, record.createdAt);
    EXPECT_EQ(loaded->updatedAt, record.updatedAt);
    EXPECT_EQ(loaded->expiresAt, record.expiresAt);
    EXPECT_EQ(loaded->packageBytes, record.packageBytes);
    EXPECT_EQ(loaded->chunkSize, record.chunkSize);
    EXPECT_EQ(loaded->committedOffset, record.committedOffset);
    // Never set on the record: 2,097,152 committed bytes are two whole chunks of 1,048,576, so the
    // last index is 1.
    EXPECT_EQ(loaded->lastChunkIndex, 1);

    const auto empty = resumeStateFromText("{}");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->sourceFormat, "nolkstudio");
    EXPECT_EQ(empty->chunkSize, 1'048'576u);
    EXPECT_EQ(empty->packageBytes, 0u);
    EXPECT_EQ(empty->expiresAt, 0);

    // A time of the wrong type falls back to 0 without the whole record being refused.
    const auto badTimes = resumeStateFromText(R"({"createdAt": "yesterday", "expiresAt": 5})");
    ASSERT_TRUE(badTimes);
    EXPECT_EQ(badTimes->createdAt, 0);

    // These are refused outright, unlike "{}": the root must be an object, and the last text is
    // well-formed JSON whose arrays are nested too deeply.
    for (const char* text : { "", "[1]", "not json", "{\"a\": [[[[[[1]]]]]]}" })
        EXPECT_FALSE(resumeStateFromText(text)) << text;
}

// The texts that once crashed the parser behind the bounded pre-check, as a resume file and as a
// peer's frame payload.
TEST(ResumeState, TheHostileJsonTextsAreRefused)
{
    // The same text goes through both readers, which signal refusal differently: an empty optional
    // for the resume file, a void value for the payload.
    for (const auto& [label, text] : nolk::test::hostileJsonTexts())
    {
        EXPECT_FALSE(resumeStateFromText(text)) << label;
        EXPECT_TRUE(parseJsonPayload(std::vector<std::uint8_t>(text.begin(), text.end())).isVoid()) << label;
    }
}

TEST(ResumeState, ATokenMatchesOnlyTheDigestWrittenAsSixtyFourHexDigits)
{
    const auto digest = sha256Hex("the token");
    EXPECT_TRUE(sha256HexMatches(digest, "the token"));
    // Upper-case hex digits stand for the same digest, so letter case must not matter.
    EXPECT_TRUE(sha256HexMatches(juce::String(digest).toUpperCase().toStdString(), "the token"));
    EXPECT_FALSE(sha256HexMatches(digest, "the token "));
    EXPECT_FALSE(sha256HexMatches(digest, ""));
    // A record without a stored digest must not accept an empty token.
    EXPECT_FALSE(sha256HexMatches("", ""));
    // One byte short here and one byte too long on the next line: a correct prefix is not enough.
    EXPECT_FALSE(sha256HexMatches(digest.substr(0, 62), "the token"));
    EXPECT_FALSE(sha256HexMatches(digest + "00", "the token"));
    std::string notHex(63, '0');
    // The length is right at 64 characters, so only the check of the digits themselves can refuse
    // this one.
    notHex.push_back('g');
    EXPECT_FALSE(sha256HexMatches(notHex, "the token"));
}

} // namespace
} // namespace nolk::link
