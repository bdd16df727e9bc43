#pragma once

#include "desktop/browser/BrowserEntry.h"

#include <functional>
#include <vector>

namespace nolk::desktop
{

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
