#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

namespace nolk::desktop
{

// The agent's sample search: audio files below a folder whose names hold a query and which
// carry one of the filter tags. The folder is walked lazily in the order the file system lists
// it, hidden entries skipped and links followed but never into a folder the walk is already in;
// the walk ends at `limit` results or after `entryBudget` files looked at, so a huge tree or a
// link cycle costs the message thread a bounded time.
struct BrowserSampleFinder
{
    static constexpr int defaultEntryBudget = 20000;

    struct Request
    {
        juce::File folder;
        juce::String query; // trimmed and lower-cased; empty finds every audio file
        bool recursive = false;
        int limit = 100;
        std::vector<juce::String> filterTags; // existing tags in upper case; empty filters nothing
        int entryBudget = defaultEntryBudget;
    };

    struct Match
    {
        juce::File file;
        std::vector<juce::String> tags;
    };

    struct Result
    {
        std::vector<Match> matches;
        int entriesVisited = 0;
    };

    static Result find(const Request& request,
                       const std::function<std::vector<juce::String>(const juce::File&)>& tagsOf);
};

} // namespace nolk::desktop
