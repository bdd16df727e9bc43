// The library's project list (the recent-projects menu and the settings list) and the removal
// of a listed project, which deletes only a real package directly inside the library.
#include "desktop/controller/DesktopProjectLibraryList.h"

#include "tests/support/TemporaryFolder.h"

#include "domain/ProjectModel.h"
#include "project/ProjectDocument.h"
#include "project/ProjectLibraryService.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{
using namespace nolk;

// A package that loads, or without project.json one that is no package at all.
juce::File makePackage(const juce::File& folder, const juce::String& name, bool withProject = true)
{
    const auto package = folder.getChildFile(name);
    if (!withProject)
    {
        // EXPECT is used in this function because a failing ASSERT returns without a value, which
        // does not compile in a function that returns a file.
        EXPECT_TRUE(package.createDirectory());
        // The manifest alone is not enough to be listed; the first list test relies on this for
        // "Half.nolkstudio".
        EXPECT_TRUE(package.getChildFile("manifest.json").replaceWithText("{}"));
        return package;
    }
    const test::TemporaryFolder staging;
    // Saving through the real library service gives the package the contents that the loading
    // check of the list looks for.
    const auto saved = project::ProjectLibraryService().savePackage(
        project::ProjectDocument(domain::createDefaultDesktopProject()), package, staging.folder(), juce::File());
    EXPECT_TRUE(saved.ok) << saved.message;
    return package;
}

// The order follows symlink: first what the link points to, then where the link is made. It yields
// false if the link cannot be made, for example because something already exists at that place.
bool link(const juce::File& target, const juce::File& at)
{
    return ::symlink(target.getFullPathName().toRawUTF8(), at.getFullPathName().toRawUTF8()) == 0;
}

// The library is a subfolder of the temporary folder, which leaves room beside it for packages and
// files that lie outside the library.
class DesktopProjectLibraryListTest : public ::testing::Test
{
protected:
    test::TemporaryFolder folder;
    juce::File library = folder.file("library");
    // The folder is made here and not in a constructor because a fatal ASSERT in SetUp keeps the
    // test body from running.
    void SetUp() override { ASSERT_TRUE(library.createDirectory()); }
};

TEST_F(DesktopProjectLibraryListTest, NewestFirstWithoutExtensionsAndOnlyPackages)
{
    // The upper-case ending checks that the extension is matched, and cut from the shown name,
    // without regard to case.
    const auto song = makePackage(library, "Song.NOLKSTUDIO");
    const auto beat = makePackage(library, "Beat.nolkstudio");
    // Both packages are made moments apart, so their dates are set by hand. Months count from 0 in
    // juce::Time: month 0 is January and month 5 is June, which puts Beat before Song.
    ASSERT_TRUE(song.setLastModificationTime(juce::Time(2024, 0, 1, 10, 0)));
    ASSERT_TRUE(beat.setLastModificationTime(juce::Time(2024, 5, 1, 10, 0)));
    // Four entries that must not be listed follow: a plain file with the right ending, a folder
    // with a manifest but no project.json, an empty folder, and a complete package whose name
    // lacks the ending.
    ASSERT_TRUE(library.getChildFile("Plain.nolkstudio").replaceWithText("a file"));
    makePackage(library, "Half.nolkstudio", false);
    ASSERT_TRUE(library.getChildFile("Empty.nolkstudio").createDirectory());
    makePackage(library, "Other folder");

    const auto recent = desktop::recentProjectMenuItems(library);
    ASSERT_EQ(recent.size(), 2u);
    EXPECT_EQ(recent[0], std::pair(juce::String("Beat"), beat));
    EXPECT_EQ(recent[1], std::pair(juce::String("Song"), song));
    EXPECT_EQ(desktop::projectLibraryItems(library).size(), 2u);
}

// A package whose project.json cannot be read stays listed (loading it says why) and is marked;
// written again it is taken for a good one.
TEST_F(DesktopProjectLibraryListTest, APackageThatCannotBeLoadedIsMarked)
{
    const auto good = makePackage(library, "Good.nolkstudio");
    const auto broken = makePackage(library, "Broken.nolkstudio");
    const auto projectJson = broken.getChildFile("project.json");
    // The whole text is kept so that the package can be repaired later; its first half is no
    // complete JSON document.
    const auto whole = projectJson.loadFileAsString();
    ASSERT_TRUE(projectJson.replaceWithText(whole.substring(0, whole.length() / 2)));
    // The dates are set after the rewrite, since replacing a file can move the modification time
    // of its folder and so change the order.
    ASSERT_TRUE(good.setLastModificationTime(juce::Time(2024, 5, 1, 10, 0)));
    ASSERT_TRUE(broken.setLastModificationTime(juce::Time(2024, 0, 1, 10, 0)));

    auto items = desktop::projectLibraryItems(library);
    ASSERT_EQ(items.size(), 2u);
    for (const auto& item : items)
        EXPECT_EQ(item.loadable, item.file == good) << item.name;
    auto recent = desktop::recentProjectMenuItems(library);
    ASSERT_EQ(recent.size(), 2u);
    EXPECT_EQ(recent[0], std::pair(juce::String("Good"), good));
    // The mark is part of the menu text alone; the file in the pair is still the real package, so
    // choosing the entry can try to load it.
    EXPECT_EQ(recent[1], std::pair(juce::String("Broken  (CANNOT BE LOADED)"), broken));

    ASSERT_TRUE(projectJson.replaceWithText(whole));
    items = desktop::projectLibraryItems(library);
    // No order is checked here because the rewrite may have changed the date of the repaired
    // package.
    for (const auto& item : items)
        EXPECT_TRUE(item.loadable) << item.name;
}

TEST_F(DesktopProjectLibraryListTest, EveryPackageIsListedAndAMissingLibraryHasNone)
{
    // The large number would expose a limit on the length of the menu.
    for (int i = 0; i < 200; ++i)
        makePackage(library, "Project " + juce::String(i) + ".nolkstudio");
    EXPECT_EQ(desktop::recentProjectMenuItems(library).size(), 200u);
    // A library folder that does not exist gives an empty list and no error.
    EXPECT_TRUE(desktop::recentProjectMenuItems(folder.file("missing")).empty());
    EXPECT_TRUE(desktop::projectLibraryItems(folder.file("missing")).empty());
}

TEST_F(DesktopProjectLibraryListTest, RemovalRefusesAnythingButAPackageDirectlyInTheLibrary)
{
    const auto elsewhere = makePackage(folder.folder(), "Elsewhere.nolkstudio");
    const auto linked = library.getChildFile("Linked.nolkstudio");
    // The link has the right ending and leads to a complete package, so only the fact that it is a
    // link speaks against it.
    ASSERT_TRUE(link(elsewhere, linked));
    ASSERT_TRUE(library.getChildFile("Sub").createDirectory());
    // This package is complete too, but its parent is "Sub" and not the library.
    const auto deep = makePackage(library.getChildFile("Sub"), "Deep.nolkstudio");
    const auto bare = library.getChildFile("Bare.nolkstudio");
    ASSERT_TRUE(bare.createDirectory());
    const auto linkedLibrary = folder.file("library link");
    ASSERT_TRUE(link(library, linkedLibrary));
    const auto throughLinkedParent = makePackage(folder.folder(), "Outside.nolkstudio");

    // The path is what removal is asked for, and mustStay is what a wrong deletion would take. For
    // a link that is its target, which would vanish if removal followed the link.
    struct Case
    {
        const char* name;
        juce::File path;
        juce::File mustStay;
    };
    const std::vector<Case> refused {
        { "a link to a package elsewhere", linked, elsewhere },
        { "a package two levels deep", deep, deep },
        { "a package folder without a manifest", bare, bare },
        { "the library itself", library, library },
        { "the library through a link", linkedLibrary, library },
        { "a package outside", throughLinkedParent, throughLinkedParent },
        { "nothing", {}, library },
    };
    for (const auto& c : refused)
    {
        SCOPED_TRACE(c.name);
        // A refusal has to be reported as false as well as leave the files in place.
        EXPECT_FALSE(desktop::deleteLibraryPackage(library, c.path));
        EXPECT_TRUE(c.mustStay.exists());
    }
    // The folder's existence alone would not show that its contents survived, so a file inside it
    // is checked too.
    EXPECT_TRUE(elsewhere.getChildFile("project.json").existsAsFile());

    // A real package goes; a link inside it to an outside file leaves that file alone.
    const auto outsideFile = folder.file("keep me.txt");
    ASSERT_TRUE(outsideFile.replaceWithText("precious"));
    const auto real = makePackage(library, "Real.nolkstudio");
    ASSERT_TRUE(real.getChildFile("assets").createDirectory());
    ASSERT_TRUE(link(outsideFile, real.getChildFile("assets/linked.wav")));
    // This second link leads to the temporary folder that holds the library,
    // "Elsewhere.nolkstudio" and the text file, so a recursive deletion that followed it would
    // remove them all.
    ASSERT_TRUE(link(folder.folder(), real.getChildFile("assets/linked folder")));
    EXPECT_TRUE(desktop::deleteLibraryPackage(library, real));
    EXPECT_FALSE(real.exists());
    EXPECT_EQ(outsideFile.loadFileAsString(), "precious");
    EXPECT_TRUE(elsewhere.isDirectory());
}
} // namespace
