// The BROWSER page's MCP tools: an agent browses, searches, tags, previews and fills folder
// slots through the same state as the mouse and keyboard, and its tag and slot edits are the
// user's undo steps. Every path an agent names goes through BrowserMcpPathPolicy first.
#include "desktop/browser/DesktopBrowserWorkspace.h"
#include "platform/UnicodeText.h"

#include "desktop/browser/BrowserInstrumentEntries.h"
#include "desktop/browser/BrowserMcpArguments.h"
#include "desktop/browser/BrowserMcpPathPolicy.h"
#include "desktop/browser/BrowserSampleFinder.h"
#include "desktop/browser/BrowserTagLabels.h"

#include <algorithm>
#include <iterator>
#include <map>

namespace nolk::desktop
{

namespace
{
// Runs the browser tools an agent can call and answers each with a juce::var object.
// handleMcpBrowserTool looks the action up in a table and calls its handler, which resolves file
// arguments through browserMcpFileFromArgs, checks them with browserMcpMayReach, changes the page
// with the methods the user interface calls too, and returns the resulting state. An empty
// juce::File stands for a path that was refused or not found. Slot numbers seen by the agent are
// one higher than the indexes into folderSlots_, so index 2 is slot 3.
constexpr int firstSlotNumber = DesktopBrowserConfiguration::firstFolderSlot + 1;
constexpr int lastSlotNumber = DesktopBrowserConfiguration::lastFolderSlot + 1;
constexpr int largestFindLimit = 500;

// An empty list still becomes an array, so the agent can tell "no tags" from a missing value.
juce::var stringsVar(const std::vector<juce::String>& strings)
{
    juce::Array<juce::var> array;
    for (const auto& text : strings)
        array.add(text);
    return array;
}

// An agent's path names a file only when it is a full path; anything else names nothing
// (the framework would otherwise read it relative to the working folder).
juce::File fileAtAgentPath(const juce::String& text)
{
    return text.isNotEmpty() && juce::File::isAbsolutePath(text) ? juce::File(text) : juce::File();
}
} // namespace

// --- Readers -------------------------------------------------------------------------------------

juce::var DesktopBrowserWorkspace::browserMcpError(const juce::String& message)
{
    return browserMcpObject({ { "ok", false }, { "error", message } });
}

juce::String DesktopBrowserWorkspace::browserMcpString(const juce::var& args, const char* key,
                                                       const juce::String& fallback)
{
    return BrowserMcpArguments::string(args, key, fallback);
}

int DesktopBrowserWorkspace::browserMcpInt(const juce::var& args, const char* key, int fallback)
{
    return BrowserMcpArguments::integer(args, key, fallback);
}

bool DesktopBrowserWorkspace::browserMcpBool(const juce::var& args, const char* key, bool fallback)
{
    return BrowserMcpArguments::boolean(args, key, fallback);
}

std::vector<juce::String> DesktopBrowserWorkspace::browserMcpStringArray(const juce::var& args, const char* key)
{
    return BrowserMcpArguments::stringArray(args, key);
}

// Without requireExisting an empty check is passed, so the tags are normalised without being
// looked up in the page's tag list.
std::vector<juce::String> DesktopBrowserWorkspace::browserMcpNormalisedTags(const juce::var& args, const char* key,
                                                                            bool requireExisting) const
{
    if (!requireExisting)
        return BrowserMcpArguments::normalisedTags(args, key, {});
    return BrowserMcpArguments::normalisedTags(args, key, [this](const juce::String& tag) { return tagExists(tag); });
}

// A path takes precedence over "index". A path that is not absolute gives an empty file and does
// not fall back to the index, so a mistyped path cannot act on some other row.
juce::File DesktopBrowserWorkspace::browserMcpFileFromArgs(const juce::var& args, const char* key) const
{
    const auto text = browserMcpString(args, key, {}).trim();
    if (text.isNotEmpty())
        return fileAtAgentPath(text);
    if (!BrowserMcpArguments::has(args, "index"))
        return {};
    // Counts rows as in the "items" of the state result, so it holds until the list is next
    // rebuilt. The fallback of -1 is rejected by the range test, and an instrument row gives an
    // empty file.
    const auto index = browserMcpInt(args, "index", -1);
    if (index < 0 || index >= static_cast<int>(entries_.size()))
        return {};
    return entries_[static_cast<std::size_t>(index)].file;
}

// The policy is built anew on each call from the home folder and the slots that hold an existing
// folder, so assigning or clearing a slot takes effect with the next tool call.
bool DesktopBrowserWorkspace::browserMcpMayReach(const juce::File& file) const
{
    std::vector<juce::File> slots;
    for (int index = DesktopBrowserConfiguration::firstFolderSlot; index <= DesktopBrowserConfiguration::lastFolderSlot;
         ++index)
        if (folderSlot(index).isDirectory())
            slots.push_back(folderSlot(index));
    const BrowserMcpPathPolicy policy(juce::File::getSpecialLocation(juce::File::userHomeDirectory), std::move(slots));
    return policy.allows(file);
}

// --- Results -------------------------------------------------------------------------------------

juce::var DesktopBrowserWorkspace::browserMcpEntryVar(int index, const BrowserEntry& entry) const
{
    // The order of the tests matters: an instrument entry has an empty file, and a parent row is a
    // folder as well, so both are recognised before the directory test.
    juce::String type = "audio";
    if (entry.isInstrument)
        type = "instrument";
    else if (entry.isParent)
        type = "parent";
    else if (entry.file.isDirectory())
        type = "folder";
    // The plugin identifier is UTF-8 text; fromUTF8 keeps characters outside ASCII intact.
    const auto path = entry.isInstrument ? juce::String::fromUTF8(entry.plugin.fileOrIdentifier.c_str())
                                         : entry.file.getFullPathName();
    // Tags are looked up for existing files alone; folders, parent rows and instruments report an
    // empty array.
    const auto tags = !entry.isInstrument && entry.file.existsAsFile() ? audioTagsOf(entry.file)
                                                                       : std::vector<juce::String>();
    return browserMcpObject({ { "index", index },
                              { "type", type },
                              { "name", entryDisplayName(entry) },
                              { "path", path },
                              { "selected", isRowDrawnSelected(index) },
                              { "tags", stringsVar(tags) },
                              { "plugin", entry.isInstrument ? browserMcpPluginVar(entry.plugin) : juce::var() } });
}

// Covers all the rows left after filtering, whether or not they are scrolled into view.
juce::var DesktopBrowserWorkspace::browserMcpVisibleItemsVar() const
{
    juce::Array<juce::var> items;
    for (std::size_t index = 0; index < entries_.size(); ++index)
        items.add(browserMcpEntryVar(static_cast<int>(index), entries_[index]));
    return items;
}

// Gives a void value when the file cannot be probed, so "metadata" may be empty while the rest of
// the selected audio is still reported.
juce::var DesktopBrowserWorkspace::browserMcpAudioMetadataVar(const juce::File& file) const
{
    const auto probe = audioFileProbe_.probe(file);
    if (!probe.has_value())
        return {};
    // The casts choose number types that juce::var can hold.
    return browserMcpObject({ { "sampleRate", probe->sampleRate },
                              { "channels", static_cast<int>(probe->numChannels) },
                              { "lengthSamples", static_cast<juce::int64>(probe->lengthInSamples) },
                              { "durationSeconds", probe->durationSeconds },
                              { "detectedExtension", probe->fileExtension } });
}

// The file is checked and probed again for each answer, so a selected file that has since been
// deleted gives a void value.
juce::var DesktopBrowserWorkspace::browserMcpSelectedAudioVar() const
{
    if (!selectedAudioFile_.existsAsFile())
        return {};
    return browserMcpObject({ { "name", selectedAudioFile_.getFileName() },
                              { "path", selectedAudioFile_.getFullPathName() },
                              { "tags", stringsVar(audioTagsOf(selectedAudioFile_)) },
                              { "metadata", browserMcpAudioMetadataVar(selectedAudioFile_) } });
}

juce::var DesktopBrowserWorkspace::browserMcpFolderSlotsVar() const
{
    juce::Array<juce::var> slots;
    for (int index = DesktopBrowserConfiguration::firstFolderSlot; index <= DesktopBrowserConfiguration::lastFolderSlot;
         ++index)
    {
        const auto& folder = folderSlot(index);
        // Tests the disk, not just the slot: a folder that has vanished is reported as EMPTY and
        // unassigned, with no path.
        const auto assigned = folder.isDirectory();
        slots.add(browserMcpObject({ { "slotIndex", index + 1 },
                                     { "buttonLabel", assigned ? folder.getFileName() : juce::String("EMPTY") },
                                     { "path", assigned ? folder.getFullPathName() : juce::String() },
                                     { "assigned", assigned } }));
    }
    return slots;
}

// Serves both as the answer to the tag tools and as the "tagState" part of the full state, so it
// holds the tag data alone.
juce::var DesktopBrowserWorkspace::browserMcpTagsResult() const
{
    return browserMcpObject({ { "tags", stringsVar(availableTagLabels()) },
                              { "activeTagFilters", stringsVar(tags_.activeTagFilters) } });
}

// The common answer of the tools that change the list. Handlers call it after refreshEntries, so
// "items" already shows the effect of the action.
juce::var DesktopBrowserWorkspace::browserMcpStateResult() const
{
    return browserMcpObject({ { "ok", true },
                              { "category", category_ == instrumentsCategory ? "instruments" : "files" },
                              { "currentFolder", currentFolder_.getFullPathName() },
                              { "search", searchEditor_.getText() },
                              { "tagState", browserMcpTagsResult() },
                              { "folderSlots", browserMcpFolderSlotsVar() },
                              { "selectedAudio", browserMcpSelectedAudioVar() },
                              { "analyzeTagsInProgress", tagAnalysisRunning_ },
                              { "items", browserMcpVisibleItemsVar() } });
}

// Reads the provider directly, so the search text and the category on show have no influence. The
// index counts this list and is not a row index for "index" arguments.
juce::var DesktopBrowserWorkspace::browserMcpInstrumentListResult() const
{
    juce::Array<juce::var> instruments;
    if (instrumentPluginChoicesProvider_)
        for (const auto& plugin : instrumentPluginChoicesProvider_())
            instruments.add(browserMcpObject({ { "index", instruments.size() },
                                               { "name", BrowserInstrumentEntries::displayName(plugin) },
                                               { "plugin", browserMcpPluginVar(plugin) } }));
    return browserMcpObject({ { "ok", true }, { "count", instruments.size() }, { "instruments", instruments } });
}

// --- Actions -------------------------------------------------------------------------------------

struct DesktopBrowserWorkspace::McpActions
{
    using Page = DesktopBrowserWorkspace;

    // Reads the flag that beginAnalyzeTags is guarded by, so an agent can ask repeatedly whether a
    // run is still going.
    static juce::var analyzeStatus(const Page& page)
    {
        return browserMcpObject({ { "ok", true }, { "analyzeTagsInProgress", page.tagAnalysisRunning_ } });
    }

    static juce::var folderSlotsResult(const Page& page)
    {
        return browserMcpObject({ { "ok", true }, { "folderSlots", page.browserMcpFolderSlotsVar() } });
    }

    // A folder the agent named (or reached by "index") that it may open.
    static juce::File reachableFolder(const Page& page, const juce::var& args, const char* key)
    {
        const auto folder = page.browserMcpFileFromArgs(args, key);
        // A folder that does not exist and one out of reach both give an empty file, so the agent
        // gets the same error for either.
        return folder.isDirectory() && page.browserMcpMayReach(folder) ? folder : juce::File();
    }

    // The file must exist, have a supported audio type and be within reach. It need not be in the
    // current list when a full path is given.
    static juce::File reachableAudioFile(const Page& page, const juce::var& args)
    {
        const auto file = page.browserMcpFileFromArgs(args, "path");
        return file.existsAsFile() && isSupportedAudioFile(file) && page.browserMcpMayReach(file) ? file : juce::File();
    }

    static juce::var openFolder(Page& page, const juce::var& args)
    {
        const auto folder = reachableFolder(page, args, "path");
        if (folder == juce::File())
            return browserMcpError("Folder is not available");
        page.currentFolder_ = folder;
        // The old scroll position belongs to the previous folder's rows, so the view returns to
        // the top before the new ones are built.
        page.scrollListToTop();
        page.refreshEntries();
        return page.browserMcpStateResult();
    }

    static juce::var search(Page& page, const juce::var& args)
    {
        // The false suppresses the editor's change message, so the list is rebuilt by the explicit
        // refresh below. A missing query empties the search box.
        page.searchEditor_.setText(browserMcpString(args, "query", {}), false);
        page.scrollListToTop();
        page.refreshEntries();
        return page.browserMcpStateResult();
    }

    // Tags are trimmed and put in upper case before they are compared, and unknown ones are
    // dropped without an error. If KICK exists, "kick" and " Kick " together give a single KICK.
    static std::vector<juce::String> existingTagsFrom(const Page& page, const juce::var& args)
    {
        std::vector<juce::String> tags;
        for (const auto& element : browserMcpStringArray(args, "tags"))
        {
            const auto tag = platform::upperCaseText(element.trim());
            if (tag.isNotEmpty() && page.tagExists(tag) && !detail::containsIgnoringCase(tags, tag))
                tags.push_back(tag);
        }
        return tags;
    }

    static juce::var setTagFilters(Page& page, const juce::var& args)
    {
        // Replaces the filters instead of adding to them. A call with no known tags therefore
        // leaves no filter, and audioFilePassesActiveTagFilters then lets every file through.
        page.tags_.activeTagFilters = existingTagsFrom(page, args);
        page.scrollListToTop();
        page.refreshEntries();
        for (const auto& chip : page.tagChips_)
            chip->repaint();
        return page.browserMcpStateResult();
    }

    static juce::var assignTagsToAudio(Page& page, const juce::var& args)
    {
        const auto file = reachableAudioFile(page, args);
        if (file == juce::File())
            return browserMcpError("Audio file is not available");
        const auto tags = page.browserMcpNormalisedTags(args, "tags", true);
        const auto* tagsArray = args.getProperty("tags", {}).getArray();
        // Separates two cases that both end with no tags: an empty array is a request to remove
        // the file's tags, while an array of nothing but unknown names is refused before anything
        // changes.
        if (tagsArray != nullptr && !tagsArray->isEmpty() && tags.empty())
            return browserMcpError("No valid existing tags were provided");

        // Taken after the last refusal and before the first change, so a failed call leaves no
        // trace in the undo history.
        const auto before = page.captureBrowserTagState();
        auto& assignments = page.tags_.audioTagAssignments;
        const auto path = file.getFullPathName();
        auto found = std::find_if(assignments.begin(), assignments.end(),
                                  [&path](const AudioTagAssignment& assignment) { return assignment.path == path; });
        // A new assignment is made just when there are tags to hold; removing tags from an
        // untagged file adds nothing.
        if (found == assignments.end() && !tags.empty())
        {
            assignments.push_back({ path, {} });
            // push_back may move the vector's storage, which invalidates the old iterator, so it
            // is fetched again.
            found = std::prev(assignments.end());
        }
        // The new tags replace the old ones. A file tagged KICK that is sent an empty array ends
        // up with an empty assignment, which removeEmptyAssignments then drops.
        if (found != assignments.end())
            found->tags = tags;
        page.tags_.removeEmptyAssignments();
        page.saveAudioTagAssignmentsToConfig();
        // Captured ahead of refreshEntries, which can itself prune assignments, so the undo step
        // holds this edit alone.
        const auto after = page.captureBrowserTagState();
        page.refreshEntries();
        page.recordBrowserTagUndo(before, after, "Assign browser tags to " + file.getFileName());
        return page.browserMcpStateResult();
    }

    static juce::var analyzeTags(Page& page, const juce::var& args)
    {
        const auto folder = reachableFolder(page, args, "path");
        if (folder == juce::File())
            return browserMcpError("Folder is not available");
        // Refused here, so that a second request gets an error rather than the status of the run
        // already going.
        if (page.tagAnalysisRunning_)
            return browserMcpError("Analyze tags is already in progress");
        page.beginAnalyzeTags(folder);
        return analyzeStatus(page);
    }

    static juce::var previewAudio(Page& page, const juce::var& args)
    {
        const auto file = reachableAudioFile(page, args);
        if (file == juce::File())
            return browserMcpError("Audio file is not available");
        // Loads the file as a click would, but leaves selectedEntryIndex_ alone, since the file
        // may not be among the rows.
        page.selectAudioFile(file);
        return browserMcpObject({ { "ok", true }, { "selectedAudio", page.browserMcpSelectedAudioVar() } });
    }

    // The unused argument keeps the signature equal to the function pointer type that the action
    // table stores.
    static juce::var stopPreview(Page& page, const juce::var&)
    {
        page.samplePreview_.stopPreview();
        return browserMcpObject({ { "ok", true } });
    }

    static juce::var assignFolderSlot(Page& page, const juce::var& args)
    {
        // The fallback of 0 lies outside the allowed range, so a missing slotIndex is refused
        // along with a wrong one.
        const auto number = browserMcpInt(args, "slotIndex", 0);
        if (number < firstSlotNumber || number > lastSlotNumber)
            return browserMcpError("slotIndex must be 3-10");
        const auto folder = reachableFolder(page, args, "path");
        if (folder == juce::File())
            return browserMcpError("Folder is not available");
        // Unlike a drop with the mouse, this may replace a folder already in the slot; the earlier
        // one comes back with undo. Slot 3 is stored at index 2.
        page.setFolderSlotWithUndo(number - 1, folder, "Assign browser folder slot " + juce::String(number));
        page.repaint();
        return folderSlotsResult(page);
    }

    static juce::var clearFolderSlot(Page& page, const juce::var& args)
    {
        const auto number = browserMcpInt(args, "slotIndex", 0);
        if (number < firstSlotNumber || number > lastSlotNumber)
            return browserMcpError("slotIndex must be 3-10");
        // Takes no path, so no reach check applies. Clearing a slot that is already empty succeeds
        // without recording an undo step.
        page.setFolderSlotWithUndo(number - 1, juce::File(), "Clear browser folder slot " + juce::String(number));
        page.repaint();
        return folderSlotsResult(page);
    }

    static juce::var addTag(Page& page, const juce::var& args)
    {
        // The answer lists the tags as they stand after the call, which shows the agent whether
        // its tag is among them.
        page.addCustomTag(browserMcpString(args, "tag", {}));
        return page.browserMcpTagsResult();
    }

    static juce::var removeTag(Page& page, const juce::var& args)
    {
        page.removeTagFromUi(browserMcpString(args, "tag", {}));
        return page.browserMcpTagsResult();
    }

    static juce::var pruneMissingTags(Page& page, const juce::var&)
    {
        // Must precede the pruning, which edits the assignments in place.
        const auto before = page.captureBrowserTagState();
        const auto changed = page.pruneAudioTagAssignmentsToAvailableTags();
        const auto after = page.captureBrowserTagState();
        // When nothing was pruned, the list is not rebuilt and no empty step enters the undo
        // history.
        if (changed)
        {
            page.refreshEntries();
            page.recordBrowserTagUndo(before, after, "Prune missing browser tags");
        }
        return page.browserMcpStateResult();
    }

    // Searches the disk without touching the page: the listed folder, search text, tag filters and
    // selection stay as they are.
    static juce::var findSamples(Page& page, const juce::var& args)
    {
        // A path with blanks around it names no folder; no path searches the listed folder.
        const auto folderText = browserMcpString(args, "folderPath", {});
        auto folder = page.currentFolder_;
        if (folderText.trim().isNotEmpty())
        {
            folder = fileAtAgentPath(folderText);
            // A folder that is out of reach is turned into an empty file, so the directory test
            // below reports it like a missing one.
            if (!page.browserMcpMayReach(folder))
                folder = juce::File();
        }
        if (!folder.isDirectory())
            return browserMcpError("Folder is not available");

        BrowserSampleFinder::Request request;
        request.folder = folder;
        request.query = browserMcpString(args, "query", {}).trim().toLowerCase();
        request.recursive = browserMcpBool(args, "recursive", false);
        // Holds the limit between 1 and 500: 0 becomes 1, 2000 becomes 500, and a missing value
        // gives 100.
        request.limit = juce::jlimit(1, largestFindLimit, browserMcpInt(args, "limit", 100));
        // The tags come from this call's arguments, not from the filters active on the page.
        request.filterTags = existingTagsFrom(page, args);
        // The finder asks for tags through this callback, so the matches carry the page's current
        // assignments.
        const auto found = BrowserSampleFinder::find(request, [&page](const juce::File& file) {
            return page.audioTagsOf(file);
        });

        juce::Array<juce::var> results;
        for (const auto& match : found.matches)
            results.add(browserMcpObject({ { "name", match.file.getFileName() },
                                           { "path", match.file.getFullPathName() },
                                           { "tags", stringsVar(match.tags) } }));
        return browserMcpObject({ { "ok", true },
                                  { "folderPath", folder.getFullPathName() },
                                  { "recursive", request.recursive },
                                  { "results", results } });
    }
};

juce::var DesktopBrowserWorkspace::handleMcpBrowserTool(const juce::String& action, const juce::var& args)
{
    using Action = juce::var (*)(DesktopBrowserWorkspace&, const juce::var&);
    // Built once, on the first call, and shared by all pages, which is why each handler is given
    // its page as an argument. The lambdas capture nothing and so convert to plain function
    // pointers.
    static const std::map<juce::String, Action> actions {
        { "get_state", [](DesktopBrowserWorkspace& page, const juce::var&) { return page.browserMcpStateResult(); } },
        { "list_current_folder", [](DesktopBrowserWorkspace& page, const juce::var&) { return page.browserMcpStateResult(); } },
        { "list_instruments", [](DesktopBrowserWorkspace& page, const juce::var&) { return page.browserMcpInstrumentListResult(); } },
        { "open_folder", &McpActions::openFolder },
        { "search", &McpActions::search },
        { "set_tag_filters", &McpActions::setTagFilters },
        { "assign_tags_to_audio", &McpActions::assignTagsToAudio },
        { "analyze_tags", &McpActions::analyzeTags },
        { "get_analyze_status", [](DesktopBrowserWorkspace& page, const juce::var&) { return McpActions::analyzeStatus(page); } },
        { "preview_audio", &McpActions::previewAudio },
        { "stop_preview", &McpActions::stopPreview },
        { "list_folder_slots", [](DesktopBrowserWorkspace& page, const juce::var&) { return McpActions::folderSlotsResult(page); } },
        { "assign_folder_slot", &McpActions::assignFolderSlot },
        { "clear_folder_slot", &McpActions::clearFolderSlot },
        { "add_tag", &McpActions::addTag },
        { "remove_tag", &McpActions::removeTag },
        { "prune_missing_tags", &McpActions::pruneMissingTags },
        { "find_samples", &McpActions::findSamples },
    };
    // Names must match exactly, including case; an unknown one gives an error object that repeats
    // the name.
    const auto found = actions.find(action);
    if (found == actions.end())
        return browserMcpError("Unknown browser MCP tool: " + action);
    return found->second(*this, args);
}

} // namespace nolk::desktop
