#include "project/library/PortableArchiveExtraction.h"

#include "project/library/FolderEntries.h"
#include "project/library/PortableArchiveLayout.h"
#include "project/library/PortableArchivePaths.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace nolk::project
{
namespace
{
juce::String entryName(const juce::ZipFile::ZipEntry& entry)
{
    return entry.filename.replaceCharacter('\\', '/');
}

ArchiveExtraction checkEntries(const juce::ZipFile& zip, const juce::File& package, const PortableArchiveLimits& limits)
{
    if (zip.getNumEntries() > limits.maximumEntryCount)
        return ArchiveExtraction::tooLarge;

    juce::int64 totalBytes = 0;

    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        const auto* entry = zip.getEntry(i);

        if (entry == nullptr)
            continue;

        const auto name = entryName(*entry);

        if (! isSafeArchivePath(name))
            return ArchiveExtraction::unsafePath;

        if (name.endsWithChar('/'))
            continue;

        if (entry->uncompressedSize > limits.maximumEntryBytes)
            return ArchiveExtraction::tooLarge;

        totalBytes += entry->uncompressedSize;

        if (totalBytes > limits.maximumTotalBytes)
            return ArchiveExtraction::tooLarge;
    }

    return totalBytes > package.getBytesFreeOnVolume() ? ArchiveExtraction::tooLarge : ArchiveExtraction::extracted;
}

// Reads at most one byte past the declared size, so a forged entry costs no more than that.
ArchiveExtraction streamEntry(juce::InputStream& input, const juce::File& target, juce::int64 declaredSize)
{
    if (target.exists() && ! target.deleteFile())
        return ArchiveExtraction::entryFailed;

    juce::FileOutputStream output(target, 65536);

    if (! output.openedOk())
        return ArchiveExtraction::entryFailed;

    std::array<char, 65536> buffer {};
    juce::int64 written = 0;

    for (;;)
    {
        const auto wanted = std::min<juce::int64>(static_cast<juce::int64>(buffer.size()), declaredSize - written + 1);
        const int count = input.read(buffer.data(), static_cast<int>(wanted));

        if (count < 0)
            return ArchiveExtraction::entryFailed;

        if (count == 0)
            break;

        written += count;

        if (written > declaredSize)
            return ArchiveExtraction::tooLarge;

        if (! output.write(buffer.data(), static_cast<std::size_t>(count)))
            return ArchiveExtraction::entryFailed;
    }

    output.flush();

    if (written != declaredSize || output.getStatus().failed())
        return ArchiveExtraction::entryFailed;

    return ArchiveExtraction::extracted;
}

ArchiveExtraction writeEntries(juce::ZipFile& zip, const juce::File& package)
{
    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        const auto* entry = zip.getEntry(i);

        if (entry == nullptr)
            continue;

        const auto name = entryName(*entry);

        if (name.endsWithChar('/'))
            continue;

        const auto target = package.getChildFile(name);

        // A name such as "assets/." would name a folder of the package itself.
        if (! target.isAChildOf(package) || entryKindOf(target) == EntryKind::folder)
            return ArchiveExtraction::entryFailed;

        if (! target.getParentDirectory().createDirectory().wasOk())
            return ArchiveExtraction::folderFailed;

        std::unique_ptr<juce::InputStream> input(zip.createStreamForEntry(i));

        if (input == nullptr)
            return ArchiveExtraction::entryFailed;

        if (const auto outcome = streamEntry(*input, target, entry->uncompressedSize); outcome != ArchiveExtraction::extracted)
            return outcome;
    }

    return ArchiveExtraction::extracted;
}
} // namespace

ArchiveExtraction extractPortableArchive(const juce::File& archive, const juce::File& package,
                                         const PortableArchiveLimits& limits)
{
    switch (inspectArchiveTail(archive, limits.maximumCentralDirectoryBytes))
    {
        case ArchiveTail::notAnArchive:
            return ArchiveExtraction::empty;
        case ArchiveTail::directoryTooLarge:
            return ArchiveExtraction::tooLarge;
        case ArchiveTail::usable:
            break;
    }

    juce::ZipFile zip(archive);

    if (zip.getNumEntries() == 0)
        return ArchiveExtraction::empty;

    if (const auto outcome = checkEntries(zip, package, limits); outcome != ArchiveExtraction::extracted)
        return outcome;

    // Entries that share their data, or that decompress far beyond what deflate gives honest
    // content, would write many times the archive's size; duplicate names would let one entry
    // silently replace another.
    if (! hasHonestArchiveLayout(archive, zip))
        return ArchiveExtraction::damaged;

    return writeEntries(zip, package);
}

} // namespace nolk::project
