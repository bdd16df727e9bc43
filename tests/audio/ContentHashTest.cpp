// The content hash that names stored audio: SHA-256 in lower-case hexadecimal, read in blocks
// that a caller can stop.
#include "audio/samples/ContentHash.h"

#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace nolk::audio
{
namespace
{

TEST(ContentHashTest, KnownDigestsAndWhatIsNoHash)
{
    nolk::test::TemporaryFolder folder;
    const auto abc = folder.file("abc.bin");
    ASSERT_TRUE(abc.replaceWithText("abc"));
    // The file is created with no bytes, so it must get the digest of empty input, while a file
    // that does not exist gets no digest at all.
    const auto empty = folder.file("empty.bin");
    ASSERT_TRUE(empty.create().wasOk());

    EXPECT_EQ(ContentHash::ofFile(abc), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(ContentHash::ofFile(empty), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(ContentHash::ofFile(folder.file("missing.bin")), std::nullopt);

    EXPECT_TRUE(ContentHash::isWellFormed(*ContentHash::ofFile(abc)));
    // The last string is the real digest of "abc" with only its final letter in upper case, so it
    // fails for its case and not for its length.
    for (const auto* text : { "", "ABC", "../assets", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015aD" })
        EXPECT_FALSE(ContentHash::isWellFormed(text)) << text;
}

TEST(ContentHashTest, ALongFileReportsItsFractionAndStopsWhenAsked)
{
    nolk::test::TemporaryFolder folder;
    const auto file = folder.file("long.bin");
    // Three MiB plus 17 bytes leave a short tail, which has to be reported as well: four fractions
    // in all, the last one exactly 1.0.
    juce::MemoryBlock bytes(3 * 1024 * 1024 + 17, true);
    ASSERT_TRUE(file.replaceWithData(bytes.getData(), bytes.getSize()));

    std::vector<double> fractions;
    EXPECT_TRUE(ContentHash::ofFile(file, [&](double fraction) {
                    fractions.push_back(fraction);
                    return true;
                }).has_value());
    ASSERT_EQ(fractions.size(), 4u);
    EXPECT_DOUBLE_EQ(fractions.back(), 1.0);

    // Returning false at the first fraction of 0.5 or more ends the read, and a stopped read
    // yields no hash rather than one of the part read.
    EXPECT_EQ(ContentHash::ofFile(file, [](double fraction) { return fraction < 0.5; }), std::nullopt);
}

} // namespace
} // namespace nolk::audio
