// Which paths an agent may name to the BROWSER page, and the sample search's bounded walk.
#include "desktop/browser/BrowserMcpPathPolicy.h"
#include "desktop/browser/BrowserSampleFinder.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace nolk::test
{
namespace
{

using desktop::BrowserMcpPathPolicy;
using desktop::BrowserSampleFinder;

// Builds a real folder tree, since a link can only be judged by where it leads, then checks one
// policy against a table of paths: both roots, folders below them, and paths that must be refused.
TEST(BrowserMcpPathPolicyTest, OnlyTheHomeFolderAndSlotsWithoutHiddenPartsOrLinksOutAreReachable)
{
    TemporaryFolder root;
    const auto home = root.file("home");
    const auto kitSlot = root.file("tmp/kit");
    ASSERT_TRUE(home.getChildFile("Samples/Drums").createDirectory());
    ASSERT_TRUE(home.getChildFile(".ssh").createDirectory());
    ASSERT_TRUE(home.getChildFile("Samples/.cache/deep").createDirectory());
    ASSERT_TRUE(kitSlot.getChildFile("hats").createDirectory());
    ASSERT_TRUE(root.file("elsewhere").createDirectory());
    // This path lies under home and has no hidden part, so only following the link to its target
    // can get it refused.
    ASSERT_EQ(symlink("/etc", home.getChildFile("Samples/etc").getFullPathName().toRawUTF8()), 0);
    // This link leaves home too, but ends in the slot: a target may lie under a different root
    // than the link itself.
    ASSERT_EQ(symlink(kitSlot.getFullPathName().toRawUTF8(),
                      home.getChildFile("Samples/kit-link").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ(symlink(root.file("elsewhere").getFullPathName().toRawUTF8(),
                      kitSlot.getChildFile("out").getFullPathName().toRawUTF8()), 0);

    const BrowserMcpPathPolicy policy(home, { kitSlot });
    const struct
    {
        juce::File file;
        bool allowed;
    } cases[] = {
        { home, true },
        { home.getChildFile("Samples/Drums"), true },
        { home.getChildFile("Samples/kit-link"), true }, // resolves into the slot
        { kitSlot, true },
        { kitSlot.getChildFile("hats"), true },
        { juce::File("/etc"), false },
        { juce::File("/"), false },
        { home.getChildFile(".ssh"), false },
        { home.getChildFile("Samples/.cache/deep"), false },
        { home.getChildFile("Samples/etc"), false },
        { kitSlot.getChildFile("out"), false },
        { root.file("elsewhere"), false },
        { home.getChildFile("missing"), false },
        { juce::File(), false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(policy.allows(c.file), c.allowed) << c.file.getFullPathName();

    // The same folder is allowed above, so the slot list passed in is what opens it.
    EXPECT_FALSE(BrowserMcpPathPolicy(home, {}).allows(kitSlot.getChildFile("hats")));
}

TEST(BrowserSampleFinderTest, ALinkCycleEndsAndTheWalkStopsAtItsLimitOrBudget)
{
    TemporaryFolder root;
    const auto kit = root.file("kit");
    ASSERT_TRUE(kit.getChildFile("a").createDirectory());
    ASSERT_TRUE(kit.getChildFile("a/Kick.wav").create());
    ASSERT_TRUE(kit.getChildFile(".hidden.wav").create());
    // Followed without end, the link would give a/loop/a/Kick.wav, a/loop/a/loop/a/Kick.wav and so
    // on, all the same file.
    ASSERT_EQ(symlink(kit.getFullPathName().toRawUTF8(), kit.getChildFile("a/loop").getFullPathName().toRawUTF8()), 0);

    BrowserSampleFinder::Request request;
    request.folder = kit;
    request.recursive = true;
    const auto cycled = BrowserSampleFinder::find(request, {});
    // Ends the test on a wrong count, so element 0 is not read from an empty result. Listing
    // .hidden.wav as well would make it two.
    ASSERT_EQ(cycled.matches.size(), 1u);
    EXPECT_EQ(cycled.matches[0].file.getFileName(), "Kick.wav");

    const auto many = root.file("many");
    ASSERT_TRUE(many.createDirectory());
    constexpr int fileCount = 50000;
    // Even numbers become WAVs and odd ones text files (hit0.wav, hit1.txt), so 25000 files can
    // match and the folder is large enough to use up the entry budget.
    for (int i = 0; i < fileCount; ++i)
        ASSERT_TRUE(many.getChildFile("hit" + juce::String(i) + (i % 2 == 0 ? ".wav" : ".txt")).create());
    request.folder = many;
    request.limit = 5;
    const auto limited = BrowserSampleFinder::find(request, {});
    EXPECT_EQ(limited.matches.size(), 5u);
    // Five matches need few entries when half are WAVs; a walk that listed the whole folder before
    // applying the limit would visit 50000.
    EXPECT_LT(limited.entriesVisited, 100);

    // No file name contains this query, so the limit is never reached and only the budget can end
    // the walk.
    request.limit = 500;
    request.query = "no such name";
    const auto budgeted = BrowserSampleFinder::find(request, {});
    EXPECT_TRUE(budgeted.matches.empty());
    EXPECT_EQ(budgeted.entriesVisited, BrowserSampleFinder::defaultEntryBudget);
}

} // namespace
} // namespace nolk::test
