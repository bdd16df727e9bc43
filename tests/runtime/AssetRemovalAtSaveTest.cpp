/*
 * Checks which asset files a save may leave out of the package: those that neither the project nor
 * the undo history names, together with assets marked for removal. Marks build up between saves,
 * and a save then drops the ones it carried out. Paths are compared without regard to case or
 * redundant separators, so the tests mix spellings on purpose.
 */
#include "runtime/AssetRemovalAtSave.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace nolk::runtime
{
namespace
{
domain::AudioAssetReference assetAt(const std::string& path)
{
    domain::AudioAssetReference reference;
    reference.assetId = path;
    reference.packageRelativeAssetPath = path;
    return reference;
}

void createFiles(const nolk::test::TemporaryFolder& package, std::initializer_list<const char*> relativePaths)
{
    // A failed assertion in a helper ends only the helper, so the test itself would carry on.
    for (const auto* path : relativePaths)
        ASSERT_TRUE(package.file(path).create().wasOk());
}
} // namespace

TEST(AssetRemovalAtSave, LeavesOutOnlyFilesNothingNamesWhateverTheSpelling)
{
    nolk::test::TemporaryFolder package;
    nolk::test::TemporaryFolder staging;
    createFiles(package, { "assets/kept.wav", "assets/Used.wav", "assets/unused.wav" });
    createFiles(staging, { "assets/staged-unused.wav" });
    // A folder among the assets must not appear in the result, which lists files only.
    ASSERT_TRUE(package.file("assets/folder").createDirectory().wasOk());

    AssetRemovalAtSave removal;
    removal.mark(assetAt("assets/marked.wav"));
    removal.mark(assetAt("assets//MARKED.wav"));
    EXPECT_EQ(removal.marked().size(), 1u) << "one file under two spellings is marked once";
    removal.setUndoHistoryAssetPaths([] { return std::vector<std::string> { "assets/kept.wav" }; });

    // Used.wav is kept although the project spells it "assets/./used.wav", and kept.wav because
    // the undo history names it. The result runs through the folders in order and then the marks,
    // so marked.wav appears although it is in neither folder. The empty third folder adds nothing.
    const auto unreferenced = removal.unreferencedPaths({ "assets/./used.wav" },
                                                        { package.folder(), staging.folder(), {} });

    EXPECT_EQ(unreferenced, (std::vector<std::string> { "assets/unused.wav", "assets/staged-unused.wav",
                                                        "assets/marked.wav" }));
}

TEST(AssetRemovalAtSave, LeavesOutNothingWhenTheUndoHistoryCannotSay)
{
    nolk::test::TemporaryFolder package;
    createFiles(package, { "assets/unused.wav" });
    AssetRemovalAtSave removal;
    // An empty optional means that the history is unknown, unlike an empty list, which would mean
    // that it names no files.
    removal.setUndoHistoryAssetPaths([] { return std::optional<std::vector<std::string>> {}; });

    EXPECT_TRUE(removal.unreferencedPaths({}, { package.folder() }).empty());
}

TEST(AssetRemovalAtSave, ASaveUnmarksWhatItLeftOutAndKeepsMarksStillNamed)
{
    AssetRemovalAtSave removal;
    removal.mark(assetAt("assets/gone.wav"));
    removal.mark(assetAt("assets/still-named.wav"));
    // A reference without a path leaves no mark, as the count of one below shows.
    removal.mark(assetAt(""));

    // The spelling differs in case from the mark, which must be dropped all the same.
    removal.forgetRemoved({ "assets/GONE.wav" });

    ASSERT_EQ(removal.marked().size(), 1u);
    EXPECT_EQ(removal.marked().front().packageRelativeAssetPath, "assets/still-named.wav");
    removal.forgetMarks();
    EXPECT_TRUE(removal.marked().empty());
}

} // namespace nolk::runtime
