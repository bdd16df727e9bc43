// The lower workspace window, the open project and the desktop diagnostics.
#include "mcp/DesktopMcpService.h"
#include "mcp/McpJson.h"
#include "mcp/McpSchemaBuilders.h"
#include "mcp/catalogue/McpToolCatalogue.h"
#include "mcp/tools/McpWorkspaceProjectDiagnosticsHandlers.h"

namespace nolk::mcp
{

// Registers three groups: workspace window, project and diagnostics. Each tool is marked readsOnly
// or changesState, and the mark must follow what the handler does. Of these tools only
// nolk_load_project takes expectedGeneration, because it is the one that replaces project data;
// the others work on UI state, on files or only read.
void registerWorkspaceProjectDiagnosticsTools(McpToolCatalogue& catalogue)
{
    catalogue.add("nolk_get_workspace_window_state", "Get Workspace Window State",
                  "Read desktop workspace window state: attached/detached mode, visibility, embedded "
                  "page, top/bottom detached pages, split ratio, and detached bounds.",
                  noArgumentsSchema(), readsOnly, handlers::getWorkspaceWindowState(catalogue.service));
    // The result depends on the current state, so two calls in a row cancel each other out. An
    // agent that needs a certain visibility should read nolk_get_workspace_window_state first.
    catalogue.add("nolk_toggle_workspace", "Toggle Workspace",
                  "Toggle workspace visibility. In attached mode this matches the footer TOGGLE button; "
                  "in detached mode it shows or hides the workspace window.",
                  noArgumentsSchema(), changesState, handlers::toggleWorkspace(catalogue.service));
    // Takes the wanted state instead of flipping the present one, so repeating the call with the
    // same value asks for the same layout again.
    catalogue.add(
        "nolk_set_workspace_detached", "Set Workspace Detached",
        "Detach the desktop workspace into its own window, or attach it back into the main timeline window. Undoable "
        "as desktop UI state.",
        objectSchema(json::object({ { "detached",
                                      booleanSchema("true detaches the workspace window; false attaches it back") } }),
                     { "detached" }),
        changesState, handlers::setWorkspaceDetached(catalogue.service));
    // Both arguments are required and come from closed lists, so a page name outside the enum does
    // not fit the schema.
    catalogue.add(
        "nolk_set_workspace_pane_page", "Set Workspace Pane Page",
        "Set the top or bottom detached workspace pane to a page such as pads, steps, piano, sequence, song, mixer, "
        "live, or browser.",
        objectSchema(json::object({ { "pane", stringEnumSchema({ "top", "bottom", "left", "right" }) },
                                    { "page", stringEnumSchema({ "pads", "steps", "piano", "sequence", "song", "pool",
                                                                 "mixer", "live", "browser" }) } }),
                     { "pane", "page" }),
        changesState, handlers::setWorkspacePanePage(catalogue.service));
    // The ratio is the top pane's share of the height: 0.25 gives the top a quarter and the bottom
    // three quarters, 0.75 the reverse. The limits appear in both the description and the schema
    // and have to be changed together.
    catalogue.add(
        "nolk_set_workspace_split_ratio", "Set Workspace Split Ratio",
        "Set the detached workspace top/bottom split ratio. Values are clamped to the UI-safe range [0.25, 0.75]. "
        "Undoable as desktop UI state.",
        objectSchema(json::object({ { "ratio", numberSchema(0.25, 0.75, "Top pane height ratio") } }), { "ratio" }),
        changesState, handlers::setWorkspaceSplitRatio(catalogue.service));

    // The starting point for most editing calls: the ids that other tools ask for are read from
    // this result, and its modelGeneration is the value to send back as expectedGeneration.
    catalogue.add("nolk_get_project_state", "Get Project State",
                  "Summary of the open Nolk Studio project: groups and pads, patterns, sequences, audio tracks, tempo, "
                  "transport, selection, and the current modelGeneration.",
                  noArgumentsSchema(), readsOnly, handlers::getProjectState(catalogue.service));
    // Only the path is required. Leaving out allowDiscardUnsaved keeps the refusal for a project
    // with unsaved changes, so losing them takes an explicit true.
    catalogue.add(
        "nolk_load_project", "Load Project",
        "Load or import a Nolk Studio project from a filesystem path. Supports .nolkstudio packages, .pallo, .koala, "
        "and .ostra files. Dirty projects are refused unless allowDiscardUnsaved is true.",
        objectSchema(
            json::object({ { "path", stringSchema("Absolute filesystem path to the project file or package") },
                           { "allowDiscardUnsaved",
                             booleanSchema("Allow replacing the current dirty project without saving it first") },
                           { "expectedGeneration", expectedGenerationSchema() } }),
            { "path" }),
        changesState, handlers::loadProject(catalogue.service));

    // Shares its handler with nolk_get_desktop_diagnostics below, so both names return the same
    // data and differ only in title and description.
    catalogue.add("nolk_get_diagnostics_status", "Get Diagnostics Status",
                  "Read desktop diagnostics status, support/log paths, current marker, previous crash "
                  "marker, and bundle privacy options.",
                  noArgumentsSchema(), readsOnly, handlers::getDiagnosticsStatus(catalogue.service));
    // Marked changesState because it writes a ZIP to disk, even though the open project is not
    // edited. The same handler serves nolk_export_desktop_support_bundle.
    catalogue.add("nolk_export_support_bundle", "Export Support Bundle",
                  "Create a local diagnostics ZIP with logs, session markers, summary JSON, VST scan "
                  "diagnostics, UndoRedo history, and optional MCP history.",
                  noArgumentsSchema(), changesState, handlers::exportSupportBundle(catalogue.service));
    // Lists the bundles that the export tools create as well as the session markers, which makes
    // it the way to see what is there before clearing.
    catalogue.add("nolk_list_diagnostic_sessions", "List Diagnostic Sessions",
                  "List local diagnostic session marker files and exported support bundles.",
                  noArgumentsSchema(), readsOnly, handlers::listDiagnosticSessions(catalogue.service));
    catalogue.add("nolk_get_last_crash_summary", "Get Last Crash Summary",
                  "Read a short summary of the latest previous unclean-session marker.",
                  noArgumentsSchema(), readsOnly, handlers::getLastCrashSummary(catalogue.service));
    // There is no argument to choose what goes: exported bundles are removed along with old logs
    // and markers, so a bundle that is still needed must be copied elsewhere first. Only the log
    // and marker of the current session stay.
    catalogue.add("nolk_clear_old_diagnostics", "Clear Old Diagnostics",
                  "Delete old local diagnostics: previous logs, archived logs, old crash markers, and "
                  "exported support bundles. Current log and current session marker are kept.",
                  noArgumentsSchema(), changesState, handlers::clearOldDiagnostics(catalogue.service));
    // A second name for getDiagnosticsStatus. Any field added to that handler's answer shows up
    // under both names, so both descriptions need to stay true.
    catalogue.add("nolk_get_desktop_diagnostics", "Get Desktop Diagnostics",
                  "Read desktop diagnostics paths, current session marker, previous unclean-session "
                  "marker, and safe-mode request state.",
                  noArgumentsSchema(), readsOnly, handlers::getDiagnosticsStatus(catalogue.service));
    catalogue.add("nolk_export_desktop_support_bundle", "Export Desktop Support Bundle",
                  "Create a local diagnostics zip with desktop logs and session markers. The response "
                  "includes the bundle path.",
                  noArgumentsSchema(), changesState, handlers::exportSupportBundle(catalogue.service));
    // Records a request on the current session's marker; the description promises no immediate
    // switch of mode.
    catalogue.add("nolk_request_desktop_safe_mode", "Request Desktop Safe Mode",
                  "Mark the current desktop diagnostics session as safe-mode requested after a crash "
                  "recovery prompt.",
                  noArgumentsSchema(), changesState, handlers::requestDesktopSafeMode(catalogue.service));
}

} // namespace nolk::mcp
