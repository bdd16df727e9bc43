/*
 * Turns a folder on disk into the rows of a file list and answers which row is selected.
 * readFolder does the disk scan and entriesFor builds the rows from its result, so a new filter
 * can be applied without reading the folder again; listFolder does both at once. The search and
 * tag rules are separate tests that a caller can combine into the audioFilePasses callback. The
 * functions are static and keep no state between calls. Instrument rows are not made here, but the
 * selection rules allow for them.
 */
#include "desktop/browser/BrowserEntryListing.h"

#include <algorithm>
#include <array>

namespace nolk::desktop
{

namespace
{
constexpr std::array<const char*, 7> supportedExtensions { ".wav", ".aif", ".aiff", ".mp3", ".flac", ".ogg", ".m4a" };

// Names that differ only in case compare equal, and std::sort does not fix the order of equal
// elements, so "Kick.wav" and "kick.wav" may come out either way round.
void sortByNameIgnoringCase(std::vector<juce::File>& files)
{
    std::sort(files.begin(), files.end(), [](const juce::File& a, const juce::File& b) {
        return a.getFileName().compareIgnoreCase(b.getFileName()) < 0;
    });
}

// Asks the disk on each call: a listed file that has since been deleted no longer matches. Parent
// rows and folders never do.
bool existsAsSameFile(const BrowserEntry& entry, const juce::File& file)
{
    return !entry.isParent && entry.file.existsAsFile() && entry.file.getFullPathName() == file.getFullPathName();
}
} // namespace

bool BrowserEntryListing::isSupportedAudioFile(const juce::File& file)
{
    // The extension includes its dot, as the entries of the table do.
    const auto extension = file.getFileExtension().toLowerCase();
    return std::any_of(supportedExtensions.begin(), supportedExtensions.end(),
                       [&extension](const char* supported) { return extension == supported; });
}

bool BrowserEntryListing::audioNamePassesSearch(const juce::String& fileName, const juce::String& searchText)
{
    const auto query = searchText.trim().toLowerCase();
    if (query.isEmpty())
        return true;
    const auto name = fileName.toLowerCase();
    if (name.contains(query))
        return true;
    // The words may occur in any order and anywhere in the name: "kick 808" is not a piece of
    // "808_Kick_01.wav", but both words are found, so the file passes. The empty third argument
    // means that quotes do not group words.
    juce::StringArray words;
    words.addTokens(query, " \t\r\n", {});
    for (const auto& word : words)
        if (word.isNotEmpty() && !name.contains(word))
            return false;
    return true;
}

bool BrowserEntryListing::tagsPassFilters(const std::vector<juce::String>& fileTags,
                                          const std::vector<juce::String>& activeFilters)
{
    if (activeFilters.empty())
        return true;
    return std::any_of(activeFilters.begin(), activeFilters.end(), [&fileTags](const juce::String& filter) {
        return std::any_of(fileTags.begin(), fileTags.end(),
                           [&filter](const juce::String& tag) { return tag.equalsIgnoreCase(filter); });
    });
}

BrowserFolderContent BrowserEntryListing::readFolder(const juce::File& folder, const std::function<bool()>& stop)
{
    BrowserFolderContent content;
    for (const auto& child : juce::RangedDirectoryIterator(folder, false, "*",
                                                           juce::File::findFilesAndDirectories
                                                               | juce::File::ignoreHiddenFiles))
    {
        // Checked before each child, so a long scan reacts quickly. The partial content is still
        // sorted and returned with no mark that it is incomplete; the caller has to check its own
        // stop condition.
        if (stop && stop())
            break;
        const auto file = child.getFile();
        // Files with other extensions match neither branch and are left out.
        if (child.isDirectory())
            content.folders.push_back(file);
        else if (isSupportedAudioFile(file))
            content.audioFiles.push_back(file);
    }
    sortByNameIgnoringCase(content.folders);
    sortByNameIgnoringCase(content.audioFiles);
    return content;
}

std::vector<BrowserEntry> BrowserEntryListing::entriesFor(const juce::File& folder, const BrowserFolderContent& content,
                                                          const std::function<bool(const juce::File&)>& audioFilePasses)
{
    std::vector<BrowserEntry> entries;
    const auto parent = folder.getParentDirectory();
    // At the root, getParentDirectory returns the root itself, so the comparison keeps a ".." row
    // from leading back to the same folder.
    if (parent.exists() && parent != folder)
        entries.push_back({ parent, {}, true, false });
    for (const auto& file : content.folders)
        entries.push_back({ file, {}, false, false });
    for (const auto& file : content.audioFiles)
        if (!audioFilePasses || audioFilePasses(file))
            entries.push_back({ file, {}, false, false });
    return entries;
}

std::vector<BrowserEntry> BrowserEntryListing::listFolder(const juce::File& folder,
                                                          const std::function<bool(const juce::File&)>& audioFilePasses)
{
    return entriesFor(folder, readFolder(folder), audioFilePasses);
}

int BrowserEntryListing::entryToRestore(const std::vector<BrowserEntry>& entries, const juce::String& rememberedPath,
                                        bool rememberedParent, const juce::File& previewedFile)
{
    if (rememberedPath.isNotEmpty())
        for (std::size_t index = 0; index < entries.size(); ++index)
            if (entries[index].isParent == rememberedParent && entries[index].file.getFullPathName() == rememberedPath)
                return static_cast<int>(index);
    // Also reached when the remembered row has disappeared, for example because a filter now hides
    // it.
    if (previewedFile.existsAsFile())
        for (std::size_t index = 0; index < entries.size(); ++index)
            if (existsAsSameFile(entries[index], previewedFile))
                return static_cast<int>(index);
    return -1;
}

bool BrowserEntryListing::rowDrawnSelected(const std::vector<BrowserEntry>& entries, int selectedIndex,
                                           const juce::File& previewedFile, int rowIndex)
{
    if (rowIndex < 0 || rowIndex >= static_cast<int>(entries.size()))
        return false;
    if (rowIndex == selectedIndex)
        return true;
    const auto& row = entries[static_cast<std::size_t>(rowIndex)];
    // With a valid selection the preview plays no part. Instrument rows are left out of the path
    // comparison and are drawn selected by index alone.
    if (selectedIndex >= 0 && selectedIndex < static_cast<int>(entries.size()))
    {
        const auto& selected = entries[static_cast<std::size_t>(selectedIndex)];
        return !selected.isInstrument && !row.isInstrument && selected.isParent == row.isParent
               && selected.file.getFullPathName() == row.file.getFullPathName();
    }
    // Reached when selectedIndex is -1 or past the end of the list, which counts as nothing
    // selected.
    return !row.isInstrument && previewedFile.existsAsFile() && existsAsSameFile(row, previewedFile);
}

} // namespace nolk::desktop
