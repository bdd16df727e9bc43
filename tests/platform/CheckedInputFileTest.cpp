/*
 * Tries the checked ways of opening and reading a file on real paths in a temporary folder. The
 * first test covers refusals: paths that are not regular files, a missing file and one above the
 * size cap. The others follow a symbolic link and let a file grow while it is open. Each test
 * makes its own folder, so they share no state.
 */
#include "platform/CheckedInputFile.h"
#include "tests/support/HostilePaths.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{
using nolk::platform::CheckedInputFile;

TEST(CheckedInputFileTest, OnlyRegularFilesWithinTheCapAreOpened)
{
    nolk::test::TemporaryFolder folder;
    const nolk::test::HostilePaths hostile(folder, ".json");

    for (const auto& path : hostile.all())
    {
        SCOPED_TRACE(path.label);
        // Opening some kinds of path, such as a FIFO without a writer, can block for good, so the
        // checks run under a guard that turns a hang into a failure.
        EXPECT_TRUE(hostile.returnsPromptly([&] {
            CheckedInputFile opened(path.file, 1 << 20);
            EXPECT_FALSE(opened.isOpen());
            EXPECT_EQ(opened.refusal(), CheckedInputFile::Refusal::notRegularFile);
            EXPECT_TRUE(opened.refusalText().endsWith("is not a regular file")) << opened.refusalText();
            juce::String refusal;
            // The free functions have to refuse the same paths, and the text handed out must match
            // the one from the class.
            EXPECT_FALSE(nolk::platform::readCheckedFile(path.file, 1 << 20, &refusal).has_value());
            EXPECT_EQ(refusal, opened.refusalText());
            EXPECT_EQ(nolk::platform::openCheckedFileStream(path.file, 1 << 20), nullptr);
        }));
    }

    const auto missing = folder.file("missing.json");
    EXPECT_EQ(CheckedInputFile(missing, 10).refusal(), CheckedInputFile::Refusal::missing);

    const auto large = folder.file("large.json");
    // One byte decides: 101 bytes are refused with a cap of 100 and opened with a cap of 101, so
    // the cap itself is allowed.
    ASSERT_TRUE(large.replaceWithText(juce::String::repeatedString("x", 101)));
    EXPECT_EQ(CheckedInputFile(large, 100).refusal(), CheckedInputFile::Refusal::tooLarge);
    EXPECT_TRUE(CheckedInputFile(large, 101).isOpen());

    EXPECT_TRUE(nolk::platform::isCheckedFolder(folder.folder()));
    // Of these paths only the one labelled "a folder" may pass as a folder; the comparison expects
    // false for the others.
    for (const auto& path : hostile.all())
        EXPECT_EQ(nolk::platform::isCheckedFolder(path.file), juce::String(path.label) == "a folder") << path.label;
}

TEST(CheckedInputFileTest, ALinkToARegularFileIsFollowed)
{
    nolk::test::TemporaryFolder folder;
    const auto target = folder.file("target.txt");
    ASSERT_TRUE(target.replaceWithText("kick"));
    const auto link = folder.file("link.txt");
    ASSERT_EQ(::symlink(target.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);

    // A refused read becomes an empty string here, so it fails the comparison instead of throwing.
    EXPECT_EQ(nolk::platform::readCheckedFile(link, 100).value_or(""), "kick");
}

// What is read stops at the length the file had when it was opened, however it grows later.
TEST(CheckedInputFileTest, ReadsNoFurtherThanTheLengthAtOpening)
{
    nolk::test::TemporaryFolder folder;
    const auto file = folder.file("growing.txt");
    ASSERT_TRUE(file.replaceWithText("0123456789"));

    CheckedInputFile opened(file, 10);
    ASSERT_TRUE(opened.isOpen());
    // The file now holds 23 bytes, but the 10 seen at opening remain the limit for readAll and for
    // the stream taken below.
    ASSERT_TRUE(file.appendText("more and more"));
    EXPECT_EQ(opened.readAll().value_or(""), "0123456789");

    // Taking the stream hands over the open file, so `opened` counts as closed afterwards.
    auto stream = opened.takeStream();
    ASSERT_NE(stream, nullptr);
    EXPECT_FALSE(opened.isOpen());
    EXPECT_EQ(stream->getTotalLength(), 10);
    // From position 6 of 10 only 4 bytes are left, although 16 are asked for and the file on disk
    // has 17 more. The zeroed array supplies the terminator that the string comparison needs.
    ASSERT_TRUE(stream->setPosition(6));
    char tail[16] = {};
    EXPECT_EQ(stream->read(tail, sizeof tail), 4);
    EXPECT_STREQ(tail, "6789");
    EXPECT_TRUE(stream->isExhausted());
    EXPECT_EQ(stream->read(tail, sizeof tail), 0);
}
} // namespace
