#pragma once

#include <array>

namespace nolk::mcp
{

// The BROWSER page's actions an agent may call, each as the tool "nolk_browser_" + action, in
// the order the tool list shows them.
inline constexpr std::array<const char*, 18> browserToolActions {
    "get_state",          "list_current_folder", "list_instruments",  "open_folder",       "search",
    "set_tag_filters",    "assign_tags_to_audio", "analyze_tags",     "get_analyze_status", "preview_audio",
    "stop_preview",       "list_folder_slots",   "assign_folder_slot", "clear_folder_slot", "add_tag",
    "remove_tag",         "prune_missing_tags",  "find_samples"
};

} // namespace nolk::mcp
