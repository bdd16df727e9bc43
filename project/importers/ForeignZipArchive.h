#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace nolk::project
{

class CheckedZipArchive;
class ForeignImportBudget;
struct ForeignImportContext;
struct ForeignImportLimits;

// The zip archive of another application's project, opened once for one import through the
// checked zip reader: its directory within the library's archive limit, its entries counted
// against the import's limits, every entry read held to its declared size and charged to the
// import's byte budget. Entry names are only looked up, never used as paths.
class ForeignZipArchive
{
public:
    // Throws std::runtime_error with `unreadableMessage` when the source is no zip archive,
    // lists no entry or more than the limits allow, or has a directory beyond the limit.
    ForeignZipArchive(const ForeignImportContext& context, const std::string& unreadableMessage);
    ForeignZipArchive(const juce::File& archive, const ForeignImportLimits& limits,
                      std::int64_t maximumDirectoryBytes, ForeignImportBudget& budget,
                      const std::string& unreadableMessage);
    ~ForeignZipArchive();

    ForeignZipArchive(const ForeignZipArchive&) = delete;
    ForeignZipArchive& operator=(const ForeignZipArchive&) = delete;

    const ForeignImportLimits& limits() const noexcept { return importLimits; }

    // Whether an entry of exactly this name ('\' read as '/') exists; a symbolic link does not
    // count.
    bool contains(const juce::String& entryPath) const;

    // The names of the entries, in archive order and with '\' read as '/', listed once for
    // matching by pattern; symbolic links are left out, as if they were missing.
    std::vector<juce::String> entryNames() const;

    // The bytes of the entry named exactly `entryPath`, which declares at most `maximumBytes`.
    // Throws sourceLabel + " is missing " + entryPath when there is none, "Could not read "
    // + entryPath + " from the " + sourceLabel + "." when it declares more, passes the budget,
    // cannot be opened, is empty, or is longer or shorter than it declares, and sourceLabel +
    // " is damaged: " + entryPath + " does not match the archive's record of it." when its
    // checksum or where its data lies is not what the archive records.
    std::string read(const juce::String& entryPath, const std::string& sourceLabel, std::int64_t maximumBytes);

private:
    std::unique_ptr<CheckedZipArchive> zip;
    const ForeignImportLimits& importLimits;
    ForeignImportBudget& budget;
};

// The entry's bytes, within the sample cap of the import (see ForeignZipArchive::read).
std::string readZipEntry(ForeignZipArchive& zip, const juce::String& entryPath, const std::string& sourceLabel);

// The entry's JSON value: read within the JSON document cap, and parsed only when it is UTF-8
// without a zero byte and nested within the parser's limit; a number beyond a double's range
// reads as +-infinity, an integer beyond the 64-bit range as a double. Throws what
// readZipEntry throws, and "Could not parse " + entryPath + " from the " + sourceLabel + ": "
// + why + "." when it is no JSON or the literal null ("it is not valid JSON at line 3, column
// 14"). A value of any other kind is returned for the caller to judge.
juce::var readJsonEntry(ForeignZipArchive& zip, const juce::String& entryPath, const std::string& sourceLabel);

} // namespace nolk::project
