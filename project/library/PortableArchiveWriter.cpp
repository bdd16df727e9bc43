/*
 * Packs a package folder into a zip file in two steps: collectPortableArchiveContent sorts what it
 * finds into entries and left-out paths, and writePortableArchive then writes the entries and
 * checks the result. Compressed sizes are known only after deflating, so the check reads the
 * finished file back. The same file is written at most three times: all entries deflated, then the
 * named ones stored, then everything stored.
 */
#include "project/library/PortableArchiveWriter.h"

#include "project/library/FolderEntries.h"
#include "project/library/PortableArchiveLayout.h"
#include "project/library/PortableArchivePaths.h"

#include <algorithm>

namespace nolk::project
{
namespace
{
constexpr int deflateLevel = 9;
constexpr int outputBufferBytes = 16384;

// The check sees the path with its backslashes replaced, as the archive would hold it, while the
// left-out list keeps the path as it was found.
void addFile(PortableArchiveContent& content, const juce::File& file, const juce::String& path)
{
    const auto archivePath = path.replaceCharacter('\\', '/');

    if (isSafeArchivePath(archivePath))
        content.entries.push_back({ file, archivePath });
    else
        content.leftOut.push_back(path);
}

// The path grows with the recursion, from "assets" to "assets/drums" and so on. Links are told
// apart before descending, which also keeps a link to a parent folder from making the walk
// endless.
void collectFolder(PortableArchiveContent& content, const juce::File& folder, const juce::String& path)
{
    for (const auto& entry : folderEntries(folder))
    {
        const auto entryPath = path + "/" + entry.getFileName();

        switch (entryKindOf(entry))
        {
            case EntryKind::folder:
                collectFolder(content, entry, entryPath);
                break;
            case EntryKind::regularFile:
                addFile(content, entry, entryPath);
                break;
            case EntryKind::symbolicLink:
            case EntryKind::other:
                content.leftOut.push_back(entryPath);
                break;
            // An entry can vanish between the listing and this look at it; it is then neither
            // packed nor reported.
            case EntryKind::missing:
                break;
        }
    }
}

bool writeEntries(const PortableArchiveContent& content, const juce::File& file, const std::vector<juce::String>& storedPaths)
{
    juce::ZipFile::Builder builder;

    for (const auto& entry : content.entries)
    {
        // The stored paths come from the directory of an archive written earlier and must equal
        // entry.path exactly; an entry that does not match is deflated again.
        const auto stored = std::find(storedPaths.begin(), storedPaths.end(), entry.path) != storedPaths.end();
        builder.addFile(entry.file, stored ? 0 : deflateLevel, entry.path);
    }

    // JUCE opens an existing file with the position at its end, hence the return to the start and
    // the truncation below.
    juce::FileOutputStream output(file, outputBufferBytes);

    // A second write replaces what the first left in the file.
    if (! output.openedOk() || ! output.setPosition(0) || output.truncate().failed()
        || ! builder.writeToStream(output, nullptr))
        return false;

    // Buffered bytes may fail to reach the disk only at the flush, so the status is read after it.
    output.flush();
    return output.getStatus().wasOk();
}
} // namespace

PortableArchiveContent collectPortableArchiveContent(const juce::File& package)
{
    PortableArchiveContent content;

    for (const auto* name : { "manifest.json", "project.json" })
    {
        const auto file = package.getChildFile(name);
        const auto kind = entryKindOf(file);

        if (kind == EntryKind::regularFile)
            content.entries.push_back({ file, name });
        else if (kind != EntryKind::missing)
            content.leftOut.push_back(name);
    }

    for (const auto* name : { "assets", "previews", "renders" })
    {
        const auto folder = package.getChildFile(name);
        const auto kind = entryKindOf(folder);

        if (kind == EntryKind::folder)
            collectFolder(content, folder, name);
        else if (kind != EntryKind::missing)
            content.leftOut.push_back(name);
    }

    return content;
}

bool writePortableArchive(const PortableArchiveContent& content, const juce::File& file, const PortableArchiveLimits& importLimits)
{
    if (! writeEntries(content, file, {}))
        return false;

    // The import refuses an entry that inflates beyond its ratio limit, and an archive that
    // unpacks to far more than its size; long silence deflates that well, so such entries
    // are written again uncompressed.
    const auto tooCompressed = entriesToStoreUncompressed(file, importLimits);

    // Two cases leave here: no entry was too compressed and the first archive stands, which gives
    // true, or the second write failed, which gives false.
    if (tooCompressed.empty() || ! writeEntries(content, file, tooCompressed))
        return tooCompressed.empty();

    // The second archive was judged by an estimate of its size; when that fell short,
    // nothing stays compressed.
    if (entriesToStoreUncompressed(file, importLimits).empty())
        return true;

    std::vector<juce::String> everyEntry;

    for (const auto& entry : content.entries)
        everyEntry.push_back(entry.path);

    // With each entry stored, its stored and unpacked sizes are equal, so none is above the ratio
    // and no further check follows.
    return writeEntries(content, file, everyEntry);
}

} // namespace nolk::project
