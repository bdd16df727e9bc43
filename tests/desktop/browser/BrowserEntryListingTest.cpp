// The BROWSER page's list of one folder: order, which files are listed, the search and tag
// filters, and which row a refresh selects again.
#include "desktop/browser/BrowserEntryListing.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nolk::test
{
namespace
{
using desktop::BrowserEntry;
using desktop::BrowserEntryListing;
using Names = std::vector<std::string>;

// The parent row's file is the folder above, whose real name may be a temporary one, so the row is
// written as ".." to give the tables a fixed text.
Names namesOf(const std::vector<BrowserEntry>& entries)
{
    Names names;
    for (const auto& entry : entries)
        names.push_back(entry.isParent ? ".." : entry.file.getFileName().toStdString());
    return names;
}

// The content is a single letter, not audio: the listing tests need only names. A failed assertion
// ends this call but not the loop in SetUp.
void touch(const juce::File& file)
{
    ASSERT_TRUE(file.getParentDirectory().createDirectory());
    ASSERT_TRUE(file.replaceWithText("x")) << file.getFullPathName();
}

// Builds the same small tree for each test: "order" for sorting, "kinds" for what counts as listed
// audio, "search" for the name filter.
class BrowserEntryListingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const auto* name : { "order/B.wav", "order/a.wav", "order/C.aif", "kinds/Loud.WAV", "kinds/x.aiff.bak",
                                  "kinds/notes.txt", "kinds/.hidden.wav", "kinds/tone.flac", "kinds/tone.m4a",
                                  "search/909 Snare.wav", "search/Snare_909_tight.wav", "search/Snare.wav",
                                  "search/Kick 808.wav", "search/808_Kick_Hard.wav" })
            touch(tree.file(name));
        // "empty folder" contains none of the search words, so its presence in the results shows
        // that the query filters files and not folders.
        for (const auto* name : { "order/z", "kinds/.hiddenFolder", "search/empty folder" })
            ASSERT_TRUE(tree.file(name).createDirectory());
    }

    // Applies the search through the filter argument, as a query on the file name alone. The
    // lambda refers to `query`, which lives until listFolder returns.
    std::vector<BrowserEntry> list(const char* folder, const juce::String& query = {})
    {
        return BrowserEntryListing::listFolder(tree.file(folder), [&query](const juce::File& file) {
            return BrowserEntryListing::audioNamePassesSearch(file.getFileName(), query);
        });
    }

    TemporaryFolder tree;
};

TEST_F(BrowserEntryListingTest, ListsTheParentThenFoldersThenAudioFilesEachByNameIgnoringCase)
{
    // Plain character order would put "B.wav" before "a.wav"; the expected order does not. In
    // "kinds" the hidden file and folder, the text file and "x.aiff.bak" drop out. A query is
    // split into words that must all occur, in whatever order: "kick 808" finds
    // "808_Kick_Hard.wav", while "snare 909" leaves out "Snare.wav". Outer spaces do not count,
    // but quotation marks are searched for literally and so match nothing.
    const struct
    {
        const char* folder;
        const char* query;
        Names expected;
    } cases[] = {
        { "order", "", { "..", "z", "a.wav", "B.wav", "C.aif" } },
        { "kinds", "", { "..", "Loud.WAV", "tone.flac", "tone.m4a" } },
        { "search", " kick ", { "..", "empty folder", "808_Kick_Hard.wav", "Kick 808.wav" } },
        { "search", "kick", { "..", "empty folder", "808_Kick_Hard.wav", "Kick 808.wav" } },
        { "search", "snare 909", { "..", "empty folder", "909 Snare.wav", "Snare_909_tight.wav" } },
        { "search", "kick 808", { "..", "empty folder", "808_Kick_Hard.wav", "Kick 808.wav" } },
        { "search", "\"snare\"", { "..", "empty folder" } },
        { "search", "nothing matches", { "..", "empty folder" } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(namesOf(list(c.folder, c.query)), c.expected) << c.folder << " / '" << c.query << "'";
}

TEST_F(BrowserEntryListingTest, TheParentRowLeadsUpAndTheRootHasNone)
{
    const auto entries = list("order");
    ASSERT_FALSE(entries.empty());
    EXPECT_TRUE(entries[0].isParent);
    // The row carries the folder it leads to, not the one being listed. The next rows are the
    // folder "z" and then "a.wav".
    EXPECT_EQ(entries[0].file, tree.folder());
    EXPECT_TRUE(entries[1].isFolderRow());
    EXPECT_TRUE(entries[2].isAudioRow());

    // What the root holds depends on the machine, so only its first row is checked. The empty
    // filter shows that a listing works without one.
    const auto root = BrowserEntryListing::listFolder(juce::File("/"), {});
    ASSERT_FALSE(root.empty());
    EXPECT_FALSE(root[0].isParent) << "no .. at the root";

    // A folder that cannot be listed (gone) still offers its parent.
    EXPECT_EQ(namesOf(BrowserEntryListing::listFolder(tree.file("gone"), {})), Names { ".." });
}

TEST(BrowserEntryFilters, SupportedExtensionsAndTagFilters)
{
    // These files do not exist, so the answer must come from the name alone.
    for (const auto* name : { "a.wav", "a.WAV", "a.aif", "a.Aiff", "a.mp3", "a.flac", "a.ogg", "a.m4a" })
        EXPECT_TRUE(BrowserEntryListing::isSupportedAudioFile(juce::File("/x").getChildFile(name))) << name;
    // Only the last extension counts, and "wav" without a dot is a name with no extension.
    for (const auto* name : { "a.aiff.bak", "a.txt", "wav", "a.wav.zip", "a" })
        EXPECT_FALSE(BrowserEntryListing::isSupportedAudioFile(juce::File("/x").getChildFile(name))) << name;

    using Tags = std::vector<juce::String>;
    // Without filters a file passes, even untagged. With filters one shared tag is enough, so {
    // "BASS" } passes { "KICK", "BASS" }, and letter case is ignored.
    const struct
    {
        Tags fileTags;
        Tags filters;
        bool passes;
    } cases[] = {
        { {}, {}, true },
        { { "BASS" }, { "KICK", "BASS" }, true },
        { {}, { "KICK", "BASS" }, false },
        { { "snare" }, { "SNARE" }, true },
        { { "PIANO", "HIHAT" }, { "KICK" }, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(BrowserEntryListing::tagsPassFilters(c.fileTags, c.filters), c.passes)
            << c.fileTags.size() << " tags, " << c.filters.size() << " filters";
}

TEST_F(BrowserEntryListingTest, ARefreshSelectsTheSameRowAgainElseThePreviewedFileElseNone)
{
    const auto entries = list("order");
    const auto bWav = tree.file("order/B.wav");
    const auto cAif = tree.file("order/C.aif");
    const auto parentPath = tree.folder().getFullPathName();
    const struct
    {
        juce::String path;
        bool parent;
        juce::File previewed;
        int expected;
    } cases[] = {
        { cAif.getFullPathName(), false, {}, 4 },
        { parentPath, true, {}, 0 },
        // The same path without the parent flag is another row.
        { parentPath, false, {}, -1 },
        { tree.file("order/gone.wav").getFullPathName(), false, bWav, 3 },
        { {}, false, bWav, 3 },
        { {}, false, tree.file("order/gone.wav"), -1 },
        { {}, false, {}, -1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(BrowserEntryListing::entryToRestore(entries, c.path, c.parent, c.previewed), c.expected)
            << c.path << " parent " << c.parent << " previewed " << c.previewed.getFileName();
}

} // namespace
} // namespace nolk::test
