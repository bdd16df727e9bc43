#include "link/NolkResumeState.h"
#include "tests/link/ReceiveHarness.h"

#include <gtest/gtest.h>

namespace nolk::link
{
namespace
{
using test::ReceiveHarness;

constexpr std::int64_t hourMs = 3'600'000;

// What an earlier session left in the transfer root, each folder last changed at `changedAt`.
struct LeftFolder
{
    std::string name;
    // Empty: no resume.json.
    std::string resumeText;
    bool withPackageFile;
    std::int64_t changedAt;
    bool stays;
};

std::string stateExpiringAt(std::int64_t expiresAt)
{
    NolkTransferRecord record;
    record.transferId = "left";
    record.sourceFormat = "nolkstudio";
    record.packageBytes = 10;
    record.chunkSize = 1'048'576;
    record.packageSha256 = std::string(64, 'a');
    record.expiresAt = expiresAt;
    // Where the package file is is no business of the state: the folder's own is meant.
    return resumeStateText(record, juce::File("/nowhere/package.nolkstudioprojpkg.partial"));
}

TEST(StaleTransferPurge, AtSessionStartAbandonedExpiredAndEmptiedTransfersGoAndTheRestStays)
{
    ReceiveHarness receiver;
    const auto now = ReceiveHarness::startMs;
    const std::vector<LeftFolder> folders {
        { "abandoned-25h", "", false, now - 25 * hourMs, false },
        { "abandoned-1h", "", false, now - hourMs, true },
        { "expired", stateExpiringAt(now - 1), true, now, false },
        { "expiring-later", stateExpiringAt(now + 10 * 60'000), true, now - 25 * hourMs, true },
        { "package-gone", stateExpiringAt(now + 10 * 60'000), false, now, false },
        { "unreadable-state", "{", true, now, false },
    };

    const auto root = receiver.transferRoot();

    for (const auto& left : folders)
    {
        const auto folder = root.getChildFile(left.name);
        ASSERT_TRUE(folder.createDirectory());

        if (! left.resumeText.empty())
        {
            ASSERT_TRUE(test::writeWholeFile(folder.getChildFile("resume.json"), left.resumeText));
        }

        if (left.withPackageFile)
        {
            ASSERT_TRUE(test::writeWholeFile(folder.getChildFile("package.nolkstudioprojpkg.partial"), "0123456789"));
        }

        ASSERT_TRUE(folder.setLastModificationTime(juce::Time(left.changedAt)));
    }

    // A package file that is a link counts as missing; a link or a file in the root is no
    // transfer of ours, and what it leads to is never touched.
    const auto outside = receiver.temporary.file("outside");
    ASSERT_TRUE(test::writeWholeFile(outside.getChildFile("keep.bin"), "KEEP"));
    const auto linkedPackage = root.getChildFile("package-linked");
    ASSERT_TRUE(test::writeWholeFile(linkedPackage.getChildFile("resume.json"), stateExpiringAt(now + 60'000)));
    ASSERT_TRUE(outside.getChildFile("keep.bin").createSymbolicLink(linkedPackage.getChildFile("package.nolkstudioprojpkg.partial"), true));
    ASSERT_TRUE(outside.createSymbolicLink(root.getChildFile("linked-folder"), true));
    ASSERT_TRUE(outside.setLastModificationTime(juce::Time(now - 48 * hourMs)));
    ASSERT_TRUE(test::writeWholeFile(root.getChildFile("stray.txt"), "stray"));

    receiver.start();

    EXPECT_EQ(ReceiveHarness::entryNames(root),
              (std::vector<std::string> { "abandoned-1h", "expiring-later", "linked-folder", "stray.txt" }));
    EXPECT_EQ(test::readWholeFile(outside.getChildFile("keep.bin")), "KEEP");
    EXPECT_EQ(ReceiveHarness::entryNames(outside), std::vector<std::string> { "keep.bin" });
}

} // namespace
} // namespace nolk::link
