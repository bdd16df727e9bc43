#include "project/library/PortableArchiveExtraction.h"

#include "project/PackageFileSystem.h"
#include "project/json/AssetPathsInJson.h"
#include "project/library/CheckedZipArchive.h"
#include "project/library/FolderEntries.h"
#include "project/library/PortableArchiveLayout.h"
#include "project/library/PortableArchivePaths.h"
#include "sequencer/BoundedJsonParser.h"

#include <algorithm>
#include <set>

namespace nolk::project
{
namespace
{
ArchiveExtractionResult failedAt(ArchiveExtraction outcome, juce::String entry = {})
{
    return { outcome, std::move(entry), {} };
}

ArchiveExtraction checkEntries(const CheckedZipArchive& zip, const PortableArchiveLimits& limits)
{
    juce::int64 totalBytes = 0;

    for (int i = 0; i < zip.entryCount(); ++i)
    {
        const auto name = zip.entryName(i);

        if (! isSafeArchivePath(name))
            return ArchiveExtraction::unsafePath;

        if (name.endsWithChar('/'))
            continue;

        if (zip.declaredSize(i) > limits.maximumEntryBytes)
            return ArchiveExtraction::tooLarge;

        totalBytes += zip.declaredSize(i);

        if (totalBytes > limits.maximumTotalBytes)
            return ArchiveExtraction::tooLarge;
    }

    return ArchiveExtraction::extracted;
}

// The files the package's project document names, as paths inside `package`; none when the
// archive has no readable project.json (the validation then says what is wrong).
ArchiveExtractionResult referencedFiles(CheckedZipArchive& zip, const juce::File& package, std::set<juce::String>& files)
{
    const auto index = zip.findEntry("project.json");

    if (index < 0 || zip.declaredSize(index) > static_cast<std::int64_t>(sequencer::JsonParseLimits {}.maximumBytes))
        return {};

    std::string text;
    const auto read = zip.readEntry(index, text);

    if (read == ZipEntryRead::damaged)
        return failedAt(ArchiveExtraction::damaged, "project.json");

    if (read != ZipEntryRead::complete)
        return {};

    if (const auto paths = assetPathsNamedInJson(text))
        for (const auto& path : *paths)
            files.insert(package.getChildFile(juce::String::fromUTF8(path.c_str())).getFullPathName());

    return {};
}

// Every entry to write, by index, within `budget` bytes: the two documents and the assets the
// project names first, then the package's other files (unused assets, previews, renders) in the
// archive's order while they fit; the others are left out. False when the documents and the
// named assets alone exceed the budget.
bool chooseEntriesToWrite(const CheckedZipArchive& zip, const juce::File& package, const std::set<juce::String>& referenced,
                          std::int64_t budget, std::vector<int>& written, std::int64_t& writtenBytes,
                          std::vector<juce::String>& leftOut)
{
    std::vector<int> others;
    writtenBytes = 0;

    for (int i = 0; i < zip.entryCount(); ++i)
    {
        const auto name = zip.entryName(i);

        if (name.endsWithChar('/'))
            continue;

        if (name == "manifest.json" || name == "project.json" || referenced.count(package.getChildFile(name).getFullPathName()) > 0)
        {
            written.push_back(i);
            writtenBytes += zip.declaredSize(i);
        }
        else
        {
            others.push_back(i);
        }
    }

    if (writtenBytes > budget)
        return false;

    for (const auto i : others)
    {
        if (zip.declaredSize(i) <= budget - writtenBytes)
        {
            written.push_back(i);
            writtenBytes += zip.declaredSize(i);
        }
        else
        {
            leftOut.push_back(zip.entryName(i));
        }
    }

    // Written in the archive's order, so that the file is read front to back.
    std::sort(written.begin(), written.end());
    return true;
}

bool fitsFreeSpace(std::int64_t bytes, const PackageFileSystem& files, const juce::File& package,
                   const std::vector<juce::File>& alsoNeedsRoomIn)
{
    if (bytes > files.freeBytesOnVolume(package))
        return false;

    for (const auto& folder : alsoNeedsRoomIn)
        if (bytes > files.freeBytesOnVolume(folder))
            return false;

    return true;
}

// Writes the entry as `target`, held to the size it declares and to its checksum.
ArchiveExtraction streamEntry(CheckedZipArchive& zip, int index, const juce::File& target)
{
    if (target.exists() && ! target.deleteFile())
        return ArchiveExtraction::entryFailed;

    juce::FileOutputStream output(target, 65536);

    if (! output.openedOk())
        return ArchiveExtraction::entryFailed;

    const auto copied = zip.copyEntry(index, output);

    if (copied == ZipEntryRead::longerThanDeclared)
        return ArchiveExtraction::tooLarge;

    if (copied == ZipEntryRead::damaged)
        return ArchiveExtraction::damaged;

    output.flush();

    if (copied != ZipEntryRead::complete || output.getStatus().failed())
        return ArchiveExtraction::entryFailed;

    return ArchiveExtraction::extracted;
}

ArchiveExtractionResult extractEntries(CheckedZipArchive& zip, const juce::File& package, const std::vector<int>& entries)
{
    for (const auto i : entries)
    {
        const auto name = zip.entryName(i);
        const auto target = package.getChildFile(name);

        // A name such as "assets/." would name a folder of the package itself.
        if (! target.isAChildOf(package) || entryKindOf(target) == EntryKind::folder)
            return failedAt(ArchiveExtraction::entryFailed, name);

        if (! target.getParentDirectory().createDirectory().wasOk())
            return failedAt(ArchiveExtraction::folderFailed, name);

        if (const auto outcome = streamEntry(zip, i, target); outcome != ArchiveExtraction::extracted)
            return failedAt(outcome, name);
    }

    return {};
}
} // namespace

ArchiveExtractionResult extractPortableArchive(const juce::File& archive, const juce::File& package, const PortableArchiveLimits& limits,
                                               const PackageFileSystem& files, const std::vector<juce::File>& alsoNeedsRoomIn)
{
    auto opening = ZipArchiveOpening::notAnArchive;
    const auto zip = CheckedZipArchive::open(archive, { limits.maximumEntryCount, limits.maximumCentralDirectoryBytes }, opening);

    switch (opening)
    {
        case ZipArchiveOpening::notAnArchive:
            return failedAt(ArchiveExtraction::empty);
        case ZipArchiveOpening::tooManyEntries:
        case ZipArchiveOpening::directoryTooLarge:
            return failedAt(ArchiveExtraction::tooLarge);
        case ZipArchiveOpening::damaged:
            return failedAt(ArchiveExtraction::damaged);
        case ZipArchiveOpening::opened:
            break;
    }

    if (const auto outcome = checkEntries(*zip, limits); outcome != ArchiveExtraction::extracted)
        return failedAt(outcome);

    // Entries that share their data, or that decompress far beyond what deflate gives honest
    // content, would write many times the archive's size; duplicate names would let one entry
    // silently replace another.
    if (const auto fault = findArchiveLayoutFault(archive, zip->directory()))
        return failedAt(fault->kind == ArchiveLayoutFault::Kind::overCompressed ? ArchiveExtraction::overCompressed
                                                                                : ArchiveExtraction::damaged,
                        fault->entry);

    std::set<juce::String> referenced;

    if (auto refused = referencedFiles(*zip, package, referenced); refused.outcome != ArchiveExtraction::extracted)
        return refused;

    ArchiveExtractionResult result;
    std::vector<int> entries;
    std::int64_t writtenBytes = 0;

    if (! chooseEntriesToWrite(*zip, package, referenced, largestUnpackedBytes(archive.getSize(), limits), entries,
                               writtenBytes, result.leftOut))
        return failedAt(ArchiveExtraction::unpacksTooLarge);

    if (! fitsFreeSpace(writtenBytes, files, package, alsoNeedsRoomIn))
        return failedAt(ArchiveExtraction::noSpace);

    if (auto written = extractEntries(*zip, package, entries); written.outcome != ArchiveExtraction::extracted)
        return written;

    return result;
}

} // namespace nolk::project
