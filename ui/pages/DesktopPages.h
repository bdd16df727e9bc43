#pragma once

// The eight pages of the lower workspace, shared by the UI kit (their icons)
// and the desktop shell (the host, the mode bar and the footers).
#include <juce_core/juce_core.h>

#include <array>
#include <optional>

namespace nolk::desktop
{

enum class Page : int
{
    PADS = 0,
    STEPS = 1,
    PIANO = 2,
    SEQUENCE = 3,
    POOL = 4,
    MIXER = 5,
    LIVE = 6,
    BROWSER = 7,
};

struct PageInfo
{
    Page page;
    const char* title;
};

// Every page with its title, in enum order.
inline constexpr std::array<PageInfo, 8> pages { {
    { Page::PADS, "PADS" },
    { Page::STEPS, "STEPS" },
    { Page::PIANO, "PIANO" },
    { Page::SEQUENCE, "SEQUENCE" },
    { Page::POOL, "POOL" },
    { Page::MIXER, "MIXER" },
    { Page::LIVE, "LIVE" },
    { Page::BROWSER, "BROWSER" },
} };

// The page's title; "PADS" for a value outside the eight pages.
juce::String pageTitle(Page page);

// How a page is stored in the settings and named by the MCP tools: its title in lower case,
// except POOL, which is stored as "song".
juce::String pageId(Page page);

// Reads a stored page id back, ignoring case and surrounding blanks; "pool" and "song" both
// name POOL. No value for a text that names no page.
std::optional<Page> pageFromId(const juce::String& id);

} // namespace nolk::desktop
