/*
 * Translates the browser's folder slots and tags between memory and the text kept in the user
 * settings. Lists are stored one entry per line, and each loader checks what it reads, skipping
 * entries it cannot use. The removed defaults must be loaded before the custom tags, because
 * tagExists consults them to decide which custom tags are accepted. Saving is split in two: one
 * method builds the text, and storeUserSetting writes it.
 */
#include "desktop/browser/DesktopBrowserConfiguration.h"

#include "desktop/browser/BrowserTagLabels.h"
#include "platform/UnicodeText.h"

#include <algorithm>

namespace nolk::desktop
{

namespace
{
// Lines separated by line feeds, carriage returns or both; each trimmed and in upper case.
juce::StringArray upperCaseLines(const juce::String& value)
{
    juce::StringArray lines;
    // Each of the two characters splits on its own, so a CR LF pair leaves an empty line between
    // entries; callers must skip empty lines.
    lines.addTokens(value, "\r\n", {});
    for (auto& line : lines)
        line = platform::upperCaseText(line.trim());
    return lines;
}
} // namespace

// Compares exactly, so "kick" is not recognised; the label must be normalised first.
bool DesktopBrowserConfiguration::isDefaultTagLabel(const juce::String& upperCaseLabel)
{
    return std::any_of(detail::defaultTagLabels.begin(), detail::defaultTagLabels.end(),
                       [&upperCaseLabel](const char* label) { return upperCaseLabel == label; });
}

// Slot 3 gives "desktopBrowser.folderSlot.3". Saved settings are found under this text, so
// changing it would orphan them.
juce::String DesktopBrowserConfiguration::folderSlotKey(int slot)
{
    return "desktopBrowser.folderSlot." + juce::String(slot);
}

juce::String DesktopBrowserConfiguration::joinedLines(const std::vector<juce::String>& lines)
{
    juce::StringArray array;
    for (const auto& line : lines)
        array.add(line);
    return array.joinIntoString("\n");
}

// Writes one line per file: the path, a tab, then the tags joined by commas.
// loadAudioTagAssignmentsFromConfig reads the same form, so the two must change together.
juce::String DesktopBrowserConfiguration::audioTagsSettingText(
    const std::vector<DesktopBrowserAudioTagAssignment>& assignments)
{
    juce::StringArray lines;
    for (const auto& assignment : assignments)
    {
        // A tab or line break inside a path would be taken for a separator on loading, so such a
        // file is left out.
        if (assignment.path.isEmpty() || assignment.tags.empty() || assignment.path.containsAnyOf("\t\r\n"))
            continue;
        juce::StringArray tags;
        for (const auto& tag : assignment.tags)
            tags.add(tag);
        lines.add(assignment.path + "\t" + tags.joinIntoString(","));
    }
    return lines.joinIntoString("\n");
}

// Does nothing when there are no properties or no settings file. Otherwise the change is saved at
// once and does not wait for a later save.
void DesktopBrowserConfiguration::storeUserSetting(juce::ApplicationProperties* properties, const juce::String& key,
                                                   const juce::String& value)
{
    auto* settings = properties != nullptr ? properties->getUserSettings() : nullptr;
    if (settings == nullptr)
        return;
    settings->setValue(key, value);
    settings->saveIfNeeded();
}

void DesktopBrowserConfiguration::loadFolderSlotsFromConfig(const juce::PropertySet* settings)
{
    // Without settings the slots stay as they are, whereas the tag loaders empty their lists
    // first.
    if (settings == nullptr)
        return;
    for (int slot = firstFolderSlot; slot <= lastFolderSlot; ++slot)
    {
        const auto path = settings->getValue(folderSlotKey(slot));
        // juce::File expects an absolute path, so anything else empties the slot. setFolderSlot
        // also empties it when the folder no longer exists.
        setFolderSlot(slot, path.isEmpty() || !juce::File::isAbsolutePath(path) ? juce::File() : juce::File(path));
    }
}

void DesktopBrowserConfiguration::loadRemovedDefaultTagsFromConfig(const juce::PropertySet* settings)
{
    removedDefaults.clear();
    if (settings == nullptr)
        return;
    // Labels outside the default table are ignored, so the list can hide nothing but built-in
    // tags.
    for (const auto& label : upperCaseLines(settings->getValue("desktopBrowser.removedDefaultTags")))
        if (label.isNotEmpty() && isDefaultTagLabel(label) && !detail::containsIgnoringCase(removedDefaults, label))
            removedDefaults.push_back(label);
}

void DesktopBrowserConfiguration::loadCustomTagsFromConfig(const juce::PropertySet* settings)
{
    custom.clear();
    if (settings == nullptr)
        return;
    // tagExists also sees the labels added so far, which drops repeats. A stored KICK is accepted
    // only if the default KICK is already marked as removed.
    for (const auto& label : upperCaseLines(settings->getValue("desktopBrowser.customTags")))
        if (label.isNotEmpty() && !tagExists(label))
            custom.push_back(label);
}

void DesktopBrowserConfiguration::loadAudioTagAssignmentsFromConfig(const juce::PropertySet* settings)
{
    assignments.clear();
    if (settings == nullptr)
        return;
    juce::StringArray lines;
    lines.addTokens(settings->getValue("desktopBrowser.audioTags"), "\r\n", {});
    for (const auto& line : lines)
    {
        const auto tab = line.indexOfChar('\t');
        // Rejects a line without a tab (-1) as well as one whose path is empty (0).
        if (tab <= 0)
            continue;
        DesktopBrowserAudioTagAssignment assignment { line.substring(0, tab), {} };
        juce::StringArray parts;
        parts.addTokens(line.substring(tab + 1), ",", {});
        for (const auto& part : parts)
        {
            // A tag list of "kick, Kick,bass" gives KICK and BASS: blanks are trimmed, repeats
            // dropped, and tags beyond the limit ignored. Whether a tag is still available is not
            // checked here.
            const auto tag = platform::upperCaseText(part.trim());
            if (tag.isNotEmpty() && !detail::containsIgnoringCase(assignment.tags, tag)
                && assignment.tags.size() < maximumTagsPerFile)
                assignment.tags.push_back(tag);
        }
        if (!assignment.tags.empty())
            assignments.push_back(std::move(assignment));
    }
}

juce::File DesktopBrowserConfiguration::folderSlot(int slot) const
{
    if (slot < 0 || slot > lastFolderSlot)
        return {};
    return folderSlots[static_cast<std::size_t>(slot)];
}

// Asks the disk each time: a path that is no existing folder clears the slot instead of keeping
// its old value. A slot number out of range changes nothing.
void DesktopBrowserConfiguration::setFolderSlot(int slot, const juce::File& folder)
{
    if (slot < firstFolderSlot || slot > lastFolderSlot)
        return;
    folderSlots[static_cast<std::size_t>(slot)] = folder.isDirectory() ? folder : juce::File();
}

// Shows just the last part of the path, so two folders of the same name in different places get
// the same label.
juce::String DesktopBrowserConfiguration::folderSlotLabel(int slot) const
{
    const auto folder = folderSlot(slot);
    return folder == juce::File() ? juce::String("EMPTY") : folder.getFileName();
}

bool DesktopBrowserConfiguration::tagExists(const juce::String& label) const
{
    for (const auto* builtIn : detail::defaultTagLabels)
        if (label.equalsIgnoreCase(builtIn) && !detail::containsIgnoringCase(removedDefaults, builtIn))
            return true;
    // A default that was removed and then added again by the user is found here, among the custom
    // tags.
    return detail::containsIgnoringCase(custom, label);
}

} // namespace nolk::desktop
