/*
 * Derives page titles and stored ids from the one page table and searches the same table to read
 * an id back.
 */
#include "ui/pages/DesktopPages.h"

namespace nolk::desktop
{

juce::String pageTitle(Page page)
{
    for (const auto& info : pages)
        if (info.page == page)
            return info.title;
    return pages.front().title;
}

juce::String pageId(Page page)
{
    const auto id = pageTitle(page).toLowerCase();
    return id == "pool" ? juce::String("song") : id;
}

std::optional<Page> pageFromId(const juce::String& id)
{
    // Both spellings become "song" here, which then matches through pageId, not the title.
    auto text = id.trim().toLowerCase();
    if (text == "pool")
        text = "song";
    for (const auto& info : pages)
        if (juce::String(info.title).toLowerCase() == text || pageId(info.page) == text)
            return info.page;
    return std::nullopt;
}

} // namespace nolk::desktop
