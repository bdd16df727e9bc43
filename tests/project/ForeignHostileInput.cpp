/*
 * Builds damaged archives and checks that importing them fails without leaving a trace. A case
 * carries a function that makes its bytes, the message expected and, where needed, a change to the
 * settings. The fixture writes the bytes to a temporary file, imports it, and compares snapshots
 * of the library and operations directories from before and after. A second check imports a valid
 * archive while chosen file writes are refused.
 */
#include "tests/project/ForeignHostileInput.h"

#include <memory>
#include <sys/stat.h>

namespace nolk::project::test
{

std::vector<ForgedZipEntry> forgedEntries(const nolk::test::ZipProjectFile& file)
{
    std::vector<ForgedZipEntry> entries;

    for (const auto& [name, bytes] : file.entries())
        entries.emplace_back(name, bytes, false);

    return entries;
}

// Returns the first entry of that name, or appends an empty one. The reference points into the
// vector, so adding another entry may invalidate it.
ForgedZipEntry& entryNamed(std::vector<ForgedZipEntry>& entries, const std::string& name)
{
    for (auto& entry : entries)
        if (entry.name == name)
            return entry;

    return entries.emplace_back(name, "", false);
}

std::vector<HostileCase> damagedEntryCases(const std::string& label, const std::string& entry, const ForgedArchive& forged)
{
    const auto message = label + " is damaged: " + entry + " does not match the archive's record of it.";
    // Turns a change to one entry into a function that builds the archive later. Everything is
    // captured by value, because the case runs after this function has returned.
    const auto spoiled = [forged, entry](std::function<void(ForgedZipEntry&)> spoil) {
        return [forged, entry, spoil] { return forged([&](auto& entries) { spoil(entryNamed(entries, entry)); }); };
    };

    // All three cases expect the same message. Flipping the lowest bit of the true checksum
    // guarantees a mismatch. The stored size is raised by 2 GiB, so 100 bytes of content are
    // recorded as 2147483748.
    return { { "flippedByte", spoiled([](ForgedZipEntry& e) { e.flippedStoredByte = 100; }), message },
             { "wrongChecksum", spoiled([](ForgedZipEntry& e) { e.recordedCrc = zipCrc32(e.content) ^ 1u; }), message },
             { "storedPastTheEnd",
               spoiled([](ForgedZipEntry& e) { e.recordedStoredSize = 0x80000000u + static_cast<std::uint32_t>(e.content.size()); }),
               message } };
}

void PrintTo(const HostileCase& c, std::ostream* out)
{
    *out << c.name;
}

ForeignHostileInputTest::ForeignHostileInputTest(std::string fileExtension) : extension(std::move(fileExtension))
{
    library().createDirectory();
    operations().createDirectory();
    ::chmod(operations().getFullPathName().toRawUTF8(), 0700);
}

// Takes the settings by value and creates a new service for each import, so no service object is
// shared between cases.
ProjectOperationResult ForeignHostileInputTest::importBytes(const std::string& bytes, ProjectLibraryOptions settings)
{
    const auto source = temporary.file("incoming/hostile." + extension);
    EXPECT_TRUE(writeBytes(source, bytes));
    return ProjectLibraryService(settings).importProject(source);
}

void ForeignHostileInputTest::expectRefusalChangesNothing(const std::string& code)
{
    auto settings = options();

    // The limit is optional, and calling an empty function would throw.
    if (GetParam().limit)
        GetParam().limit(settings);

    // The bytes are built before the snapshots, so that work cannot show up as a change made by
    // the import.
    const auto bytes = GetParam().bytes();
    const auto before = snapshotTree(library());
    const auto operationsBefore = snapshotTree(operations());

    const auto result = importBytes(bytes, settings);

    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.operation, "load");
    EXPECT_EQ(result.code, code);
    EXPECT_EQ(result.message, GetParam().message);
    EXPECT_EQ(snapshotTree(library()), before);
    EXPECT_EQ(snapshotTree(operations()), operationsBefore);
}

void ForeignHostileInputTest::expectFrameFailuresChangeNothing(const std::string& validArchive,
                                                               const std::vector<FrameFailureCase>& cases)
{
    for (const auto& c : cases)
    {
        // Each case gets its own file system, so one case's refusal does not carry over to the
        // next.
        auto files = std::make_shared<ScriptedFileSystem>();
        // The pattern is matched against the file name alone, not its path, and with case
        // counting.
        files->refuseWrite = [pattern = c.refusedFile](const juce::File& file)
        { return file.getFileName().matchesWildcard(pattern, false); };
        auto settings = options();
        settings.fileSystem = files;
        const auto before = snapshotTree(library());
        const auto operationsBefore = snapshotTree(operations());

        const auto result = importBytes(validArchive, settings);

        // One test runs all the cases, so each check adds the case's name, and a failed check does
        // not stop the remaining cases.
        EXPECT_FALSE(result.ok) << c.name;
        EXPECT_EQ(result.code, c.code) << c.name;
        EXPECT_EQ(result.message, c.message) << c.name;
        EXPECT_EQ(snapshotTree(library()), before) << c.name;
        EXPECT_EQ(snapshotTree(operations()), operationsBefore) << c.name;
    }
}

} // namespace nolk::project::test
