/*
 * Walks a folder tree and collects a tag assignment for each audio file whose name suggests a tag.
 * Every file passes the stop request, the budget and the type test before its name is examined.
 */
#include "desktop/browser/BrowserTagAnalysisWalk.h"

#include "desktop/browser/BrowserEntryListing.h"
#include "desktop/browser/BrowserTagInference.h"

namespace nolk::desktop
{

std::optional<std::vector<DesktopBrowserAudioTagAssignment>>
BrowserTagAnalysisWalk::analyseFolder(const juce::File& folder, const std::vector<juce::String>& labels,
                                      const std::function<bool()>& shouldStop, int fileBudget)
{
    std::vector<DesktopBrowserAudioTagAssignment> results;
    int filesSeen = 0;
    for (const auto& entry : juce::RangedDirectoryIterator(folder, true, "*", juce::File::findFiles,
                                                           juce::File::FollowSymlinks::noCycles))
    {
        // A stop throws away the partial results; the empty optional keeps it distinct from a
        // finished walk that found nothing.
        if (shouldStop && shouldStop())
            return std::nullopt;
        // Counts files of every type. With a budget of 2 the third file ends the walk, and what
        // was found so far is still returned.
        if (++filesSeen > fileBudget)
            break;
        const auto file = entry.getFile();
        if (!BrowserEntryListing::isSupportedAudioFile(file))
            continue;
        auto tags = BrowserTagInference::inferTagsFromFilename(file.getFileNameWithoutExtension(), labels);
        if (!tags.empty())
            results.push_back({ file.getFullPathName(), std::move(tags) });
    }
    return results;
}

} // namespace nolk::desktop
