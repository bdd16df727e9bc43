// The render dialog's stem list: rows built from the request, clicks that flip its selection
// flags, and rows that follow them (a group is ticked exactly when all its pads are).
#include "desktop/settings/SettingsRenderModal.h"
#include "desktop/settings/SettingsRenderStemRows.h"
#include "platform/UnicodeText.h"

#include <algorithm>

namespace nolk::desktop
{
namespace
{
// Takes a signed position, so the -1 that rows use for "no group" or "no item" is refused before
// it is cast to an unsigned index.
template <typename Vector>
bool isValidPosition(const Vector& items, int position)
{
    return position >= 0 && position < static_cast<int>(items.size());
}
} // namespace

// The click handlers keep positions and not references to the items. They hold as long as the
// request's lists keep their order, so replacing those lists calls for rebuildStemRows().
void SettingsRenderModal::addStemRow(StemRowKind kind, int groupPosition, int itemPosition, juce::String title,
                                     juce::String detail, int indent)
{
    auto row = std::make_unique<StemToggleRow>(theme, std::move(title), std::move(detail), indent);
    switch (kind)
    {
        case StemRowKind::group: row->onClick = [this, groupPosition] { toggleGroup(groupPosition); }; break;
        case StemRowKind::pad:
            row->onClick = [this, groupPosition, itemPosition] { togglePad(groupPosition, itemPosition); };
            break;
        case StemRowKind::audioTrack: row->onClick = [this, itemPosition] { toggleAudioTrack(itemPosition); }; break;
    }
    // Must come before the move into stemRows, which leaves `row` null. The content only shows the
    // row; stemRows owns it.
    stemListContent->addAndMakeVisible(*row);
    stemRows.emplace_back(kind, groupPosition, itemPosition, std::move(row));
}

void SettingsRenderModal::rebuildStemRows()
{
    // Detaches the old rows without deleting them; clearing stemRows then does that.
    stemListContent->removeAllChildren();
    stemRows.clear();

    for (int g = 0; g < static_cast<int>(request.groups.size()); ++g)
    {
        const auto& group = request.groups[static_cast<std::size_t>(g)];
        addStemRow(StemRowKind::group, g, -1,
                   group.name.isNotEmpty() ? platform::upperCaseText(group.name) : "GROUP " + juce::String(group.groupIndex),
                   juce::String(static_cast<int>(group.pads.size())) + " PADS", 0);
        for (int p = 0; p < static_cast<int>(group.pads.size()); ++p)
        {
            const auto& pad = group.pads[static_cast<std::size_t>(p)];
            // Pad 3 named "Kick" becomes "PAD 03  Kick"; unlike group and track names, pad names
            // keep their case.
            auto title = "PAD " + juce::String(pad.padIndex).paddedLeft('0', 2);
            if (pad.name.isNotEmpty())
                title << "  " << pad.name;
            // A mute group below 1 counts as none and leaves the detail blank. The 18 indents the
            // pad under its group.
            addStemRow(StemRowKind::pad, g, p, title,
                       pad.muteGroup >= 1 ? "MUTE " + juce::String(pad.muteGroup) : juce::String(), 18);
        }
    }
    for (int t = 0; t < static_cast<int>(request.audioTracks.size()); ++t)
    {
        const auto& track = request.audioTracks[static_cast<std::size_t>(t)];
        addStemRow(StemRowKind::audioTrack, -1, t,
                   track.name.isNotEmpty() ? platform::upperCaseText(track.name)
                                           : "AUDIO TRACK " + juce::String(static_cast<juce::int64>(track.audioTrackId)),
                   "AUDIO", 0);
    }

    stemListContent->empty = stemRows.empty();
    stemListContent->repaint();
    // The new rows get their ticks from the request here, and each group's flag is worked out
    // again from its pads.
    syncStemRowStates();
    // While the viewport is hidden the layout can wait: resized() places the rows when the type
    // becomes STEMS.
    if (stemViewport.isVisible())
        layoutStemRows();
}

// Flips the group and gives all its pads the same state. With three of four pads on, the group
// counts as off, so a click turns all four on and a second click turns them all off. For a group
// without pads the sync below sets the flag back to false.
void SettingsRenderModal::toggleGroup(int g)
{
    if (!isValidPosition(request.groups, g))
        return;
    auto& group = request.groups[static_cast<std::size_t>(g)];
    group.selected = !group.selected;
    for (auto& pad : group.pads)
        pad.selected = group.selected;
    syncStemRowStates();
}

void SettingsRenderModal::togglePad(int g, int p)
{
    if (!isValidPosition(request.groups, g) || !isValidPosition(request.groups[static_cast<std::size_t>(g)].pads, p))
        return;
    auto& pad = request.groups[static_cast<std::size_t>(g)].pads[static_cast<std::size_t>(p)];
    pad.selected = !pad.selected;
    // Also updates the group: switching off one pad of a full group unticks it, and switching on
    // the last missing pad ticks it.
    syncStemRowStates();
}

void SettingsRenderModal::toggleAudioTrack(int t)
{
    if (!isValidPosition(request.audioTracks, t))
        return;
    auto& track = request.audioTracks[static_cast<std::size_t>(t)];
    track.selected = !track.selected;
    syncStemRowStates();
}

// Copies the request's flags to the rows, but for groups it writes the request too, since their
// flag follows from the pads. Each toggle must end here, or the group flags and ticks go stale.
void SettingsRenderModal::syncStemRowStates()
{
    for (auto& record : stemRows)
    {
        switch (record.kind)
        {
            case StemRowKind::group:
            {
                if (!isValidPosition(request.groups, record.groupPosition))
                    continue;
                auto& group = request.groups[static_cast<std::size_t>(record.groupPosition)];
                // all_of is true for an empty range, so without the first test a group without
                // pads would be ticked.
                const auto all = !group.pads.empty()
                                 && std::all_of(group.pads.begin(), group.pads.end(),
                                                [](const auto& pad) { return pad.selected; });
                group.selected = all;
                record.row->selected = all;
                break;
            }
            case StemRowKind::pad:
            {
                if (!isValidPosition(request.groups, record.groupPosition))
                    continue;
                const auto& pads = request.groups[static_cast<std::size_t>(record.groupPosition)].pads;
                if (!isValidPosition(pads, record.itemPosition))
                    continue;
                record.row->selected = pads[static_cast<std::size_t>(record.itemPosition)].selected;
                break;
            }
            case StemRowKind::audioTrack:
                if (!isValidPosition(request.audioTracks, record.itemPosition))
                    continue;
                record.row->selected = request.audioTracks[static_cast<std::size_t>(record.itemPosition)].selected;
                break;
        }
        // `selected` is a plain field, and setting it draws nothing by itself.
        record.row->repaint();
    }
}

} // namespace nolk::desktop
