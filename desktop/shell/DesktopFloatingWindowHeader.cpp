/*
 * Works out a floating window's header rectangles from its size alone, cutting widths down to zero
 * rather than below it.
 */
#include "desktop/shell/DesktopFloatingWindowHeader.h"

#include <algorithm>

namespace nolk::desktop
{

DesktopFloatingWindowHeader DesktopFloatingWindowHeader::layoutFor(int width, int contentHeight, bool withBypass)
{
    DesktopFloatingWindowHeader header;
    const int w = std::max(0, width);
    const int bandHeight = std::clamp(contentHeight, 0, height);
    const int innerWidth = std::max(0, w - 20);
    const int toggleHeight = std::max(0, bandHeight - 14);

    header.band = { 0, 0, w, bandHeight };
    header.closeButton = { 10, 6, std::min(innerWidth, 28), std::max(0, bandHeight - 12) };

    const int pinWidth = std::min(innerWidth, 76);
    header.pinToggle = { 10 + innerWidth - pinWidth, 7, pinWidth, toggleHeight };

    if (withBypass)
    {
        // At width 400, PIN spans 314 to 390 and BYPASS 204 to 308, 6 apart.
        const int room = (innerWidth - pinWidth) - std::min(innerWidth - pinWidth, 6);
        const int bypassWidth = std::min(room, 104);
        header.bypassToggle = { 10 + room - bypassWidth, 7, bypassWidth, toggleHeight };
    }

    // The title ends 10 before the leftmost switch: at width 400, at 194 with BYPASS and 304
    // without.
    header.titleArea = { 54, 0, std::max(0, w - 54 - (withBypass ? 206 : 96)), bandHeight };
    return header;
}

} // namespace nolk::desktop
