#pragma once

// The eight pages of the lower workspace, shared by the UI kit (their icons)
// and the desktop shell (the host, the mode bar and the footers).
#include <array>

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

} // namespace nolk::desktop
