// The BROWSER page: eighteen tools forwarded to the page itself, then two pad loads that edit
// the project.
#include "mcp/McpJson.h"
#include "mcp/McpSchemaBuilders.h"
#include "mcp/catalogue/McpToolCatalogue.h"
#include "mcp/tools/McpPadSourceHandlers.h"

namespace nolk::mcp
{
namespace
{
// Slot numbers are those of the buttons, not positions counted from zero: 3 to 10 gives 10 - 3 + 1
// = 8 slots. Assigning and clearing both take the range from here, but their descriptions and the
// slot list's repeat "3-10" in words and must change with it.
juce::var slotIndexSchema()
{
    return integerSchema(3, 10, "Browser folder slot button number");
}

// Properties shared by reference keep no "required": either argument may name the target.
juce::var pathOrIndexSchema(const juce::var& sharedProperties)
{
    // With no second argument nothing is required, so even an empty object fits the schema and the
    // choice between path and index falls to the receiver. Copies of a juce::var share the object
    // they point to, so altering these properties for one tool would alter them for the others
    // that use them.
    return objectSchema(sharedProperties);
}

// Appends list positions 30 to 40. The last argument of each call is the tool name without its
// nolk_browser_ prefix, and it is this action string that is handed to the service's forwarder.
// Here changesState also covers what the page shows or plays, not just edits of the project.
void registerBrowserReadAndNavigationTools(McpToolCatalogue& catalogue)
{
    catalogue.registerBrowserTool("nolk_browser_get_state", "Get Browser State",
                                  "Read Browser workspace state: current folder, search, tag filters, folder slots, "
                                  "selected audio, and visible items.",
                                  noArgumentsSchema(), readsOnly, "get_state");
    catalogue.registerBrowserTool("nolk_browser_list_current_folder", "List Browser Current Folder",
                                  "Read the folders/audio files currently visible in Browser, including assigned tags "
                                  "and basic audio metadata.",
                                  noArgumentsSchema(), readsOnly, "list_current_folder");
    catalogue.registerBrowserTool("nolk_browser_list_instruments", "List Browser Instruments",
                                  "Read the external plugin instruments currently available to Nolk Studio from the "
                                  "desktop plugin cache.",
                                  noArgumentsSchema(), readsOnly, "list_instruments");
    // The index counts the items visible at the time, so a change of folder, search or filter can
    // make the same number name another item, while a path does not depend on the view.
    catalogue.registerBrowserTool("nolk_browser_open_folder", "Open Browser Folder",
                                  "Navigate Browser to a folder by filesystem path or by visible folder index. "
                                  "Navigation is UI state, not project data.",
                                  pathOrIndexSchema(catalogue.browserPathIndexProperties), changesState, "open_folder");
    // Flagged as a change although it answers with items: the query is set on the page and not
    // merely used for this one answer.
    catalogue.registerBrowserTool(
        "nolk_browser_search", "Search Browser Samples",
        "Set the Browser search query for the current folder and return the filtered visible items.",
        objectSchema(json::object({ { "query", stringSchema() } }), { "query" }), changesState, "search");
    catalogue.registerBrowserTool(
        "nolk_browser_set_tag_filters", "Set Browser Tag Filters",
        "Set the active Browser tag filters and return the filtered visible items.",
        objectSchema(json::object({ { "tags", catalogue.stringArraySchema } }), { "tags" }),
        changesState, "set_tag_filters");
    // Just tags is required; path and index are two ways to name the file. The shared array schema
    // carries no length limit, so the bound of two tags stands in the description and is not
    // expressed in the schema.
    catalogue.registerBrowserTool(
        "nolk_browser_assign_tags_to_audio", "Assign Browser Tags To Audio",
        "Replace an audio file's Browser tags with up to two existing tags. Undoable in the Browser tag history.",
        objectSchema(json::object({ { "path", stringSchema() },
                                    { "index", integerSchema(0, maxToolInteger, "Visible Browser audio index") },
                                    { "tags", catalogue.stringArraySchema } }),
                     { "tags" }),
        changesState, "assign_tags_to_audio");
    // The call starts a job and does not wait for its tags. A client polls
    // nolk_browser_get_analyze_status until the job has stopped running before it reads the new
    // tags or starts on another folder.
    catalogue.registerBrowserTool("nolk_browser_analyze_tags", "Analyze Browser Tags",
                                  "Analyze one folder asynchronously and assign tags from sample filenames. Only one "
                                  "analyze job can run at a time; completion is undoable.",
                                  pathOrIndexSchema(catalogue.browserPathIndexProperties),
                                  changesState, "analyze_tags");
    catalogue.registerBrowserTool("nolk_browser_get_analyze_status", "Get Browser Analyze Status",
                                  "Read whether Browser filename tag analysis is currently running.",
                                  noArgumentsSchema(), readsOnly, "get_analyze_status");
    // Takes the same two properties as the folder tools, but here they name an audio file.
    catalogue.registerBrowserTool("nolk_browser_preview_audio", "Preview Browser Audio",
                                  "Select and immediately audition an audio file by path or visible index.",
                                  pathOrIndexSchema(catalogue.browserPathIndexProperties),
                                  changesState, "preview_audio");
    catalogue.registerBrowserTool("nolk_browser_stop_preview", "Stop Browser Preview",
                                  "Stop the Browser sample preview voice.", noArgumentsSchema(),
                                  changesState, "stop_preview");
}

// Appends list positions 41 to 47, the last of the tools that go through the browser forwarder.
void registerBrowserSlotAndTagTools(McpToolCatalogue& catalogue)
{
    catalogue.registerBrowserTool("nolk_browser_list_folder_slots", "List Browser Folder Slots",
                                  "Read Browser folder slot assignments for slotIndex 3-10.", noArgumentsSchema(),
                                  readsOnly,
                                  "list_folder_slots");
    // The folder is named by path alone; unlike nolk_browser_open_folder, this tool offers no
    // index for it.
    catalogue.registerBrowserTool(
        "nolk_browser_assign_folder_slot", "Assign Browser Folder Slot",
        "Assign a folder to Browser slotIndex 3-10. Undoable as a Browser folder-slot action.",
        objectSchema(json::object({ { "slotIndex", slotIndexSchema() }, { "path", stringSchema() } }),
                     { "slotIndex", "path" }),
        changesState, "assign_folder_slot");
    catalogue.registerBrowserTool(
        "nolk_browser_clear_folder_slot", "Clear Browser Folder Slot",
        "Clear a Browser folder slot assignment. Undoable as a Browser folder-slot action.",
        objectSchema(json::object({ { "slotIndex", slotIndexSchema() } }), { "slotIndex" }), changesState,
        "clear_folder_slot");
    catalogue.registerBrowserTool("nolk_browser_add_tag", "Add Browser Tag",
                                  "Add a custom Browser tag. Undoable as a Browser tag action.",
                                  objectSchema(json::object({ { "tag", stringSchema() } }), { "tag" }), changesState,
                                  "add_tag");
    catalogue.registerBrowserTool(
        "nolk_browser_remove_tag", "Remove Browser Tag",
        "Remove a Browser tag and remove it from sample assignments. Undoable as a Browser tag action.",
        objectSchema(json::object({ { "tag", stringSchema() } }), { "tag" }), changesState, "remove_tag");
    // Takes no tag, because it works from the assignments whose tag is gone. A run that finds none
    // leaves nothing to undo, yet the tool still counts as changesState, since the flag is fixed
    // at registration and not per call.
    catalogue.registerBrowserTool(
        "nolk_browser_prune_missing_tags", "Prune Missing Browser Tags",
        "Remove stale audio tag assignments whose tags no longer exist. Undoable when it changes assignments.",
        noArgumentsSchema(), changesState, "prune_missing_tags");
    // No argument is required: without folderPath the search covers the current folder. It is
    // flagged readsOnly because its query and tags serve this one answer, where
    // nolk_browser_search and nolk_browser_set_tag_filters set what the page shows.
    catalogue.registerBrowserTool(
        "nolk_browser_find_samples", "Find Browser Samples",
        "Search audio files in the current folder or a provided folder path, optionally recursively and by assigned "
        "tags.",
        objectSchema(json::object({ { "folderPath", stringSchema() },
                                    { "query", stringSchema() },
                                    { "tags", catalogue.stringArraySchema },
                                    { "recursive", booleanSchema("Search subfolders") },
                                    { "limit", integerSchema(1, 500, "Maximum results") } })),
        readsOnly, "find_samples");
}

// Appends list positions 48 and 49. These two go through add with handlers of their own instead of
// registerBrowserTool, so they carry no action string, and they take expectedGeneration as the
// other project edits do.
void registerBrowserPadLoadTools(McpToolCatalogue& catalogue)
{
    // Takes a path and no visible index, so a client first gets the path from a listing or a
    // search. displayName and expectedGeneration may be left out.
    catalogue.add("nolk_browser_load_audio_to_pad", "Load Browser Audio To Pad",
                  "Import an audio file to a pad by path. Undoable as a project edit.",
                  objectSchema(json::object({ { "path", stringSchema() },
                                              { "groupIndex", groupIndexSchema() },
                                              { "padIndex", padIndexSchema() },
                                              { "displayName", stringSchema() },
                                              { "expectedGeneration", expectedGenerationSchema() } }),
                               { "path", "groupIndex", "padIndex" }),
                  changesState, handlers::loadAudioToPad(catalogue.service));
    // additionalProperties is true so that an entry of the instrument list can be passed back
    // whole; naming its fields here would tie this schema to the layout of that list.
    catalogue.add(
        "nolk_browser_load_instrument_to_pad", "Load Browser Instrument To Pad",
        "Assign a VST instrument returned by nolk_browser_list_instruments to a pad. Undoable as a project edit.",
        objectSchema(
            json::object({ { "plugin", json::object({ { "type", "object" }, { "additionalProperties", true } }) },
                           { "groupIndex", groupIndexSchema() },
                           { "padIndex", padIndexSchema() },
                           { "expectedGeneration", expectedGenerationSchema() } }),
            { "plugin", "groupIndex", "padIndex" }),
        changesState, handlers::loadInstrumentToPad(catalogue.service));
}
} // namespace

void registerBrowserCatalogueTools(McpToolCatalogue& catalogue)
{
    // The three calls must keep this order, since add appends: 11 tools, then 7, then 2 fill list
    // positions 30 to 49.
    registerBrowserReadAndNavigationTools(catalogue);
    registerBrowserSlotAndTagTools(catalogue);
    registerBrowserPadLoadTools(catalogue);
}

} // namespace nolk::mcp
