#include "project/library/PortableArchiveExtraction.h"

#include "project/library/CheckedZipArchive.h"
#include "project/library/FolderEntries.h"
#include "project/library/PortableArchiveLayout.h"
#include "project/library/PortableArchivePaths.h"

namespace nolk::project
{
namespace
{
ArchiveExtraction checkEntries(const CheckedZipArchive& zip, const juce::File& package, const PortableArchiveLimits& limits)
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

    return totalBytes > package.getBytesFreeOnVolume() ? ArchiveExtraction::tooLarge : ArchiveExtraction::extracted;
}

// Writes the entry as `target`, held to the size it declares.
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

    output.flush();

    if (copied != ZipEntryRead::complete || output.getStatus().failed())
        return ArchiveExtraction::entryFailed;

    return ArchiveExtraction::extracted;
}

ArchiveExtraction extractEntries(CheckedZipArchive& zip, const juce::File& package)
{
    for (int i = 0; i < zip.entryCount(); ++i)
    {
        const auto name = zip.entryName(i);

        if (name.endsWithChar('/'))
            continue;

        const auto target = package.getChildFile(name);

        // A name such as "assets/." would name a folder of the package itself.
        if (! target.isAChildOf(package) || entryKindOf(target) == EntryKind::folder)
            return ArchiveExtraction::entryFailed;

        if (! target.getParentDirectory().createDirectory().wasOk())
            return ArchiveExtraction::folderFailed;

        if (const auto outcome = streamEntry(zip, i, target); outcome != ArchiveExtraction::extracted)
            return outcome;
    }

    return ArchiveExtraction::extracted;
}
} // namespace

ArchiveExtraction extractPortableArchive(const juce::File& archive, const juce::File& package,
                                         const PortableArchiveLimits& limits)
{
    auto opening = ZipArchiveOpening::notAnArchive;
    const auto zip = CheckedZipArchive::open(
        archive, { limits.maximumEntryCount, limits.maximumCentralDirectoryBytes }, opening);

    switch (opening)
    {
        case ZipArchiveOpening::notAnArchive:
            return ArchiveExtraction::empty;
        case ZipArchiveOpening::tooManyEntries:
        case ZipArchiveOpening::directoryTooLarge:
            return ArchiveExtraction::tooLarge;
        case ZipArchiveOpening::opened:
            break;
    }

    if (const auto outcome = checkEntries(*zip, package, limits); outcome != ArchiveExtraction::extracted)
        return outcome;

    // Entries that share their data, or that decompress far beyond what deflate gives honest
    // content, would write many times the archive's size; duplicate names would let one entry
    // silently replace another.
    if (! hasHonestArchiveLayout(archive, zip->zipFile()))
        return ArchiveExtraction::damaged;

    return extractEntries(*zip, package);
}

} // namespace nolk::project
