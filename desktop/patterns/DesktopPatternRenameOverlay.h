#pragma once

// The rename panel of the STEPS and PIANO pages.
#include "desktop/patterns/DesktopRenameOverlayBase.h"

namespace nolk::desktop
{

class DesktopPatternRenameOverlay final : public DesktopRenameOverlayBase
{
public:
    explicit DesktopPatternRenameOverlay(ui::ThemeSettings& theme)
        : DesktopRenameOverlayBase(theme, "RENAME PATTERN", "PATTERN NAME")
    {
    }
};

} // namespace nolk::desktop
