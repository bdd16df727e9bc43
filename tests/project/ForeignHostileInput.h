#pragma once

#include "project/ProjectLibraryService.h"
#include "tests/project/LibraryTestSupport.h"
#include "tests/project/ZipTestFiles.h"
#include "tests/support/ZipProjectFile.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace nolk::project::test
{

// The entries of an archive built by a test, as a forger writes them: stored, no compression.
std::vector<ForgedZipEntry> forgedEntries(const nolk::test::ZipProjectFile& file);

// The entry of that name, added empty when there is none.
ForgedZipEntry& entryNamed(std::vector<ForgedZipEntry>& entries, const std::string& name);

// An archive of another application that an import must refuse with `message`.
struct HostileCase
{
    HostileCase(std::string caseName, std::function<std::string()> archiveBytes, std::string expectedMessage,
                std::function<void(ProjectLibraryOptions&)> lowerLimits = {})
        : name(std::move(caseName)), bytes(std::move(archiveBytes)), message(std::move(expectedMessage)),
          limit(std::move(lowerLimits))
    {
    }

    std::string name;
    std::function<std::string()> bytes;
    std::string message;
    // Lowers the limits of the library.
    std::function<void(ProjectLibraryOptions&)> limit;
};

void PrintTo(const HostileCase& c, std::ostream* out);

// A valid archive of the format, changed by the function given.
using ForgedArchive = std::function<std::string(const std::function<void(std::vector<ForgedZipEntry>&)>&)>;

// Archives of which `entry` is not what the archive records: a byte flipped after its
// checksum was taken, a wrong checksum, a record whose stored data runs 2 GiB past the end of
// the file. Each is refused with `label` + " is damaged: " + entry + " does not match the
// archive's record of it.".
std::vector<HostileCase> damagedEntryCases(const std::string& label, const std::string& entry, const ForgedArchive& forged);

// A file-system step of the import frame made to fail.
struct FrameFailureCase
{
    std::string name;
    std::string refusedFile; // a wildcard for the file names whose writing fails
    std::string code;
    std::string message;
};

// Imports hostile archives of one format (by its file extension) into a library whose
// operations folder is private, and checks that a refusal changes nothing there.
class ForeignHostileInputTest : public LibraryFixture, public testing::WithParamInterface<HostileCase>
{
protected:
    explicit ForeignHostileInputTest(std::string fileExtension);

    ProjectOperationResult importBytes(const std::string& bytes, ProjectLibraryOptions settings);

    // The parameter's archive, within its limits, fails with code `code` and its message and
    // leaves the library and the operations folder byte for byte as they were.
    void expectRefusalChangesNothing(const std::string& code);

    // Each case's failing step gives its code and message, and changes nothing.
    void expectFrameFailuresChangeNothing(const std::string& validArchive, const std::vector<FrameFailureCase>& cases);

private:
    std::string extension;
};

} // namespace nolk::project::test
