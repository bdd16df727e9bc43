#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <vector>

namespace nolk::desktop
{

// A file's tags in the browser: at most two, upper case.
struct DesktopBrowserAudioTagAssignment
{
    juce::String path;
    std::vector<juce::String> tags;

    bool operator==(const DesktopBrowserAudioTagAssignment&) const = default;
};

// What the sample browser keeps in the user settings: folder slots 2 to 9, the default tags
// the user removed, the user's own tags and the tags of single files. The loaders read the
// "desktopBrowser." keys; bad lines are skipped, nothing is reported.
class DesktopBrowserConfiguration
{
public:
    static constexpr int firstFolderSlot = 2;
    static constexpr int lastFolderSlot = 9;
    static constexpr std::size_t maximumTagsPerFile = 2;

    // KICK, SNARE, HIHAT, BASS, PIANO.
    static bool isDefaultTagLabel(const juce::String& upperCaseLabel);

    // The writers' keys and texts. A slot's key ends in its index (2..9).
    static juce::String folderSlotKey(int slot);
    static juce::String joinedLines(const std::vector<juce::String>& lines);
    // One "path<tab>TAG,TAG" line per file with tags. A path holding a tab or a line break is
    // left out: written, it would split into a wrong path when read back.
    static juce::String audioTagsSettingText(const std::vector<DesktopBrowserAudioTagAssignment>& assignments);
    // Writes one user setting and saves the file; nothing without properties or user settings.
    static void storeUserSetting(juce::ApplicationProperties* properties, const juce::String& key,
                                 const juce::String& value);

    // Without settings the slots stay as they are. A path that is no folder empties its slot.
    void loadFolderSlotsFromConfig(const juce::PropertySet* settings);
    void loadRemovedDefaultTagsFromConfig(const juce::PropertySet* settings);
    void loadCustomTagsFromConfig(const juce::PropertySet* settings);
    void loadAudioTagAssignmentsFromConfig(const juce::PropertySet* settings);

    // Slot n (2..9); an empty file for an empty slot.
    juce::File folderSlot(int slot) const;
    void setFolderSlot(int slot, const juce::File& folder);
    // "EMPTY" for an empty slot, else the folder's name.
    juce::String folderSlotLabel(int slot) const;

    const std::vector<juce::String>& removedDefaultTags() const noexcept { return removedDefaults; }
    const std::vector<juce::String>& customTags() const noexcept { return custom; }
    const std::vector<DesktopBrowserAudioTagAssignment>& audioTagAssignments() const noexcept { return assignments; }
    // A default tag the user kept or one of the user's own, regardless of case.
    bool tagExists(const juce::String& label) const;

private:
    std::array<juce::File, lastFolderSlot + 1> folderSlots;
    std::vector<juce::String> removedDefaults;
    std::vector<juce::String> custom;
    std::vector<DesktopBrowserAudioTagAssignment> assignments;
};

} // namespace nolk::desktop
