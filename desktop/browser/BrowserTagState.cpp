/*
 * Holds the rules for editing tags and for attaching them to files. The tags on offer are computed
 * from the default table, removedDefaultTags and customTags, so each edit changes those lists and
 * the answer follows. File tags and filters are separate lists: after a tag is removed,
 * pruneAudioTagAssignmentsToAvailableTags brings the file tags back in line. The methods that
 * change file tags end with removeEmptyAssignments, so they leave no file entry without tags.
 */
#include "desktop/browser/BrowserTagState.h"

#include "desktop/browser/BrowserTagLabels.h"
#include "platform/UnicodeText.h"

#include <algorithm>
#include <array>

namespace nolk::desktop
{

namespace
{
void removeIgnoringCase(std::vector<juce::String>& list, const juce::String& tag)
{
    list.erase(std::remove_if(list.begin(), list.end(), [&tag](const auto& item) { return item.equalsIgnoreCase(tag); }),
               list.end());
}
} // namespace

juce::String BrowserTagState::normalisedTag(const juce::String& text)
{
    return platform::upperCaseText(text.trim());
}

std::vector<juce::String> BrowserTagState::availableTagLabels() const
{
    std::vector<juce::String> labels;
    for (const auto* label : detail::defaultTagLabels)
        if (!detail::containsIgnoringCase(removedDefaultTags, label))
            labels.emplace_back(label);
    labels.insert(labels.end(), customTags.begin(), customTags.end());
    return labels;
}

bool BrowserTagState::tagExists(const juce::String& tag) const
{
    return detail::containsIgnoringCase(availableTagLabels(), tag);
}

// A removed default counts as absent, so KICK can be added again after its removal; it then lives
// in customTags and is listed after the defaults.
bool BrowserTagState::addCustomTag(const juce::String& text)
{
    const auto tag = normalisedTag(text);
    if (tag.isEmpty() || tagExists(tag))
        return false;
    customTags.push_back(tag);
    return true;
}

// Expects a normalised tag, because the custom tags and the default table are compared exactly.
// Files keep the tag until the assignments are pruned.
void BrowserTagState::removeTagInternal(const juce::String& tag)
{
    removeIgnoringCase(activeTagFilters, tag);
    customTags.erase(std::remove(customTags.begin(), customTags.end(), tag), customTags.end());
    // A default that was removed, added again as a custom tag and removed once more is already on
    // the list and is not entered twice.
    if (DesktopBrowserConfiguration::isDefaultTagLabel(tag) && !detail::containsIgnoringCase(removedDefaultTags, tag))
        removedDefaultTags.push_back(tag);
}

bool BrowserTagState::pruneAudioTagAssignmentsToAvailableTags()
{
    const auto available = availableTagLabels();
    bool changed = false;
    for (auto& assignment : audioTagAssignments)
    {
        std::vector<juce::String> kept;
        // Keeps the order of the tags and also drops repeats that differ only in case.
        for (const auto& tag : assignment.tags)
            if (detail::containsIgnoringCase(available, tag) && !detail::containsIgnoringCase(kept, tag))
                kept.push_back(tag);
        if (kept != assignment.tags)
        {
            assignment.tags = std::move(kept);
            changed = true;
        }
    }
    // The count is compared too, because an entry that had no tags to begin with disappears
    // without setting changed.
    const auto before = audioTagAssignments.size();
    removeEmptyAssignments();
    return changed || audioTagAssignments.size() != before;
}

void BrowserTagState::toggleTagFilter(const juce::String& text)
{
    const auto tag = normalisedTag(text);
    if (tag.isEmpty())
        return;
    if (detail::containsIgnoringCase(activeTagFilters, tag))
        removeIgnoringCase(activeTagFilters, tag);
    else
        activeTagFilters.push_back(tag);
}

bool BrowserTagState::tagFilterIsActive(const juce::String& tag) const
{
    return detail::containsIgnoringCase(activeTagFilters, normalisedTag(tag));
}

// Stores the tag as given, unlike toggleTagFilter, which normalises its text; callers should pass
// the normalised form.
BrowserTagState::FileTagToggle BrowserTagState::toggleAudioTag(const juce::String& path, const juce::String& tag)
{
    auto found = std::find_if(audioTagAssignments.begin(), audioTagAssignments.end(),
                              [&path](const auto& assignment) { return assignment.path == path; });
    // The insertion may move the whole vector, so the iterator is taken anew from insert.
    if (found == audioTagAssignments.end())
        found = audioTagAssignments.insert(audioTagAssignments.end(), Assignment { path, {} });
    auto result = FileTagToggle::refused;
    // Presence is tested before the limit, so a file that is full can still lose a tag.
    if (detail::containsIgnoringCase(found->tags, tag))
    {
        removeIgnoringCase(found->tags, tag);
        result = FileTagToggle::removed;
    }
    else if (found->tags.size() < DesktopBrowserConfiguration::maximumTagsPerFile)
    {
        found->tags.push_back(tag);
        result = FileTagToggle::added;
    }
    // Has to come last, since erasing entries can invalidate the iterator found. It drops the file
    // whose last tag was just taken off.
    removeEmptyAssignments();
    return result;
}

std::vector<juce::String> BrowserTagState::audioTagsOf(const juce::String& path) const
{
    for (const auto& assignment : audioTagAssignments)
        if (assignment.path == path)
            return assignment.tags;
    return {};
}

bool BrowserTagState::audioFileHasTag(const juce::String& path, const juce::String& tag) const
{
    return detail::containsIgnoringCase(audioTagsOf(path), normalisedTag(tag));
}

// Tells whether there is room for one more tag. When it is false, toggling a tag the file already
// carries still removes it.
bool BrowserTagState::canAddAudioTag(const juce::String& path) const
{
    return audioTagsOf(path).size() < DesktopBrowserConfiguration::maximumTagsPerFile;
}

// Tags already on a file come first. With a limit of two, a file tagged KICK and analysed as BASS,
// PIANO ends with KICK, BASS.
void BrowserTagState::mergeAnalyzedTags(const std::vector<Assignment>& results)
{
    for (const auto& result : results)
    {
        if (result.tags.empty())
            continue;
        auto found = std::find_if(audioTagAssignments.begin(), audioTagAssignments.end(),
                                  [&result](const auto& assignment) { return assignment.path == result.path; });
        if (found == audioTagAssignments.end())
            found = audioTagAssignments.insert(audioTagAssignments.end(), Assignment { result.path, {} });
        for (const auto& tag : result.tags)
        {
            if (found->tags.size() >= DesktopBrowserConfiguration::maximumTagsPerFile)
                break;
            // An exact comparison, so the results must carry upper-case tags, as
            // BrowserTagInference produces them.
            if (std::find(found->tags.begin(), found->tags.end(), tag) == found->tags.end())
                found->tags.push_back(tag);
        }
    }
    removeEmptyAssignments();
}

void BrowserTagState::removeEmptyAssignments()
{
    audioTagAssignments.erase(std::remove_if(audioTagAssignments.begin(), audioTagAssignments.end(),
                                             [](const auto& assignment) { return assignment.tags.empty(); }),
                              audioTagAssignments.end());
}

} // namespace nolk::desktop
