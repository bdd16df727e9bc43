#pragma once

#include "desktop/browser/DesktopBrowserConfiguration.h"

#include <vector>

namespace nolk::desktop
{

// Everything the BROWSER page knows about tags, as one copyable value: the user's own tags in
// creation order, the default tags the user removed, the tags switched on as list filters and
// the tags of single files. It is also the undo snapshot of a tag edit. Tags are compared
// ignoring case where a tag is looked up; paths must match exactly.
struct BrowserTagState
{
    using Assignment = DesktopBrowserAudioTagAssignment;

    std::vector<juce::String> customTags;
    std::vector<juce::String> removedDefaultTags;
    std::vector<juce::String> activeTagFilters;
    std::vector<Assignment> audioTagAssignments;

    bool operator==(const BrowserTagState&) const = default;

    // Trimmed and in upper case, as every entry point takes a tag.
    static juce::String normalisedTag(const juce::String& text);

    // The default tags not removed, in table order, then the custom tags.
    std::vector<juce::String> availableTagLabels() const;
    bool tagExists(const juce::String& tag) const;

    // A new custom tag at the end; false when empty or already there.
    bool addCustomTag(const juce::String& tag);
    // Out of the filters and the custom tags; a default tag is marked removed.
    void removeTagInternal(const juce::String& tag);
    // Drops file tags that are no longer available and files left without tags; whether anything changed.
    bool pruneAudioTagAssignmentsToAvailableTags();
    void toggleTagFilter(const juce::String& tag);
    bool tagFilterIsActive(const juce::String& tag) const;

    enum class FileTagToggle
    {
        removed,
        added,
        refused // the file carries two other tags already
    };
    FileTagToggle toggleAudioTag(const juce::String& path, const juce::String& tag);
    bool audioFileHasTag(const juce::String& path, const juce::String& tag) const;
    bool canAddAudioTag(const juce::String& path) const;
    std::vector<juce::String> audioTagsOf(const juce::String& path) const;

    // Fills files up to two tags from an analysis; never removes or replaces a tag.
    void mergeAnalyzedTags(const std::vector<Assignment>& results);
    void removeEmptyAssignments();
};

} // namespace nolk::desktop
