/*
 * Builds the rows and the placement of a small options menu and hands both to the dropdown
 * overlay. Both are built anew for each showing, so no menu state is kept here.
 */
#include "desktop/patterns/PatternOptionsMenu.h"

#include "ui/menu/DropdownMenuOverlay.h"

namespace nolk::desktop
{

std::vector<ui::DropdownMenuItem> patternOptionsMenuItems()
{
    const auto item = [](PatternOptionsCommand command, const char* text) {
        ui::DropdownMenuItem row;
        // The command's number doubles as the row id, which is what the select callback receives.
        // Renumbering the enum therefore changes what callers must compare against.
        row.id = static_cast<int>(command);
        row.text = text;
        return row;
    };
    return { item(PatternOptionsCommand::rename, "RENAME"), item(PatternOptionsCommand::duplicate, "DUPLICATE"),
             item(PatternOptionsCommand::doubleLength, "DOUBLE"), item(PatternOptionsCommand::clear, "CLEAR") };
}

ui::DropdownPlacementOptions patternOptionsMenuPlacement()
{
    using Placement = ui::DropdownPlacementOptions;
    return { .verticalPlacement = Placement::belowUnlessOnlyAboveFits,
             .horizontalAlignment = Placement::rightEdgesAligned,
             .fixedWidth = 0,
             .minWidth = 128,
             .maxWidth = 180,
             .gap = 6,
             .cornerRadius = 6.0f,
             .density = ui::DropdownMenuDensity::regular };
}

void showPatternOptionsMenu(ui::DropdownMenuOverlay& overlay, juce::Component& anchor, std::function<void(int)> select)
{
    // The callback is moved into the overlay call, so this function's copy must not be used
    // afterwards.
    overlay.showMenu(anchor, patternOptionsMenuItems(), std::move(select), patternOptionsMenuPlacement());
}

} // namespace nolk::desktop
