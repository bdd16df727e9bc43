#pragma once

// The rename panel of the SEQUENCE page.
#include "desktop/patterns/DesktopRenameOverlayBase.h"

namespace nolk::desktop
{

class DesktopSequenceRenameOverlay final : public DesktopRenameOverlayBase
{
public:
    explicit DesktopSequenceRenameOverlay(ui::ThemeSettings& theme)
        : DesktopRenameOverlayBase(theme, "RENAME SEQUENCE", "SEQUENCE NAME")
    {
    }
};

} // namespace nolk::desktop
