#include "project/library/PortableArchiveWriter.h"

#include "project/library/FolderEntries.h"
#include "project/library/PortableArchivePaths.h"

namespace nolk::project
{
namespace
{
constexpr int deflateLevel = 9;
constexpr int outputBufferBytes = 16384;

void addFile(PortableArchiveContent& content, const juce::File& file, const juce::String& path)
{
    const auto archivePath = path.replaceCharacter('\\', '/');

    if (isSafeArchivePath(archivePath))
        content.entries.push_back({ file, archivePath });
    else
        content.leftOut.push_back(path);
}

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
            case EntryKind::missing:
                break;
        }
    }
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

bool writePortableArchive(const PortableArchiveContent& content, const juce::File& file)
{
    juce::ZipFile::Builder builder;

    for (const auto& entry : content.entries)
        builder.addFile(entry.file, deflateLevel, entry.path);

    juce::FileOutputStream output(file, outputBufferBytes);

    if (! output.openedOk() || ! builder.writeToStream(output, nullptr))
        return false;

    output.flush();
    return output.getStatus().wasOk();
}

} // namespace nolk::project
