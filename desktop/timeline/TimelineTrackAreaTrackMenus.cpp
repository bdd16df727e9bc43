/*
 * Resolves a pointer position in the track list to a row, turns the row into a colour target, and
 * opens the menus that act on it. Menu callbacks run later, so they hold copies of the target,
 * label and palette plus a guarded pointer to the component. Colour, delete, duplicate and rename
 * follow one pattern: begin the undo gesture, change the session, then finish it on success or
 * cancel it on failure. The colour preview lives apart from the session and is consulted whenever
 * a colour is looked up. Renaming spans several calls joined by renamingAudioTrackId, which is 0
 * when no rename is open.
 */
#include "desktop/timeline/TimelineTrackArea.h"
#include "platform/UnicodeText.h"

#include "audio/engine/PadAuditionEngine.h"
#include "desktop/patterns/PatternDragFormat.h"
#include "desktop/timeline/TimelineAddTrackMenu.h"
#include "runtime/EngineSessionSequencer.h"
#include "ui/drawing/MonoFont.h"
#include "ui/menu/DropdownMenuOverlay.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>

// The track list's own menus: the row menu with its colour swatches, DUPLICATE and DELETE, the
// add menu of the empty list, the colour every row and clip is drawn in (with the live preview
// of the swatch under the pointer), and the in-place rename of an audio track's title.
namespace nolk::desktop
{

namespace
{
using Role = ui::ThemeColourRole;

constexpr int colourMenuId = 51;
// A swatch's id is this base plus its palette index: 16 colours take 700 to 715. The choice
// handler tests the swatch range first, so the palette must stay short enough not to reach
// duplicateId.
constexpr int firstSwatchId = 700;
constexpr int duplicateId = 801;
constexpr int deleteId = 802;

// Ignores the custom flag, so callers check it before trusting the stored components. The result
// is opaque.
juce::Colour colourOf(const domain::TrackColour& colour)
{
    return juce::Colour(colour.red, colour.green, colour.blue);
}

ui::DropdownMenuItem menuItem(int id, const juce::String& text, bool enabled = true, bool ticked = false,
                              bool submenu = false)
{
    ui::DropdownMenuItem item;
    item.id = id;
    item.text = text;
    item.enabled = enabled;
    item.ticked = ticked;
    item.opensSubmenu = submenu;
    item.spacedText = submenu;
    item.swatchColour = juce::Colours::transparentBlack;
    return item;
}

// Compares only the id that belongs to the kind. A pad target also carries its group's id, but
// that plays no part in the match.
bool sameTarget(const TimelineTrackArea::TrackColourTarget& a, const TimelineTrackArea::TrackColourTarget& b)
{
    if (a.kind != b.kind)
        return false;
    using Kind = TimelineTrackArea::TrackColourTarget::Kind;
    switch (a.kind)
    {
        case Kind::group: return a.groupId == b.groupId;
        case Kind::padTrack: return a.padTrackId == b.padTrackId;
        default: return a.audioTrackId == b.audioTrackId;
    }
}
} // namespace

// Walks the rows from the scrolled top, adding up heights, and returns the index with the row's
// on-screen bounds. With a header band of 60, scrollY 30 and rows 50 high, the first row covers y
// 30 to 79 and the second 80 to 129, so y 85 gives index 1.
std::optional<std::pair<std::size_t, juce::Rectangle<int>>> TimelineTrackArea::trackListRowAt(juce::Point<int> position) const
{
    // A scrolled row can extend up behind the header band, so points in the band are refused
    // before any row is tested.
    if (position.x < 0 || position.x >= trackListWidth || position.y < timelineHeaderBandHeight)
        return std::nullopt;
    int top = timelineHeaderBandHeight - viewState.scrollY;
    for (std::size_t index = 0; index < rows.size(); ++index)
    {
        const int height = rows[index].height;
        // The bottom edge is exclusive, so a point on a border belongs to the lower row and a row
        // of height 0 is never hit.
        if (position.y >= top && position.y < top + height)
            return std::make_pair(index, juce::Rectangle<int>(0, top, trackListWidth, height));
        top += height;
    }
    return std::nullopt;
}

// Gives no target when the session no longer finds the row's object. The context menu then does
// not open for that row.
std::optional<TimelineTrackArea::TrackColourTarget> TimelineTrackArea::trackColourTargetForRow(const TimelineRow& row) const
{
    TrackColourTarget target;
    switch (row.type)
    {
        case TimelineRowType::group:
            if (session.findGroup(row.groupId) == nullptr)
                return std::nullopt;
            target.kind = TrackColourTarget::Kind::group;
            target.groupId = row.groupId;
            return target;
        case TimelineRowType::padTrack:
            if (session.findPadTrack(row.padTrackId) == nullptr)
                return std::nullopt;
            target.kind = TrackColourTarget::Kind::padTrack;
            // The group travels with the pad because a pad without a custom colour is drawn in its
            // group's colour.
            target.groupId = row.groupId;
            target.padTrackId = row.padTrackId;
            return target;
        case TimelineRowType::audioTrack:
        case TimelineRowType::instrumentTrack:
            if (row.audioTrackId == 0 || session.findAudioTrack(row.audioTrackId) == nullptr)
                return std::nullopt;
            // Instrument tracks share the audio track kind: both are found through findAudioTrack
            // and store their colour the same way.
            target.kind = TrackColourTarget::Kind::audioTrack;
            target.audioTrackId = row.audioTrackId;
            return target;
    }
    return std::nullopt;
}

// Eight group colours, the theme accent and seven fixed colours make 16 entries. Position matters,
// because menu ids are turned back into colours by index; the accent is read from the theme at the
// time of the call.
std::vector<juce::Colour> TimelineTrackArea::trackColourPalette() const
{
    std::vector<juce::Colour> palette;
    for (int index = 0; index < 8; ++index)
        palette.push_back(patternGroupColour(index));
    palette.push_back(theme.colour(Role::accent));
    for (const auto& colour : { juce::Colour(78, 196, 123), juce::Colour(236, 212, 88), juce::Colour(232, 136, 76),
                                juce::Colour(222, 92, 111), juce::Colour(118, 204, 226), juce::Colour(176, 116, 226),
                                juce::Colour(202, 204, 216) })
        palette.push_back(colour);
    return palette;
}

std::vector<ui::DropdownMenuItem> TimelineTrackArea::trackColourMenuItems(const TrackColourTarget& target) const
{
    // Both sides of the tick comparison are forced opaque, so only red, green and blue decide. The
    // lookup includes an active preview, so items built during one tick the previewed colour.
    const auto current = colourForTrackColourTarget(target).withAlpha(1.0f).getARGB();
    std::vector<ui::DropdownMenuItem> items;
    const auto palette = trackColourPalette();
    for (std::size_t index = 0; index < palette.size(); ++index)
    {
        auto item = menuItem(firstSwatchId + static_cast<int>(index), {}, true,
                             palette[index].withAlpha(1.0f).getARGB() == current);
        item.swatch = true;
        item.swatchColour = palette[index];
        items.push_back(item);
    }
    return items;
}

// Looks for a matching live preview first, then the item's own custom colour, then a default. A
// pad defaults to its group's colour, a group to a palette colour chosen by its number, and a
// track to the theme accent.
juce::Colour TimelineTrackArea::colourForTrackColourTarget(const TrackColourTarget& target) const
{
    if (trackColourPreview.active)
    {
        const auto& preview = trackColourPreview.target;
        using Kind = TrackColourTarget::Kind;
        // A group's colour is also its pads' colour until a pad has its own.
        const bool groupMatch = preview.kind == Kind::group && target.kind != Kind::audioTrack
                                && preview.groupId == target.groupId;
        const bool padMatch = preview.kind == Kind::padTrack && target.kind == Kind::padTrack
                              && preview.padTrackId == target.padTrackId;
        const bool trackMatch = preview.kind == Kind::audioTrack && target.kind == Kind::audioTrack
                                && preview.audioTrackId == target.audioTrackId;
        if (groupMatch || padMatch || trackMatch)
            return trackColourPreview.colour;
    }
    const auto groupDefault = [&](domain::GroupId id) {
        if (const auto* group = session.findGroup(id); group != nullptr && group->trackColour().custom)
            return colourOf(group->trackColour());
        // Group numbers start at 1 and palette indexes at 0. Group 1 gives index 0 and group 8
        // gives 7; a number outside 1 to 8 is pulled to the nearest end, so 12 also gives 7.
        return patternGroupColour(std::clamp(static_cast<int>(id.value), 1, 8) - 1);
    };
    switch (target.kind)
    {
        case TrackColourTarget::Kind::group: return groupDefault(target.groupId);
        case TrackColourTarget::Kind::padTrack:
            if (const auto* pad = session.findPadTrack(target.padTrackId); pad != nullptr && pad->trackColour().custom)
                return colourOf(pad->trackColour());
            {
                TrackColourTarget group;
                group.kind = TrackColourTarget::Kind::group;
                // A target with group id 0 takes its group from the pad id. The preview test is
                // repeated after this because the one at the top compared the group id as it was
                // passed in.
                group.groupId = target.groupId.value != 0
                                    ? target.groupId
                                    : domain::GroupId { static_cast<std::uint16_t>(target.padTrackId.groupNumber()) };
                // The group's preview also colours its pads.
                if (trackColourPreview.active && trackColourPreview.target.kind == TrackColourTarget::Kind::group
                    && trackColourPreview.target.groupId == group.groupId)
                    return trackColourPreview.colour;
                return groupDefault(group.groupId);
            }
        default:
            if (const auto* track = session.findAudioTrack(target.audioTrackId);
                track != nullptr && track->trackColour().custom)
                return colourOf(track->trackColour());
            return theme.colour(Role::accent);
    }
}

// Returns true only when the session reports a change. The listener is told after the undo gesture
// has been finished, and not at all when nothing changed.
bool TimelineTrackArea::applyTrackColour(const TrackColourTarget& target, juce::Colour colour, const juce::String& label)
{
    if (onBeginProjectUndoGesture)
        onBeginProjectUndoGesture("Change COLOR for " + label);
    const auto opaque = colour.withAlpha(1.0f);
    // The leading true marks the colour as custom, which is what makes the lookup prefer it over
    // the default. Alpha is not stored.
    const domain::TrackColour stored { true, opaque.getRed(), opaque.getGreen(), opaque.getBlue() };
    using Kind = TrackColourTarget::Kind;
    const bool changed = target.kind == Kind::group      ? session.setGroupTrackColour(target.groupId, stored)
                         : target.kind == Kind::padTrack ? session.setPadTrackColour(target.padTrackId, stored)
                                                         : session.setAudioTrackColour(target.audioTrackId, stored);
    // The gesture was opened before the outcome was known, so a refused change has to cancel it;
    // returning early without that would leave it open.
    if (!changed)
    {
        if (onCancelProjectUndoGesture)
            onCancelProjectUndoGesture();
        return false;
    }
    if (onFinishProjectUndoGesture)
        onFinishProjectUndoGesture();
    requestFullRepaint();
    if (onTimelineStateChanged)
        onTimelineStateChanged();
    return true;
}

// Changes only the preview state, not the session, so it needs no undo gesture.
void TimelineTrackArea::previewTrackColour(const TrackColourTarget& target, juce::Colour colour)
{
    const auto opaque = colour.withAlpha(1.0f);
    // Repeated calls for the same target and colour stop here, which spares a full repaint each
    // time.
    if (trackColourPreview.active && sameTarget(trackColourPreview.target, target)
        && trackColourPreview.colour.getARGB() == opaque.getARGB())
        return;
    trackColourPreview = { true, target, opaque };
    requestFullRepaint();
}

// Returns false when there is no row or target under the pointer, which lets pressTrackList go on
// to the add menu of the empty area.
bool TimelineTrackArea::showTrackListContextMenu(juce::Point<int> position)
{
    // The engine is required up front because DELETE and DUPLICATE build their sequencer on it.
    if (menuOverlay == nullptr || auditionEngine == nullptr)
        return false;
    const auto hit = trackListRowAt(position);
    if (!hit)
        return false;
    // Copied, not referenced: the callbacks work from values taken now, so they do not depend on
    // the row keeping its index while the menu is open.
    const auto row = rows[hit->first];
    const auto target = trackColourTargetForRow(row);
    if (!target)
        return false;
    const juce::String label(timelineRowTargetLabel(row));
    // A one-pixel anchor at the pointer makes the menu open where the click was, not at the edge
    // of the row.
    menuAnchor.setBounds(position.x, position.y, 1, 1);
    menuAnchor.toFront(false);

    std::vector<ui::DropdownMenuItem> items { menuItem(colourMenuId, "COLOR", true, false, true) };
    const bool trackRow = row.type == TimelineRowType::audioTrack || row.type == TimelineRowType::instrumentTrack;
    // Groups and pads get COLOR alone; only audio and instrument tracks can be duplicated or
    // deleted here.
    if (trackRow)
    {
        items.push_back(menuItem(duplicateId, "DUPLICATE"));
        items.push_back(menuItem(deleteId, "DELETE"));
    }
    ui::DropdownPlacementOptions options;
    options.verticalPlacement = ui::DropdownPlacementOptions::belowUnlessOnlyAboveFits;
    options.horizontalAlignment = ui::DropdownPlacementOptions::leftEdgesAligned;
    options.minWidth = 136;
    options.maxWidth = 230;
    options.gap = 6;

    // A SafePointer turns null when the component is deleted, so each callback tests it before
    // touching any member.
    const juce::Component::SafePointer<TimelineTrackArea> self(this);
    const auto palette = trackColourPalette();
    const bool audioRow = row.type == TimelineRowType::audioTrack;
    const auto trackId = row.audioTrackId;
    menuOverlay->showMenu(
        menuAnchor, std::move(items),
        [self, t = *target](int id) {
            return self != nullptr && id == colourMenuId ? self->trackColourMenuItems(t)
                                                         : std::vector<ui::DropdownMenuItem> {};
        },
        [self, t = *target, label, palette, audioRow, trackId](int id) {
            if (self == nullptr)
                return;
            // Handled before the engine is looked at, since recolouring needs no sequencer. With
            // 16 colours, id 703 picks palette entry 3.
            if (id >= firstSwatchId && id < firstSwatchId + static_cast<int>(palette.size()))
            {
                self->applyTrackColour(t, palette[static_cast<std::size_t>(id - firstSwatchId)], label);
                return;
            }
            // Read again when the choice is made, because the pointer may have been cleared since
            // the menu opened.
            auto* engine = self->auditionEngine;
            if (engine == nullptr)
                return;
            runtime::EngineSessionSequencer sequencer(*engine);
            if (id == deleteId)
            {
                self->clearTimelineSelection();
                // Taken while the track still exists. After the deletion the lookup would fail and
                // the label would fall back to the bare track number.
                const auto name = self->timelineAudioTrackTargetLabel(trackId);
                if (self->onBeginProjectUndoGesture)
                    self->onBeginProjectUndoGesture("Delete " + name);
                if (self->session.deleteAudioTrackFromSongTimeline(sequencer, trackId))
                {
                    if (self->onFinishProjectUndoGesture)
                        self->onFinishProjectUndoGesture();
                    self->notifyViewChanged();
                }
                else if (self->onCancelProjectUndoGesture)
                    self->onCancelProjectUndoGesture();
            }
            else if (id == duplicateId)
            {
                // The copy records from the same input as its source did at this moment.
                const auto input = audioRow ? self->audioTrackInputSourceId(trackId) : juce::String();
                if (self->onBeginProjectUndoGesture)
                    self->onBeginProjectUndoGesture("Duplicate " + label);
                const auto result = self->session.duplicateAudioTrackForSongTimeline(sequencer, trackId);
                if (result.ok)
                {
                    // The input is assigned separately once the copy has an id. Instrument tracks
                    // skip this, as their input was left as an empty string above.
                    if (audioRow && result.newTrackId != 0)
                        self->setAudioTrackInputSourceId(result.newTrackId, input);
                    self->clearTimelineSelection();
                    // Playback is refreshed and the input set before the gesture is finished, so
                    // the whole duplication lies inside one undo step.
                    self->refreshSongPlaybackSnapshotAfterTimelineEdit();
                    if (self->onFinishProjectUndoGesture)
                        self->onFinishProjectUndoGesture();
                    self->notifyViewChanged();
                }
                else if (self->onCancelProjectUndoGesture)
                    self->onCancelProjectUndoGesture();
            }
        },
        options,
        [self] {
            if (self != nullptr && self->trackColourPreview.active)
            {
                // Dropping the preview makes colour lookups answer from the session again, so a
                // colour that was only previewed leaves no trace.
                self->trackColourPreview = {};
                self->requestFullRepaint();
            }
        },
        [self, t = *target, palette](int id) {
            // Ids outside the swatch range are ignored and leave the current preview as it is.
            if (self != nullptr && id >= firstSwatchId && id < firstSwatchId + static_cast<int>(palette.size()))
                self->previewTrackColour(t, palette[static_cast<std::size_t>(id - firstSwatchId)]);
        });
    return true;
}

bool TimelineTrackArea::showEmptyTrackListAddMenu(juce::Point<int> position)
{
    // Opens only below the header band and where no row is hit. A row that was refused a context
    // menu therefore does not get the add menu either.
    if (menuOverlay == nullptr || position.x < 0 || position.x >= trackListWidth
        || position.y < timelineHeaderBandHeight || trackListRowAt(position))
        return false;
    menuAnchor.setBounds(position.x, position.y, 1, 1);
    menuAnchor.toFront(false);
    ui::DropdownPlacementOptions options;
    options.verticalPlacement = ui::DropdownPlacementOptions::belowUnlessOnlyAboveFits;
    options.horizontalAlignment = ui::DropdownPlacementOptions::leftEdgesAligned;
    options.minWidth = 148;
    options.maxWidth = 200;
    options.gap = 6;
    const juce::Component::SafePointer<TimelineTrackArea> self(this);
    menuOverlay->showMenu(
        menuAnchor,
        { menuItem(timelineAddTrackMenuItem::stereoTrack, "ADD STEREO TRACK"),
          menuItem(timelineAddTrackMenuItem::monoTrack, "ADD MONO TRACK"),
          menuItem(timelineAddTrackMenuItem::midiTrack, "ADD MIDI TRACK") },
        [self](int id) {
            if (self == nullptr)
                return;
            if (id == timelineAddTrackMenuItem::stereoTrack)
                self->addAudioTrackFromMenu(domain::AudioTrackChannelMode::stereo);
            else if (id == timelineAddTrackMenuItem::monoTrack)
                self->addAudioTrackFromMenu(domain::AudioTrackChannelMode::mono);
            else if (id == timelineAddTrackMenuItem::midiTrack)
                self->addInstrumentTrackFromMenu();
        },
        options);
    return true;
}

// Names a track for undo texts, in upper case. An id the session does not know still gives usable
// text: 7 becomes "AUDIO TRACK 7".
juce::String TimelineTrackArea::timelineAudioTrackTargetLabel(std::uint64_t trackId) const
{
    if (const auto* track = session.findAudioTrack(trackId))
        return juce::String(track->isInstrumentTrack() ? "MIDI TRACK " : "AUDIO TRACK ")
               + platform::upperCaseText(juce::String(track->name()));
    return "AUDIO TRACK " + juce::String(trackId);
}

// The editor keeps its own copies of these colours, so this has to run again after a theme change
// for the editor to follow it.
void TimelineTrackArea::applyTrackNameEditorTheme()
{
    using Editor = juce::TextEditor;
    trackNameEditor.setColour(Editor::backgroundColourId, theme.colour(Role::inactiveControlBackground));
    trackNameEditor.setColour(Editor::outlineColourId, theme.colour(Role::inactiveControlBorder));
    trackNameEditor.setColour(Editor::focusedOutlineColourId, theme.colour(Role::accent));
    trackNameEditor.setColour(Editor::textColourId, theme.colour(Role::primaryText));
    trackNameEditor.setColour(Editor::highlightColourId, theme.colour(Role::accent).withAlpha(0.35f));
    trackNameEditor.setColour(Editor::highlightedTextColourId, theme.colour(Role::primaryText));
    // Restyles text already in the editor; setFont below covers text inserted later.
    trackNameEditor.applyFontToAllText(monoFont(10.5f, juce::Font::bold), true);
    trackNameEditor.setFont(monoFont(10.5f, juce::Font::bold));
}

// Finds the row by the same running sum as trackListRowAt and lays the title out in its upper
// half. Only audio track rows match, so an instrument track yields nothing.
std::optional<juce::Rectangle<int>> TimelineTrackArea::audioTrackTitleBounds(std::uint64_t trackId) const
{
    int top = timelineHeaderBandHeight - viewState.scrollY;
    for (const auto& row : rows)
    {
        if (row.type == TimelineRowType::audioTrack && row.audioTrackId == trackId)
        {
            const int rowHeight = std::max(0, row.height);
            // The title is a sixth of the row height, held between 14 and 22. A row of 120 gives
            // 20 and starts 20 below the row's top; a row of 60 would give 10, so it gets 14 and
            // starts 8 below.
            const int h = rowHeight / 6 < 15 ? 14 : std::min(rowHeight / 6, 22);
            const int y = top + (rowHeight / 2 - h) / 2;
            // Leaves 10 pixels on the left and 38 on the right: a list 200 wide gives 152. Lists
            // narrower than 48 give 0, not a negative width.
            int width = trackListWidth - 20 >= 28 ? trackListWidth - 48 : 0;
            const juce::Rectangle<int> title(10, y, width, h);
            const auto grid = audioTrackControlGridBounds({ 0, top, trackListWidth, row.height });
            // A title that would run into the control grid is cut to end 6 pixels before it: a
            // grid starting at x 120 leaves a width of 104. A width of 0 contains no point, so a
            // double click cannot start a rename there.
            if (title.intersects(grid))
                width = grid.getX() <= 16 ? 0 : grid.getX() - 16;
            return juce::Rectangle<int>(10, y, width, h);
        }
        top += row.height;
    }
    return std::nullopt;
}

bool TimelineTrackArea::beginAudioTrackRename(std::uint64_t trackId, juce::Rectangle<int> titleBounds)
{
    const auto* track = session.findAudioTrack(trackId);
    if (track == nullptr)
        return false;
    // Remembers which track the shared editor is for; commitAudioTrackRename reads it back.
    renamingAudioTrackId = trackId;
    trackNameEditor.setBounds(titleBounds.expanded(2));
    trackNameEditor.setText(juce::String(track->name()), juce::dontSendNotification);
    // The editor must be showing before it can take the keyboard focus. Selecting everything
    // afterwards lets typing replace the old name.
    trackNameEditor.setVisible(true);
    trackNameEditor.toFront(true);
    trackNameEditor.grabKeyboardFocus();
    trackNameEditor.selectAll();
    return true;
}

void TimelineTrackArea::commitAudioTrackRename()
{
    const auto text = trackNameEditor.getText().trim();
    const auto trackId = renamingAudioTrackId;
    // Cleared before the editor is hidden. Hiding a focused editor moves the focus, and a second
    // commit arriving from that would find 0 and stop.
    renamingAudioTrackId = 0;
    trackNameEditor.setVisible(false);
    // A name that is empty after trimming abandons the rename and keeps the old one, without
    // opening an undo gesture.
    if (trackId == 0 || text.isEmpty())
        return;
    // The label is built before the session changes, so the undo text carries the old name.
    if (onBeginProjectUndoGesture)
        onBeginProjectUndoGesture("Rename " + timelineAudioTrackTargetLabel(trackId));
    if (session.renameAudioTrack(trackId, text))
    {
        if (onFinishProjectUndoGesture)
            onFinishProjectUndoGesture();
        requestFullRepaint();
    }
    else if (onCancelProjectUndoGesture)
        onCancelProjectUndoGesture();
}

// Leaves the typed text in the hidden editor; the next beginAudioTrackRename overwrites it.
// Clearing the id makes a later commit do nothing.
void TimelineTrackArea::cancelAudioTrackRename()
{
    renamingAudioTrackId = 0;
    trackNameEditor.setVisible(false);
}

} // namespace nolk::desktop
