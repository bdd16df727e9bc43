/*
 * Turns a workspace page into its settings text and back by searching the shared page table, so a
 * title changed there changes the stored id as well.
 */
#include "desktop/controller/DesktopWorkspacePageIds.h"

namespace nolk::desktop
{

juce::String pageId(Page page)
{
    if (page == Page::POOL)
        return "song";
    for (const auto& info : pages)
        if (info.page == page)
            return juce::String(info.title).toLowerCase();
    return "pads";
}

std::optional<Page> pageFromId(const juce::String& id)
{
    auto text = id.trim().toLowerCase();
    if (text == "pool")
        text = "song";
    // The second test is the one that finds POOL under "song", the id pageId gives it in place of
    // its title.
    for (const auto& info : pages)
        if (juce::String(info.title).toLowerCase() == text || pageId(info.page) == text)
            return info.page;
    return std::nullopt;
}

} // namespace nolk::desktop
