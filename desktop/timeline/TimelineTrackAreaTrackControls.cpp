/*
 * Maps a click on a track row to one of its control cells and then opens a menu or flips a flag. A
 * menu reports its choice through a callback, so the callbacks hold a SafePointer, the track id
 * and copies of the choices instead of references into rows or caches. Mute, solo and the switch
 * to song playback change the session between a begin call and a finish or cancel call for undo.
 * The armed track ids are held by this component, and listeners are told when they change.
 */
#include "desktop/timeline/TimelineTrackArea.h"
#include "platform/UnicodeText.h"

#include "audio/engine/PadAuditionEngine.h"
#include "desktop/timeline/TimelineTrackRows.h"
#include "ui/menu/DropdownMenuOverlay.h"

#include <algorithm>

// The controls of a track row: the input cell with its menus (audio inputs, instruments, MIDI
// inputs), the record-arm cell (many audio tracks or one instrument track, after switching the
// transport to the song), the MUTE and SOLO toggles with their undo steps, and the double click
// that opens an instrument track's editor.
namespace nolk::desktop
{

namespace
{
// Row ids of the instrument menu: ADD INSTRUMENT, then the loaded instruments in order.
constexpr int addInstrumentItemId = 1;
constexpr int firstLoadedInstrumentItemId = 2;
// Row ids of the instrument track's MIDI input menu: the two fixed sources, then the devices.
constexpr int allMidiInputsItemId = 1;
constexpr int internalKeyboardItemId = 2;
constexpr int firstMidiDeviceItemId = 3;
// The disabled row a menu shows when it has nothing to offer.
constexpr int nothingToChooseItemId = 0;

ui::DropdownMenuItem choiceItem(int id, const juce::String& text, bool enabled, bool ticked)
{
    ui::DropdownMenuItem item;
    item.id = id;
    item.text = text;
    item.enabled = enabled;
    item.ticked = ticked;
    item.swatchColour = juce::Colours::transparentBlack;
    return item;
}

ui::DropdownPlacementOptions rightAlignedBelow(int minWidth, int maxWidth)
{
    ui::DropdownPlacementOptions options;
    options.verticalPlacement = ui::DropdownPlacementOptions::belowUnlessOnlyAboveFits;
    options.horizontalAlignment = ui::DropdownPlacementOptions::rightEdgesAligned;
    options.minWidth = minWidth;
    options.maxWidth = maxWidth;
    options.gap = 6;
    return options;
}
} // namespace

// The cell takes the left 46 pixels of the upper half of the control grid, with 2 pixels left
// between the halves: a grid 38 pixels high gives a cell height of 18.
juce::Rectangle<int> TimelineTrackArea::trackInputCellBounds(juce::Rectangle<int> rowRect) const
{
    const auto grid = audioTrackControlGridBounds(rowRect);
    return { grid.getX(), grid.getY(), 46, (grid.getHeight() - 2) / 2 };
}

juce::Rectangle<int> TimelineTrackArea::trackArmCellBounds(juce::Rectangle<int> rowRect) const
{
    // The shift of 48 is the input cell's width of 46 plus a gap of 2, so the two numbers have to
    // change together.
    return trackInputCellBounds(rowRect).translated(48, 0);
}

// Returns true when the click was used. The input and arm cells are tested only on track rows with
// a track id, while mute and solo are tested on whatever row was hit.
bool TimelineTrackArea::handleTrackMixButtonClick(juce::Point<int> position)
{
    const auto hit = trackListRowAt(position);
    if (!hit)
        return false;
    // A copy: a toggle may rebuild the rows.
    const auto row = rows[hit->first];
    const auto rowBounds = hit->second;
    if (detail::isTrackRow(row) && row.audioTrackId != 0)
    {
        if (trackInputCellBounds(rowBounds).contains(position))
            return showTrackInputSelectorMenu(row, rowBounds);
        if (trackArmCellBounds(rowBounds).contains(position))
            return toggleTrackMixButton(row, TrackMixButton::arm);
    }
    for (const auto button : { TrackMixButton::mute, TrackMixButton::solo })
        if (trackMixButtonBounds(rowBounds, row, button).contains(position))
            return toggleTrackMixButton(row, button);
    return false;
}

juce::String TimelineTrackArea::timelineTrackMixUndoName(const TimelineRow& row, const char* flagName,
                                                         bool newValue) const
{
    return juce::String("Change ") + flagName + " to " + (newValue ? "ON" : "OFF") + " for "
           + juce::String(timelineRowTargetLabel(row));
}

// Arming takes its own path and reports the click as handled even when the setter leaves the track
// unarmed. For mute and solo, true means the session accepted the new state.
bool TimelineTrackArea::toggleTrackMixButton(const TimelineRow& row, TrackMixButton button)
{
    if (button == TrackMixButton::arm)
    {
        if (!detail::isTrackRow(row) || row.audioTrackId == 0)
            return false;
        // One id holds the armed instrument track and a set holds the armed audio tracks, so each
        // kind needs its own test for whether this click arms or disarms.
        if (row.type == TimelineRowType::instrumentTrack)
            setInstrumentTrackArmed(row.audioTrackId, row.audioTrackId != armedInstrumentTrackId);
        else
            setAudioTrackArmed(row.audioTrackId, armedAudioTrackIds.count(row.audioTrackId) == 0);
        return true;
    }
    const bool mute = button == TrackMixButton::mute;
    const char* flagName = mute ? "MUTE" : "SOLO";
    // Works on a copy of the mix state, flips one flag and opens the undo gesture before storing,
    // so the change falls inside it. A muted flag of false becomes true and the step is named
    // "Change MUTE to ON for" plus the row's label. If the store fails, the gesture is cancelled
    // and neither the repaint nor the state callback happens.
    const auto run = [&](auto state, auto&& store) {
        auto& flag = mute ? state.muted : state.soloed;
        flag = !flag;
        if (onBeginProjectUndoGesture)
            onBeginProjectUndoGesture(timelineTrackMixUndoName(row, flagName, flag));
        if (store(state))
        {
            if (onFinishProjectUndoGesture)
                onFinishProjectUndoGesture();
            requestFullRepaint();
            if (onTimelineStateChanged)
                onTimelineStateChanged();
            return true;
        }
        if (onCancelProjectUndoGesture)
            onCancelProjectUndoGesture();
        return false;
    };
    // The target is looked up again by id. If it no longer exists the method returns false before
    // an undo gesture is begun.
    switch (row.type)
    {
        case TimelineRowType::group:
            if (const auto* group = session.findGroup(row.groupId))
                return run(group->mixState(), [&](const auto& state) { return session.setGroupMixState(row.groupId, state); });
            return false;
        case TimelineRowType::padTrack:
            if (const auto* pad = session.findPadTrack(row.padTrackId))
                return run(pad->mixState(), [&](const auto& state) { return session.setPadMixState(row.padTrackId, state); });
            return false;
        case TimelineRowType::audioTrack:
        case TimelineRowType::instrumentTrack:
            if (const auto* track = session.findAudioTrack(row.audioTrackId))
                return run(track->mixState(),
                           [&](const auto& state) { return session.setAudioTrackMixState(row.audioTrackId, state); });
            return false;
    }
    return false;
}

// Asks the provider again each time, so the audio input menu lists the sources as they are when it
// opens. Without a provider the list becomes empty.
void TimelineTrackArea::refreshInputSourceChoices()
{
    inputSourceChoicesCache = inputSourceChoicesProvider ? inputSourceChoicesProvider()
                                                         : std::vector<RecordingInputSourceChoice> {};
    repaint();
}

// Serves both kinds of track: instrument tracks are passed on to their own menu, and the rest of
// the method offers recording inputs. False means no menu was opened.
bool TimelineTrackArea::showTrackInputSelectorMenu(const TimelineRow& row, juce::Rectangle<int> rowBounds)
{
    if (menuOverlay == nullptr || row.audioTrackId == 0)
        return false;
    if (row.type == TimelineRowType::instrumentTrack)
        return showInstrumentTrackInputSelectorMenu(row, rowBounds);
    refreshInputSourceChoices();
    const auto trackId = row.audioTrackId;
    const auto current = audioTrackInputSourceId(trackId);
    std::vector<ui::DropdownMenuItem> items;
    if (inputSourceChoicesCache.empty())
        items.push_back(choiceItem(nothingToChooseItemId, "NO INPUT SOURCES", false, false));
    // Item ids are the index plus 1, because 0 belongs to the disabled row. Three sources get the
    // ids 1 to 3, and the callback takes the 1 off again.
    for (std::size_t index = 0; index < inputSourceChoicesCache.size(); ++index)
        items.push_back(choiceItem(static_cast<int>(index) + 1, inputSourceChoicesCache[index].label, true,
                                   inputSourceChoicesCache[index].id == current));
    auto options = rightAlignedBelow(120, 240);
    // Eight sources still use the normal spacing; the ninth switches the menu to compact rows.
    if (inputSourceChoicesCache.size() > 8)
        options.density = ui::DropdownMenuDensity::compact;
    // The menu is placed against this helper component, so it must cover the clicked cell before
    // showMenu is called.
    menuAnchor.setBounds(trackInputCellBounds(rowBounds));
    menuAnchor.toFront(false);
    const juce::Component::SafePointer<TimelineTrackArea> self(this);
    // The callback indexes this copy. The cached list may have been refreshed by the time a choice
    // is made, and the same index could then mean another source.
    const auto choices = inputSourceChoicesCache;
    menuOverlay->showMenu(
        menuAnchor, std::move(items),
        [self, trackId, choices](int id) {
            // The track area may be gone when the choice arrives, which makes the SafePointer
            // null. The range test also rejects id 0.
            if (self == nullptr || id < 1 || id > static_cast<int>(choices.size()))
                return;
            const auto source = choices[static_cast<std::size_t>(id - 1)].id;
            // A registered listener takes over the change completely; the source is set here only
            // when there is none.
            if (self->onAudioTrackInputSourceChanged)
                self->onAudioTrackInputSourceChanged(trackId, source);
            else
                self->setAudioTrackInputSourceId(trackId, source);
        },
        options);
    return true;
}

// Looks the track up in the session and opens the menu only if it really is an instrument track,
// whatever the row says.
bool TimelineTrackArea::showInstrumentTrackInputSelectorMenu(const TimelineRow& row, juce::Rectangle<int> rowBounds)
{
    const auto* track = session.findAudioTrack(row.audioTrackId);
    if (menuOverlay == nullptr || track == nullptr || !track->isInstrumentTrack())
        return false;
    const auto loaded = instrumentPluginChoicesProvider ? instrumentPluginChoicesProvider()
                                                        : std::vector<TimelineInputChoice> {};
    // The key used to tick the current instrument is the first non-empty one of the shared
    // instance id, the identifier and fileOrIdentifier. It stays empty when the track has no
    // plugin.
    juce::String currentKey;
    if (const auto* plugin = track->instrumentPluginSource())
        currentKey = !plugin->sharedInstanceId.empty() ? plugin->sharedInstanceId
                     : !plugin->identifier.empty()     ? plugin->identifier
                                                       : plugin->fileOrIdentifier;
    std::vector<ui::DropdownMenuItem> items { choiceItem(addInstrumentItemId, "ADD INSTRUMENT", true, false) };
    if (loaded.empty())
        items.push_back(choiceItem(nothingToChooseItemId, "NO INSTRUMENTS LOADED", false, false));
    // An instrument without an id is listed but disabled. The extra isNotEmpty test in the tick
    // keeps it from matching the empty key of a track that has no instrument.
    for (std::size_t index = 0; index < loaded.size(); ++index)
        items.push_back(choiceItem(static_cast<int>(index) + firstLoadedInstrumentItemId,
                                   platform::upperCaseText(loaded[index].label),
                                   loaded[index].id.isNotEmpty(),
                                   loaded[index].id.isNotEmpty() && loaded[index].id == currentKey));
    menuAnchor.setBounds(trackInputCellBounds(rowBounds));
    menuAnchor.toFront(false);
    const juce::Component::SafePointer<TimelineTrackArea> self(this);
    const auto trackId = row.audioTrackId;
    menuOverlay->showMenu(
        menuAnchor, std::move(items),
        [self, trackId, loaded, currentKey](int id) {
            if (self == nullptr)
                return;
            if (id == addInstrumentItemId)
            {
                if (self->onOpenInstrumentTrackPluginChooser)
                    self->onOpenInstrumentTrackPluginChooser(trackId);
                return;
            }
            // The first loaded instrument has id 2 and gives index 0. The disabled row's id 0
            // gives -2 and is dropped by the range test.
            const int index = id - firstLoadedInstrumentItemId;
            if (index < 0 || index >= static_cast<int>(loaded.size()))
                return;
            const auto key = loaded[static_cast<std::size_t>(index)].id;
            if (key.isEmpty())
                return;
            // The instrument already on the track opens instead of loading again.
            if (key == currentKey)
            {
                if (self->onOpenInstrumentTrackEditor)
                    self->onOpenInstrumentTrackEditor(trackId);
            }
            else if (self->onAssignSharedInstrument)
                self->onAssignSharedInstrument(trackId, key);
        },
        rightAlignedBelow(170, 280));
    return true;
}

// Opens the MIDI input menu only for a position inside the arm cell of an instrument row. In other
// places it returns false, which leaves the click to the caller.
bool TimelineTrackArea::showInstrumentTrackArmInputMenuAt(juce::Point<int> position)
{
    if (menuOverlay == nullptr)
        return false;
    const auto hit = trackListRowAt(position);
    if (!hit)
        return false;
    const auto& row = rows[hit->first];
    if (row.type != TimelineRowType::instrumentTrack || row.audioTrackId == 0)
        return false;
    const auto armCell = trackArmCellBounds(hit->second);
    if (!armCell.contains(position))
        return false;
    // An empty id stands for all MIDI inputs plus the keyboard, so the first row is ticked when no
    // provider is set.
    const auto current = instrumentMidiInputSourceIdProvider ? instrumentMidiInputSourceIdProvider(row.audioTrackId)
                                                             : juce::String();
    const auto choices = midiInputSourceChoicesProvider ? midiInputSourceChoicesProvider()
                                                        : std::vector<TimelineInputChoice> {};
    std::vector<ui::DropdownMenuItem> items {
        choiceItem(allMidiInputsItemId, "ALL MIDI + KEYBOARD", true, current.isEmpty()),
        choiceItem(internalKeyboardItemId, "INTERNAL KEYBOARD", true, current == "__internal_keyboard")
    };
    if (choices.empty())
        items.push_back(choiceItem(nothingToChooseItemId, "NO MIDI DEVICES", false, false));
    for (std::size_t index = 0; index < choices.size(); ++index)
        items.push_back(choiceItem(static_cast<int>(index) + firstMidiDeviceItemId,
                                   platform::upperCaseText(choices[index].label), choices[index].id.isNotEmpty(),
                                   choices[index].id == current));
    menuAnchor.setBounds(armCell);
    menuAnchor.toFront(false);
    const juce::Component::SafePointer<TimelineTrackArea> self(this);
    const auto trackId = row.audioTrackId;
    menuOverlay->showMenu(
        menuAnchor, std::move(items),
        [self, trackId, choices](int id) {
            if (self == nullptr)
                return;
            // The source stays empty for the all-inputs row, which is the value the listener gets
            // for it. Id 3 gives device 0 and picks the first device, while id 2 is caught by the
            // keyboard test. Id 0 fits none of the branches and returns without a change.
            juce::String source;
            const int device = id - firstMidiDeviceItemId;
            if (id == internalKeyboardItemId)
                source = "__internal_keyboard";
            else if (device >= 0 && device < static_cast<int>(choices.size()))
                source = choices[static_cast<std::size_t>(device)].id;
            else if (id != allMidiInputsItemId)
                return;
            if (self->onInstrumentTrackMidiInputChanged)
                self->onInstrumentTrackMidiInputChanged(trackId, source);
        },
        rightAlignedBelow(190, 300));
    return true;
}

// Makes song the active playback target before a track is armed. If it already is, the method
// returns true and adds no undo step. Otherwise the switch is an undo step of its own, and the
// playback snapshot is refreshed before that step is finished. False tells the caller not to arm.
bool TimelineTrackArea::activateSongPlaybackForAudioTrackRecordArm(std::uint64_t trackId)
{
    if (session.getActivePlaybackTarget().kind() == domain::PlaybackTargetKind::song)
        return true;
    if (onBeginProjectUndoGesture)
        onBeginProjectUndoGesture("Change playback target to SONG for " + timelineAudioTrackTargetLabel(trackId)
                                  + " record arm");
    if (session.setActivePlaybackTarget(domain::PlaybackTarget::song()))
    {
        refreshSongPlaybackSnapshotAfterTimelineEdit();
        if (onFinishProjectUndoGesture)
            onFinishProjectUndoGesture();
        return true;
    }
    if (onCancelProjectUndoGesture)
        onCancelProjectUndoGesture();
    return false;
}

// The armed set is touched only after the switch to song playback has succeeded. Disarming does
// not switch the playback target back.
void TimelineTrackArea::setAudioTrackArmed(std::uint64_t trackId, bool armed)
{
    if (trackId == 0)
        return;
    if (armed)
    {
        if (!activateSongPlaybackForAudioTrackRecordArm(trackId))
            return;
        // An armed instrument track excludes every armed audio track and the other way round.
        if (armedInstrumentTrackId != 0)
        {
            armedInstrumentTrackId = 0;
            if (onInstrumentTrackArmChanged)
                onInstrumentTrackArmChanged();
        }
        armedAudioTrackIds.insert(trackId);
    }
    else
        armedAudioTrackIds.erase(trackId);
    // Called on each completed request, even when the track was already in the wanted state.
    if (onArmedAudioTracksChanged)
        onArmedAudioTracksChanged();
    requestFullRepaint();
}

// A single id is stored, so arming a second instrument track replaces the first. Disarming resets
// that id to 0 whichever track is named.
void TimelineTrackArea::setInstrumentTrackArmed(std::uint64_t trackId, bool armed)
{
    if (trackId == 0)
        return;
    if (armed)
    {
        if (!activateSongPlaybackForAudioTrackRecordArm(trackId))
            return;
        armedInstrumentTrackId = trackId;
        // Noted before the set is emptied, so the audio listener is called only when an audio
        // track really lost its arming.
        const bool hadAudio = !armedAudioTrackIds.empty();
        armedAudioTrackIds.clear();
        if (hadAudio && onArmedAudioTracksChanged)
            onArmedAudioTracksChanged();
    }
    else
        armedInstrumentTrackId = 0;
    if (onInstrumentTrackArmChanged)
        onInstrumentTrackArmChanged();
    requestFullRepaint();
}

// Opens the editor for a double click on the free part of an instrument row. Returning true means
// the double click was used, even if no listener is registered.
bool TimelineTrackArea::handleInstrumentTrackSidebarDoubleClick(juce::Point<int> position)
{
    const auto hit = trackListRowAt(position);
    if (!hit)
        return false;
    const auto& row = rows[hit->first];
    if (row.type != TimelineRowType::instrumentTrack || row.audioTrackId == 0)
        return false;
    const auto rowBounds = hit->second;
    // The control cells are left out, since a double click there is two quick presses of a control
    // and must not open the editor as well.
    if (trackInputCellBounds(rowBounds).contains(position) || trackArmCellBounds(rowBounds).contains(position)
        || trackMixButtonBounds(rowBounds, row, TrackMixButton::mute).contains(position)
        || trackMixButtonBounds(rowBounds, row, TrackMixButton::solo).contains(position))
        return false;
    if (onOpenInstrumentTrackEditor)
        onOpenInstrumentTrackEditor(row.audioTrackId);
    return true;
}

} // namespace nolk::desktop
