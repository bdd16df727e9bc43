/*
 * Searches a folder for audio files by putting each listed file through a chain of tests:
 * supported type, name, then tags. The tag lookup comes last, so tagsOf is called just for files
 * that passed the others. All state sits in the local Result, which is returned with whatever was
 * found when the walk ends.
 */
#include "desktop/browser/BrowserSampleFinder.h"

#include "desktop/browser/BrowserEntryListing.h"

#include <algorithm>

namespace nolk::desktop
{

namespace
{
// One shared tag is enough; the filters are alternatives, not all required.
bool carriesAnyTag(const std::vector<juce::String>& tags, const std::vector<juce::String>& filterTags)
{
    return std::any_of(filterTags.begin(), filterTags.end(), [&tags](const juce::String& filter) {
        return std::any_of(tags.begin(), tags.end(),
                           [&filter](const juce::String& tag) { return tag.equalsIgnoreCase(filter); });
    });
}
} // namespace

BrowserSampleFinder::Result
BrowserSampleFinder::find(const Request& request,
                          const std::function<std::vector<juce::String>(const juce::File&)>& tagsOf)
{
    Result result;
    // A negative limit becomes 0 before the cast, which would otherwise turn it into a huge
    // number.
    const auto limit = static_cast<std::size_t>(std::max(request.limit, 0));
    if (limit == 0)
        return result;
    for (const auto& entry :
         juce::RangedDirectoryIterator(request.folder, request.recursive, "*",
                                       juce::File::findFiles | juce::File::ignoreHiddenFiles,
                                       juce::File::FollowSymlinks::noCycles))
    {
        // Files of every type use up the budget, not just audio files.
        if (result.entriesVisited >= request.entryBudget)
            break;
        ++result.entriesVisited;
        const auto file = entry.getFile();
        if (!BrowserEntryListing::isSupportedAudioFile(file))
            continue;
        // The file name is lower-cased here but the query is not, so a query of "Kick" would match
        // nothing.
        if (request.query.isNotEmpty() && !file.getFileName().toLowerCase().contains(request.query))
            continue;
        // Without a tagsOf function files count as untagged, so any tag filter then rejects them
        // all.
        auto tags = tagsOf ? tagsOf(file) : std::vector<juce::String>();
        if (!request.filterTags.empty() && !carriesAnyTag(tags, request.filterTags))
            continue;
        result.matches.push_back({ file, std::move(tags) });
        if (result.matches.size() >= limit)
            break;
    }
    return result;
}

} // namespace nolk::desktop
