#pragma once

#include "desktop/browser/BrowserEntry.h"

#include <functional>
#include <vector>

namespace nolk::desktop
{

// What one folder holds for the BROWSER page: its folders and its audio files, each A-Z.
struct BrowserFolderContent
{
    std::vector<juce::File> folders;
    std::vector<juce::File> audioFiles;

    bool operator==(const BrowserFolderContent&) const = default;
};

// How the BROWSER page lists one folder: the ".." row (not at the root), every folder A-Z, then
// the audio files that pass the filter A-Z. Names compare ignoring case; hidden files are skipped
// and symbolic links followed. Folders are never filtered.
class BrowserEntryListing
{
public:
    // ".wav", ".aif", ".aiff", ".mp3", ".flac", ".ogg" or ".m4a", in any case.
    static bool isSupportedAudioFile(const juce::File& file);

    // The search box's rule for a file name: the trimmed, lower-cased query as one piece, or
    // else every word of it (split at blanks, tabs and line breaks). An empty query passes.
    static bool audioNamePassesSearch(const juce::String& fileName, const juce::String& searchText);

    // Any of the active filter tags among the file's tags, ignoring case; no filters pass all.
    static bool tagsPassFilters(const std::vector<juce::String>& fileTags,
                                const std::vector<juce::String>& activeFilters);

    // Reads the folder (any thread): what a folder that cannot be read holds is nothing. A true
    // `stop` ends the read early with what was found so far.
    static BrowserFolderContent readFolder(const juce::File& folder, const std::function<bool()>& stop = {});

    // The rows for a folder's content.
    static std::vector<BrowserEntry> entriesFor(const juce::File& folder, const BrowserFolderContent& content,
                                                const std::function<bool(const juce::File&)>& audioFilePasses);

    static std::vector<BrowserEntry> listFolder(const juce::File& folder,
                                                const std::function<bool(const juce::File&)>& audioFilePasses);

    // The entry a refresh selects again: the one of the remembered path and parent flag, else
    // the listed row of the previewed file, else none (-1).
    static int entryToRestore(const std::vector<BrowserEntry>& entries, const juce::String& rememberedPath,
                              bool rememberedParent, const juce::File& previewedFile);

    // Whether row `rowIndex` is drawn selected: the selected entry itself, a file row of the same
    // path and parent flag, or, with nothing selected, the row of the previewed file.
    static bool rowDrawnSelected(const std::vector<BrowserEntry>& entries, int selectedIndex,
                                 const juce::File& previewedFile, int rowIndex);
};

} // namespace nolk::desktop
