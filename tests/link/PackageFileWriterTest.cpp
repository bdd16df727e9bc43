/*
 * Checks which existing paths NolkPackageFileWriter agrees to open and that continuing a partial
 * file keeps its earlier bytes. The tests use real files and links in a temporary folder and
 * compare what is on disk afterwards, not just the return values.
 */
#include "link/NolkPackageFileWriter.h"
#include "tests/link/ReceiveHarness.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace nolk::link
{
namespace
{
using Opening = NolkPackageFileWriter::Opening;

TEST(PackageFileWriter, ANewPackageFileIsMadeExclusivelyAndAnExistingOneOnlyWhenItIsOurOwn)
{
    nolk::test::TemporaryFolder temporary;
    const auto target = temporary.file("outside/target.bin");
    ASSERT_TRUE(test::writeWholeFile(target, "TARGET"));
    const auto existing = temporary.file("existing.partial");
    ASSERT_TRUE(test::writeWholeFile(existing, "EXISTING"));
    const auto symbolic = temporary.file("symbolic.partial");
    ASSERT_TRUE(target.createSymbolicLink(symbolic, true));
    const auto hard = temporary.file("hard.partial");
    // A hard link is an ordinary file by type, so it has to be told apart in another way than a
    // symbolic link, such as by its link count.
    ASSERT_EQ(::link(target.getFullPathName().toRawUTF8(), hard.getFullPathName().toRawUTF8()), 0);
    const auto folder = temporary.file("folder.partial");
    ASSERT_TRUE(folder.createDirectory());

    struct Case
    {
        juce::File file;
        Opening opening;
        bool opens;
    };
    // createNew refuses whatever already has the name. createOrContinue takes the plain file but
    // neither link nor the folder.
    const Case cases[] { { existing, Opening::createNew, false },     { existing, Opening::createOrContinue, true },
                         { symbolic, Opening::createNew, false },     { symbolic, Opening::createOrContinue, false },
                         { hard, Opening::createOrContinue, false },  { folder, Opening::createOrContinue, false },
                         { temporary.file("new.partial"), Opening::createNew, true } };

    for (const auto& c : cases)
    {
        NolkPackageFileWriter writer;
        EXPECT_EQ(writer.open(c.file, c.opening), c.opens) << c.file.getFileName();
        const std::uint8_t byte = 'x';
        // After a refused open, write fails too, while close still reports success.
        EXPECT_EQ(writer.write(&byte, 1), c.opens);
        EXPECT_TRUE(writer.close());
    }

    EXPECT_EQ(test::readWholeFile(target), "TARGET");
    // One byte written at the start replaces only the E, which shows that continuing does not
    // truncate the file.
    EXPECT_EQ(test::readWholeFile(existing), "xXISTING");
}

TEST(PackageFileWriter, ContinuingKeepsTheBytesBeforeThePositionAndWritesPastTheBuffer)
{
    nolk::test::TemporaryFolder temporary;
    const auto file = temporary.file("package.partial");
    // Three full buffers and 17 bytes more, so the data does not end on a buffer boundary and
    // close has a remainder to deal with.
    const auto package = test::TestPackage::ofSize(3 * NolkPackageFileWriter::bufferBytes + 17);

    {
        NolkPackageFileWriter writer;
        ASSERT_TRUE(writer.open(file, Opening::createNew));
        ASSERT_TRUE(writer.write(package.bytes.data(), 1000));
        ASSERT_TRUE(writer.flush());
        // Read while the writer is still open: flush alone must have brought the bytes to the
        // file.
        EXPECT_EQ(file.getSize(), 1000);
    }

    NolkPackageFileWriter writer;
    ASSERT_TRUE(writer.open(file, Opening::createOrContinue));
    ASSERT_TRUE(writer.setPosition(1000));
    ASSERT_TRUE(writer.write(package.bytes.data() + 1000, package.bytes.size() - 1000));
    EXPECT_EQ(writer.position(), package.bytes.size());
    ASSERT_TRUE(writer.close());
    // The hash covers the whole file, so it also fails if reopening lost the first 1000 bytes.
    EXPECT_EQ(test::TestPackage::ofFile(file).sha256, package.sha256);
}

} // namespace
} // namespace nolk::link
