/*
 * Checks that the folder in which imports and inspections unpack their files is open to its owner
 * alone, and is refused when it is a link, a plain file or another user's. Some tests call the
 * folder's preparation directly; others prepare a bad folder or umask, run a service operation,
 * and then look at error codes, modes and leftover entries. They rely on POSIX calls, and the
 * umask they change belongs to the whole process.
 */
#include "project/PrivateFolder.h"
#include "project/ProjectLibraryService.h"
#include "tests/project/LibraryTestSupport.h"
#include "tests/project/ZipTestFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace nolk::project;
using namespace nolk::project::test;

namespace
{
// lstat does not follow a link, so a link reports its own mode. The mask drops the file type and
// keeps the permission bits; a path that cannot be read gives 0, which no check here accepts.
unsigned int modeOf(const juce::File& folder)
{
    struct stat status {};
    return ::lstat(folder.getFullPathName().toRawUTF8(), &status) == 0 ? status.st_mode & 07777u : 0u;
}

// Sets the process's umask for one test.
class UmaskOverride
{
public:
    // umask returns the old mask as it sets the new one, and the destructor puts that back even
    // when a failed assertion leaves the scope early.
    explicit UmaskOverride(mode_t mask) : previous(::umask(mask)) {}
    ~UmaskOverride() { ::umask(previous); }

private:
    mode_t previous;
};

class WorkFolderSecurityTest : public LibraryFixture
{
protected:
    juce::File archive() const { return temporary.file("incoming/Beat.nolkstudio"); }

    void writeArchive() const
    {
        ASSERT_TRUE(writeForgedZip(archive(), { { "manifest.json", "{}" }, { "project.json", projectText(projectNamed("Beat")) } }));
    }
};

TEST_F(WorkFolderSecurityTest, TheOperationsFolderIsMadeOwnerOnlyWhateverTheUmask)
{
    writeArchive();
    {
        // With a umask of 0 the system removes no permission bits, so 0700 can only come from the
        // mode the code itself asks for.
        UmaskOverride openUmask(0);
        ASSERT_TRUE(service().importArchiveFile(archive()).ok);
    }

    EXPECT_EQ(modeOf(operations()), 0700u);
    EXPECT_NE(modeOf(packageNamed("Beat")) & 0077u, 0u) << "the package itself gets the usual mode";
}

TEST_F(WorkFolderSecurityTest, AnOperationsFolderOpenToOthersIsClosedBeforeUse)
{
    ASSERT_TRUE(operations().createDirectory().wasOk());
    // The umask does not apply to chmod, so the folder really is open to everyone before the
    // import.
    ASSERT_EQ(::chmod(operations().getFullPathName().toRawUTF8(), 0777), 0);
    writeArchive();

    ASSERT_TRUE(service().importArchiveFile(archive()).ok);
    EXPECT_EQ(modeOf(operations()), 0700u);
}

TEST_F(WorkFolderSecurityTest, ALinkPlantedAsTheOperationsFolderIsNotWrittenThrough)
{
    ASSERT_TRUE(outside().createDirectory().wasOk());
    ASSERT_TRUE(makeLink(operations(), outside()));
    writeArchive();
    // This package stands in the library itself, which is why it is the one entry expected there
    // at the end.
    const auto source = savedPackage("Song");

    const auto archiveImport = service().importArchiveFile(archive());
    const auto folderImport = service().importPackageDirectory(source);
    const auto inspection = service().inspectProject(archive());

    EXPECT_EQ(archiveImport.code, "extract-directory-failed");
    EXPECT_EQ(archiveImport.message, "Could not create a temporary extraction directory.");
    EXPECT_EQ(folderImport.code, "import-copy-failed");
    EXPECT_EQ(folderImport.message, "Could not import the selected project package.");
    EXPECT_EQ(inspection.code, "extract-directory-failed");
    EXPECT_EQ(inspection.operation, "inspect");
    // The link's target must stay empty, so the refusal has to come before the first file is
    // written.
    EXPECT_TRUE(entryNames(outside()).empty());
    EXPECT_EQ(entryNames(library()), std::vector<std::string> { "Song.nolkstudio" });
}

TEST_F(WorkFolderSecurityTest, AFolderOwnedByAnotherUserIsNotUsed)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only the superuser can hand a folder to another user";

    ASSERT_TRUE(operations().createDirectory().wasOk());
    // The chosen id only has to differ from the user running the test, which is the superuser
    // here.
    ASSERT_EQ(::chown(operations().getFullPathName().toRawUTF8(), 65534, 65534), 0);
    writeArchive();

    EXPECT_FALSE(PrivateFolder::prepare(operations()));
    EXPECT_EQ(service().importArchiveFile(archive()).code, "extract-directory-failed");
    EXPECT_TRUE(entryNames(operations()).empty());
}

TEST_F(WorkFolderSecurityTest, MissingFoldersAboveArePrivateToo)
{
    const auto deep = temporary.file("a/b/c");
    // None of a, b and c exists yet, and with an open umask each must be given its mode
    // explicitly.
    UmaskOverride openUmask(0);

    ASSERT_TRUE(PrivateFolder::prepare(deep));
    EXPECT_EQ(modeOf(temporary.file("a")), 0700u);
    EXPECT_EQ(modeOf(temporary.file("a/b")), 0700u);
    EXPECT_EQ(modeOf(deep), 0700u);
    EXPECT_TRUE(PrivateFolder::prepare(deep)) << "an existing private folder is used as it is";
}

TEST_F(WorkFolderSecurityTest, APlainFileIsNoFolder)
{
    ASSERT_TRUE(writeBytes(temporary.file("plain"), "x"));

    EXPECT_FALSE(PrivateFolder::prepare(temporary.file("plain")));
    // A path below the file must fail without the file being replaced by a folder.
    EXPECT_FALSE(PrivateFolder::prepare(temporary.file("plain/below")));
    EXPECT_EQ(readBytes(temporary.file("plain")), "x");
}
} // namespace
