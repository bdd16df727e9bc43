/*
 * Turns session, theme and view state into the flags, colours, rectangles and texts a paint pass
 * needs, without changing any of that state. The automation lookups form a chain: a row becomes an
 * AutomationTarget, the target's key finds the remembered parameter, and that parameter picks the
 * lane to show. The same target and parameter id find the descriptor, whose limits place a value
 * vertically in the lane. Track, pad and group colours are asked for by filling a
 * TrackColourTarget and handing it to colourForTrackColourTarget.
 */
#include "desktop/timeline/TimelineTrackArea.h"
#include "platform/UnicodeText.h"

#include "desktop/patterns/PatternDragFormat.h"
#include "desktop/timeline/TimelinePaintTexts.h"
#include "desktop/timeline/TimelineTrackRows.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>
#include <cmath>

// What the painters ask of the area's state: a row's mix flags, input label, fill and button
// rectangles, clip colours, selection, and the automation a row shows.
namespace nolk::desktop
{

namespace
{
using Role = ui::ThemeColourRole;
} // namespace

// An empty result means the row's group, pad or track is not in the session, which differs from a
// row that is neither muted nor soloed. Instrument tracks are looked up as audio tracks, through
// the same audioTrackId.
std::optional<TimelineTrackArea::RowMixFlags> TimelineTrackArea::mixStateForRow(const TimelineRow& row) const
{
    switch (row.type)
    {
        case TimelineRowType::group:
            if (const auto* group = session.findGroup(row.groupId))
                return RowMixFlags { group->mixState().muted, group->mixState().soloed };
            return std::nullopt;
        case TimelineRowType::padTrack:
            if (const auto* pad = session.findPadTrack(row.padTrackId))
                return RowMixFlags { pad->mixState().muted, pad->mixState().soloed };
            return std::nullopt;
        case TimelineRowType::audioTrack:
        case TimelineRowType::instrumentTrack:
            if (const auto* track = session.findAudioTrack(row.audioTrackId))
                return RowMixFlags { track->mixState().muted, track->mixState().soloed };
            return std::nullopt;
    }
    // Reached only by a type value outside the cases. The switch has no default, so compilers that
    // check enum switches can point out a row type added later.
    return std::nullopt;
}

juce::String TimelineTrackArea::trackInputSelectorLabelForAudioTrack(std::uint64_t trackId) const
{
    // The provider may open the audio device to read its channel names: far too slow for a paint,
    // which comes with every playhead frame.
    return timelineInputSelectorLabel(audioTrackInputSourceId(trackId), inputSourceChoicesCache);
}

// Rows alternate by index: even ones lean 36 percent towards the ruler colour, odd ones 62 percent
// towards the group selector colour. The tint for the row type comes last and stays at 4 or 5
// percent, so the striping remains visible.
juce::Colour TimelineTrackArea::sidebarRowFill(const TimelineRow& row, int rowIndex) const
{
    const auto list = theme.colour(Role::timelineTrackListBackground);
    auto fill = rowIndex % 2 == 0 ? list.interpolatedWith(theme.colour(Role::timelineRulerBackground), 0.36f)
                                  : list.interpolatedWith(theme.colour(Role::groupSelectorBackground), 0.62f);
    if (row.type == TimelineRowType::group)
        fill = fill.interpolatedWith(theme.colour(Role::timelineGroupText), 0.04f);
    else if (detail::isTrackRow(row))
        fill = fill.interpolatedWith(theme.colour(Role::accent), 0.05f);
    return fill;
}

// The grid is 94 wide at any row width and ends 36 pixels before the row's right edge when it
// fits. A row 200 wide and 60 high at (0, 0) gives a = 156, x0 = 62, bh = 26 and o = 52, so the
// result is x 70, y 2, 94 by 54.
juce::Rectangle<int> TimelineTrackArea::audioTrackControlGridBounds(juce::Rectangle<int> rowRect) const
{
    const int h = rowRect.getHeight();
    const int y = rowRect.getY();
    const int a = std::max(0, std::max(0, rowRect.getWidth() - 16) - 28);
    const int cw = std::min(a, 94);
    // With less than 94 pixels available the grid keeps its width and is centred on the space
    // there is, so it can stick out on both sides. At row width 100, a is 56 and the grid starts
    // 11 pixels left of the row.
    const int x0 = rowRect.getX() + a - cw - (94 - cw) / 2;
    const int bh = h < 26 ? 12 : std::min((h - 2) / 2, 26);
    const int o = h < 20 ? 12 : h - 8;
    // The inner max keeps the upper limit from falling below y, which std::clamp requires. A row
    // 20 high has a grid 26 high, so both limits become y and the grid starts at the row's top.
    const int top = std::clamp(y + o + (h - o) / 2 - 2 * bh - 2, y, std::max(y, y + h - 2 * bh - 2));
    return { x0 + 8, top, 94, 2 * bh + 2 };
}

// Track rows place mute and solo side by side in the lower half of the control grid; other rows
// stack mute above solo. Any other button gets an empty rectangle.
juce::Rectangle<int> TimelineTrackArea::trackMixButtonBounds(juce::Rectangle<int> rowRect, const TimelineRow& row,
                                                             TrackMixButton button) const
{
    if (button != TrackMixButton::mute && button != TrackMixButton::solo)
        return {};
    const bool solo = button == TrackMixButton::solo;
    if (detail::isTrackRow(row))
    {
        const auto grid = audioTrackControlGridBounds(rowRect);
        // Recovers the button height from the grid's 2 * bh + 2, so both methods must keep the
        // same 2 pixel gap. Across, 46 + 2 + 46 fills the grid's 94.
        const int bh = (grid.getHeight() - 2) / 2;
        return { grid.getX() + (solo ? 48 : 0), grid.getY() + bh + 2, 46, bh };
    }
    const int h = rowRect.getHeight();
    const int b = std::max(0, std::max(0, rowRect.getWidth() - 16) - 28);
    const int sw = std::min(b, 34);
    const int x = rowRect.getX() + 8 + b - sw - (34 - sw) / 2;
    const int bh = h < 18 ? 8 : std::min((h - 2) / 2, 14);
    // Centres the two stacked buttons and their gap in the row. A row 40 high has bh = 14, which
    // puts mute 5 pixels and solo 21 pixels below the row's top.
    const int top = rowRect.getY() + (h - 2 * bh - 2) / 2;
    return { x, top + (solo ? bh + 2 : 0), 34, bh };
}

juce::Colour TimelineTrackArea::groupColour(int groupNumber) const
{
    TrackColourTarget target;
    target.kind = TrackColourTarget::Kind::group;
    // Clamping before the cast stops a number outside 16 bits from wrapping round to another
    // group: 70000 becomes 65535, not 4464.
    target.groupId = domain::GroupId { static_cast<std::uint16_t>(std::clamp(groupNumber, 0, 0xffff)) };
    return colourForTrackColourTarget(target);
}

juce::Colour TimelineTrackArea::trackColour(std::uint64_t trackId) const
{
    TrackColourTarget target;
    target.kind = TrackColourTarget::Kind::audioTrack;
    target.audioTrackId = trackId;
    return colourForTrackColourTarget(target);
}

// Fills in the pad's group as well as the pad itself, so the target names both.
juce::Colour TimelineTrackArea::colourForPadTrack(const domain::PadTrackId& id) const
{
    TrackColourTarget target;
    target.kind = TrackColourTarget::Kind::padTrack;
    target.groupId = domain::GroupId { static_cast<std::uint16_t>(id.groupNumber()) };
    target.padTrackId = id;
    return colourForTrackColourTarget(target);
}

// Splits a zero-based index over 8 groups of 16 pads into one-based numbers: index 37 is group 3,
// pad 6. Outside 0 to 127 it returns a default id, which colourForPadClip detects with isValid.
domain::PadTrackId TimelineTrackArea::padTrackIdForGlobalPadIndex(int index) const
{
    if (index < 0 || index >= 128)
        return {};
    return domain::PadTrackId(domain::GroupId { static_cast<std::uint16_t>(index / 16 + 1) },
                              static_cast<std::uint16_t>(index % 16 + 1));
}

// On a group row the clips take their group's colour, elsewhere their own pad's. An index without
// a pad falls back to the accent colour.
juce::Colour TimelineTrackArea::colourForPadClip(int globalPadIndex, bool isGroupRow) const
{
    const auto pad = padTrackIdForGlobalPadIndex(globalPadIndex);
    if (!pad.isValid())
        return theme.colour(Role::accent);
    return isGroupRow ? groupColour(pad.groupNumber()) : colourForPadTrack(pad);
}

juce::String TimelineTrackArea::audioClipGainText(float gainDb)
{
    return timelineAudioClipGainText(gainDb);
}

juce::String TimelineTrackArea::automationValueText(const domain::AutomationParameterDescriptor& descriptor,
                                                    double value)
{
    return timelineAutomationValueText(descriptor, value);
}

// The prefix keeps equal numbers of different kinds apart, as in "group:3" and "audio:3". The key
// also indexes activeAutomationParameterIds, so changing its form loses the remembered choices.
std::string TimelineTrackArea::AutomationTarget::key() const
{
    switch (kind)
    {
        case Kind::group: return "group:" + std::to_string(groupId.value);
        case Kind::pad: return "pad:" + padTrackId.value();
        case Kind::audioTrack: return "audio:" + std::to_string(trackId);
        default: return {};
    }
}

TimelineTrackArea::AutomationTarget TimelineTrackArea::automationTargetForRow(const TimelineRow& row) const
{
    AutomationTarget target;
    switch (row.type)
    {
        case TimelineRowType::group:
            target.kind = AutomationTarget::Kind::group;
            target.groupId = row.groupId;
            break;
        case TimelineRowType::padTrack:
            target.kind = AutomationTarget::Kind::pad;
            target.padTrackId = row.padTrackId;
            break;
        case TimelineRowType::audioTrack:
        case TimelineRowType::instrumentTrack:
            // Track id 0 means no track, so such a row leaves the target's kind at its default.
            if (row.audioTrackId != 0)
            {
                target.kind = AutomationTarget::Kind::audioTrack;
                target.trackId = row.audioTrackId;
            }
            break;
    }
    return target;
}

// Returns an empty id when the row has no automation state or no lanes; activeAutomationLaneForRow
// relies on that to return null.
std::string TimelineTrackArea::activeAutomationParameterForRow(const TimelineRow& row) const
{
    const auto target = automationTargetForRow(row);
    const auto* state = automationStateForTarget(target);
    if (state == nullptr || state->lanes.empty())
        return {};
    // A remembered parameter whose lane went away falls back to the first lane.
    if (const auto found = activeAutomationParameterIds.find(target.key());
        found != activeAutomationParameterIds.end() && state->laneForParameter(found->second) != nullptr)
        return found->second;
    return state->lanes.front().parameterId;
}

const domain::AutomationLane* TimelineTrackArea::activeAutomationLaneForRow(const TimelineRow& row) const
{
    const auto parameter = activeAutomationParameterForRow(row);
    if (parameter.empty())
        return nullptr;
    const auto* state = automationStateForTarget(automationTargetForRow(row));
    return state != nullptr ? state->laneForParameter(parameter) : nullptr;
}

// Searches the parameters the session offers for the target's kind; a target of no known kind gets
// an empty list. The match is returned by value because the list ends with this call.
std::optional<domain::AutomationParameterDescriptor>
TimelineTrackArea::automationDescriptorForTarget(const AutomationTarget& target, const std::string& parameterId) const
{
    if (parameterId.empty())
        return std::nullopt;
    using Kind = AutomationTarget::Kind;
    const auto descriptors = target.kind == Kind::group ? session.automationParametersForGroup(target.groupId)
                             : target.kind == Kind::pad ? session.automationParametersForPad(target.padTrackId)
                             : target.kind == Kind::audioTrack
                                 ? session.automationParametersForAudioTrack(target.trackId)
                                 : std::vector<domain::AutomationParameterDescriptor> {};
    for (const auto& descriptor : descriptors)
        if (descriptor.parameterId == parameterId)
            return descriptor;
    return std::nullopt;
}

juce::String TimelineTrackArea::automationParameterLabel(const AutomationTarget& target,
                                                         const std::string& parameterId) const
{
    if (const auto descriptor = automationDescriptorForTarget(target, parameterId))
        return platform::upperCaseText(juce::String(descriptor->displayName));
    // An id without a descriptor is shown itself, so a lane whose parameter is no longer offered
    // still has a label.
    return platform::upperCaseText(juce::String(parameterId));
}

std::optional<juce::Rectangle<int>> TimelineTrackArea::rowBoundsForAutomationTarget(const AutomationTarget& target) const
{
    const auto canvas = canvasBounds();
    // Targets without a kind all share the empty key, so the kind test is needed to stop one from
    // matching the first row that has no target.
    for (std::size_t index = 0; index < rows.size(); ++index)
        if (automationTargetForRow(rows[index]).key() == target.key() && target.kind != AutomationTarget::Kind::none)
            return timelineRowBounds(canvas, rows, viewState.scrollY, index);
    return std::nullopt;
}

// Maps a value to a y inside the lane, with larger values higher up. In a lane 60 high p is 10 and
// the travel 40, so n = 0.6 lands 26 pixels below the lane's top.
int TimelineTrackArea::automationYForValue(juce::Rectangle<int> laneRect,
                                           const domain::AutomationParameterDescriptor& descriptor, double value) const
{
    const int h = laneRect.getHeight();
    const int p = h < 20 ? 4 : std::min(h / 5, 10);
    double n = 0.0;
    if (descriptor.parameterId == "mix.levelDecibels")
    {
        const double v = std::clamp(value, -96.0, 12.0);
        // The level scale has two straight parts meeting at -50 dB, where n is 0.2. The 62 dB
        // above it get 80 percent of the height and the 46 dB below it the remaining 20: 12 dB
        // gives 1, -19 dB gives 0.6, -73 dB gives 0.1 and -96 dB gives 0.
        n = v >= -50.0 ? 1.0 - std::min(0.8, (12.0 - v) / 62.0 * 0.8)
                       : 1.0 - std::min(1.0, std::max(0.8, (-50.0 - v) / 46.0 * 0.2 + 0.8));
    }
    else
    {
        const double range = descriptor.maximumValue - descriptor.minimumValue;
        // A descriptor whose limits are equal would divide by zero; its values sit at the bottom
        // instead.
        n = range != 0.0 ? std::clamp((value - descriptor.minimumValue) / range, 0.0, 1.0) : 0.0;
    }
    return laneRect.getY() + p + static_cast<int>(std::lround(std::max(1, h - 2 * p) * (1.0 - n)));
}

} // namespace nolk::desktop
