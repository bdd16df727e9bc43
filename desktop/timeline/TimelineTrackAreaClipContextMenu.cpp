/*
 * Builds the right-click menu of a clip and carries out what is chosen. Opening the menu works out
 * the targets of each audio action and stores them in a ClipMenuContext, which the callback keeps
 * by value. Reverse, hold tempo, mute, channel and stem separation and extraction act on those
 * stored targets. Duplicate, delete and both bounces work on the timeline selection as it stands
 * when the entry is chosen. Entries are mostly left out rather than disabled when they have
 * nothing to act on.
 */
#include "desktop/timeline/TimelineTrackArea.h"

#include "audio/engine/PadAuditionEngine.h"
#include "sequencer/AudioClip.h"
#include "sequencer/MidiClip.h"
#include "sequencer/SequencerArrangementEngine.h"
#include "ui/menu/DropdownMenuItem.h"
#include "ui/menu/DropdownMenuOverlay.h"
#include "ui/pads/StemSeparationTargetNames.h"

// The menu of a right-click on a clip: which clips each entry acts on, and the entries. A
// choice acts on the targets taken when the menu opened, not on the selection at that moment.
namespace nolk::desktop
{

namespace
{
// Ids link entry, submenu and callback, so they must stay distinct. The stem ids form one unbroken
// run, because the distance from firstStemId is cast to the separation target.
enum MenuId : int
{
    bounceToNewTrackId = 1,
    bounceHereId = 2,
    reverseId = 3,
    holdTempoId = 4,
    separateLeftRightId = 5,
    muteId = 6,
    duplicateId = 8,
    deleteId = 9,
    editId = 10,
    stemsMenuId = 50,
    extractMenuId = 52,
    firstStemId = 500,
    lastStemId = 508,
    extractChordsId = 601,
    extractMelodyId = 602,
};

// Makes an enabled entry; one with submenu set gets its items from the submenu callback when its
// id is asked for.
ui::DropdownMenuItem entry(int id, const juce::String& text, bool submenu = false)
{
    ui::DropdownMenuItem item;
    item.id = id;
    item.text = text;
    item.enabled = true;
    item.opensSubmenu = submenu;
    item.swatchColour = juce::Colours::transparentBlack;
    return item;
}

// What the menu's choices act on, taken when it opened.
struct ClipMenuContext
{
    SelectedTimelineItem item;
    std::uint64_t midiClipId = 0;
    std::uint64_t audioLaneId = 0;
    std::set<std::uint64_t> muteTargets;
    std::set<std::uint64_t> reverseTargets;
    std::uint64_t reversePrimary = 0;
    std::set<std::uint64_t> holdTempoTargets;
    std::uint64_t holdTempoPrimary = 0;
    std::uint64_t separateClipId = 0;
    std::optional<TimelineBounceSelection> stemSelection;
    std::set<std::uint64_t> extractionTargets;
};
} // namespace

// A click inside the selection targets every selected audio clip, a click outside it only the
// clicked one. With 4 and 7 selected, clicking 7 gives both and clicking 9 gives 9 alone. Clips
// with a pending stretch are included here, unlike in audioClipSelectionTargetIds.
std::set<std::uint64_t> TimelineTrackArea::audioClipMuteTargetIds(std::uint64_t clipId) const
{
    if (auditionEngine == nullptr)
        return {};
    const auto& arrangement = auditionEngine->getSequencerArrangement();
    std::set<std::uint64_t> selected;
    for (const auto& item : normalizedTimelineItems(selectedTimelineItems))
        if (item.isAudioClip() && arrangement.findAudioClip(item.audioClipId) != nullptr)
            selected.insert(item.audioClipId);
    if (clipId == 0 || selected.count(clipId) != 0)
        return selected;
    if (arrangement.findAudioClip(clipId) != nullptr)
        return { clipId };
    return {};
}

// Follows the same click rule but keeps only clips that exist, have no stretch pending and pass
// accepts; an empty accepts adds no condition. If the clicked clip itself fails, the result is
// empty even when other selected clips would pass.
std::set<std::uint64_t>
TimelineTrackArea::audioClipSelectionTargetIds(std::uint64_t clipId,
                                               const std::function<bool(const sequencer::AudioClip&)>& accepts) const
{
    if (auditionEngine == nullptr)
        return {};
    const auto& arrangement = auditionEngine->getSequencerArrangement();
    const auto qualifies = [&](std::uint64_t id) {
        const auto* clip = arrangement.findAudioClip(id);
        return clip != nullptr && !isAudioStretchPending(id) && (!accepts || accepts(*clip));
    };
    std::set<std::uint64_t> selected;
    for (const auto& item : normalizedTimelineItems(selectedTimelineItems))
        if (item.isAudioClip() && qualifies(item.audioClipId))
            selected.insert(item.audioClipId);
    if (clipId == 0 || selected.count(clipId) != 0)
        return selected;
    if (qualifies(clipId))
        return { clipId };
    return {};
}

// Chooses the clip that stands for the whole set: the clicked one, then the primary selected item,
// then the lowest id. It returns 0 for an empty set.
std::uint64_t TimelineTrackArea::primaryAudioClipOfTargets(const std::set<std::uint64_t>& targets,
                                                           std::uint64_t clickedClipId) const
{
    if (targets.empty())
        return 0;
    if (clickedClipId != 0 && targets.count(clickedClipId) != 0)
        return clickedClipId;
    if (selectedTimelineItem.isAudioClip() && targets.count(selectedTimelineItem.audioClipId) != 0)
        return selectedTimelineItem.audioClipId;
    return *targets.begin();
}

// Prepares the selection for commands that act on all of it. If the item is still selected, the
// others stay selected and it becomes the primary; otherwise it replaces them.
void TimelineTrackArea::selectContextMenuTimelineActionTarget(const SelectedTimelineItem& item)
{
    if (isTimelineItemSelected(item))
        setTimelineSelection(selectedTimelineItems, item);
    else
        setTimelineSelection({ item });
}

// Produces one item for each id from firstStemId to lastStemId, nine in all, with labels taken
// from the matching target number.
std::vector<ui::DropdownMenuItem> TimelineTrackArea::stemSeparationMenuItems()
{
    std::vector<ui::DropdownMenuItem> items;
    for (int target = 0; target <= lastStemId - firstStemId; ++target)
        items.push_back(entry(firstStemId + target,
                              ui::stemSeparationLabel(static_cast<ui::StemSeparationTarget>(target))));
    return items;
}

std::vector<ui::DropdownMenuItem> TimelineTrackArea::audioMidiExtractionMenuItems()
{
    return { entry(extractChordsId, "CHORDS"), entry(extractMelodyId, "MELODY") };
}

// Does nothing without a menu overlay or an engine. The clip pointers looked up here serve only to
// build the entries and are not passed to the callbacks.
void TimelineTrackArea::showClipContextMenu(juce::Point<int> position, const SelectedTimelineItem& item)
{
    if (menuOverlay == nullptr || auditionEngine == nullptr)
        return;
    // The menu is placed against a component, so the anchor is shrunk to one pixel at the click.
    menuAnchor.setBounds(position.x, position.y, 1, 1);
    menuAnchor.toFront(false);

    const auto& arrangement = auditionEngine->getSequencerArrangement();
    const auto* audioClip = item.isAudioClip() ? arrangement.findAudioClip(item.audioClipId) : nullptr;
    const auto* midiClip = item.isMidiClip() ? arrangement.findMidiClip(item.midiClipId) : nullptr;
    const auto clickedAudioClip = item.isAudioClip() ? item.audioClipId : std::uint64_t { 0 };

    ClipMenuContext context;
    context.item = item;
    context.midiClipId = item.isMidiClip() ? item.midiClipId : 0;
    context.audioLaneId = audioClip != nullptr ? audioClip->audioLaneId : 0;
    if (item.isAudioClip())
    {
        context.muteTargets = audioClipMuteTargetIds(clickedAudioClip);
        context.reverseTargets = audioClipSelectionTargetIds(clickedAudioClip, {});
        context.reversePrimary = primaryAudioClipOfTargets(context.reverseTargets, clickedAudioClip);
        // Hold tempo uses the same clips and the same primary as reverse, as neither adds a
        // condition of its own.
        context.holdTempoTargets = context.reverseTargets;
        context.holdTempoPrimary = context.reversePrimary;
        context.separateClipId = clickedAudioClip;
        context.stemSelection = buildAudioClipStemSelection(clickedAudioClip);
        // Extraction needs clips with a length on the timeline and in the source, so the set can
        // be smaller than the one for reverse.
        context.extractionTargets = audioClipSelectionTargetIds(clickedAudioClip, [](const sequencer::AudioClip& clip) {
            return clip.timelineLengthTicks > 0 && clip.sourceLengthSamples > 0;
        });
    }

    std::vector<ui::DropdownMenuItem> items;
    if (item.isMidiClip())
        items.push_back(entry(editId, "EDIT"));
    if (canCopyTimelineItem(item))
    {
        items.push_back(entry(duplicateId, "DUPLICATE"));
        items.push_back(entry(deleteId, "DELETE"));
    }
    if (item.isAudioClip() && !context.muteTargets.empty())
    {
        // UNMUTE appears only when every target is muted; one audible or missing clip turns it
        // into MUTE. The set is not empty here, so the initial true cannot stand unchecked.
        bool allMuted = true;
        for (const auto id : context.muteTargets)
            if (const auto* clip = arrangement.findAudioClip(id); clip == nullptr || !clip->muted)
                allMuted = false;
        items.push_back(entry(muteId, allMuted ? "UNMUTE" : "MUTE"));
    }
    // Shares its id with the audio entry above. The callback tells them apart by muteTargets,
    // which stays empty for a MIDI clip.
    if (midiClip != nullptr)
        items.push_back(entry(muteId, midiClip->muted ? "UNMUTE" : "MUTE"));
    items.push_back(entry(bounceToNewTrackId, "BOUNCE TO NEW TRACK"));
    // Needs the clicked clip's own lane, since that is where the result is sent.
    if (audioClip != nullptr && audioClip->audioLaneId != 0)
        items.push_back(entry(bounceHereId, "BOUNCE HERE"));
    if (!context.reverseTargets.empty())
        items.push_back(entry(reverseId, "REVERSE"));
    if (!context.holdTempoTargets.empty())
    {
        const auto* primary = arrangement.findAudioClip(context.holdTempoPrimary);
        // The label follows the primary clip alone, even when the targets differ in their setting.
        items.push_back(entry(holdTempoId, primary != nullptr && primary->holdTempo ? "RELEASE TEMPO" : "HOLD TEMPO"));
    }
    if (item.isAudioClip() && canSeparateAudioClipChannels(clickedAudioClip))
        items.push_back(entry(separateLeftRightId, "SEPARATE L/R"));
    if (item.isAudioClip() && context.stemSelection)
        items.push_back(entry(stemsMenuId, "SEPARATE STEMS", true));
    if (item.isAudioClip() && !context.extractionTargets.empty())
        items.push_back(entry(extractMenuId, "EXTRACT", true));

    ui::DropdownPlacementOptions options;
    options.verticalPlacement = ui::DropdownPlacementOptions::belowUnlessOnlyAboveFits;
    options.horizontalAlignment = ui::DropdownPlacementOptions::leftEdgesAligned;
    options.minWidth = 176;
    options.maxWidth = 240;
    options.gap = 6;

    // The menu can outlive this component, so the callback goes through a safe pointer and checks
    // it before anything else.
    const juce::Component::SafePointer<TimelineTrackArea> self(this);
    menuOverlay->showMenu(
        menuAnchor, std::move(items),
        [](int id) {
            if (id == stemsMenuId)
                return stemSeparationMenuItems();
            if (id == extractMenuId)
                return audioMidiExtractionMenuItems();
            return std::vector<ui::DropdownMenuItem> {};
        },
        [self, context](int id) {
            if (self == nullptr)
                return;
            auto& area = *self;
            switch (id)
            {
                case reverseId:
                    if (!context.reverseTargets.empty())
                        area.toggleAudioClipReverseTargets(context.reverseTargets, context.reversePrimary);
                    return;
                case holdTempoId:
                    if (!context.holdTempoTargets.empty())
                        area.toggleAudioClipHoldTempoTargets(context.holdTempoTargets, context.holdTempoPrimary);
                    return;
                case separateLeftRightId:
                    if (context.separateClipId != 0)
                        area.separateAudioClipChannels(context.separateClipId);
                    return;
                case muteId:
                    if (!context.muteTargets.empty())
                        area.toggleAudioClipMuteTargets(context.muteTargets);
                    else if (context.item.isMidiClip())
                        area.toggleMidiClipMuted(context.midiClipId);
                    return;
                case duplicateId:
                    // The selection has to be set first, because the duplicate command takes no
                    // clip and works on what is selected. Delete does the same.
                    area.selectContextMenuTimelineActionTarget(context.item);
                    area.duplicateSelectedTimelineItem();
                    return;
                case deleteId:
                    area.selectContextMenuTimelineActionTarget(context.item);
                    area.deleteSelectedTimelineItem();
                    return;
                case editId:
                    if (!context.item.isMidiClip())
                        return;
                    // Reduces the selection to the clicked MIDI clip before the editor is opened
                    // for it.
                    area.setTimelineSelection({ context.item }, context.item);
                    if (area.onOpenMidiClipEditor)
                        area.onOpenMidiClipEditor(context.midiClipId);
                    return;
                case extractChordsId:
                case extractMelodyId:
                    if (!context.extractionTargets.empty())
                        area.extractAudioClipsToMidi(context.extractionTargets,
                                                     id == extractChordsId
                                                         ? runtime::TimelineAudioMidiExtractionMode::chords
                                                         : runtime::TimelineAudioMidiExtractionMode::melody);
                    return;
                case bounceToNewTrackId:
                case bounceHereId:
                {
                    // The clips and the range come from the selection at this moment; only the
                    // lane for a bounce in place was stored when the menu opened.
                    const auto selection = area.buildBounceSelection();
                    if (!selection)
                        return;
                    if (id == bounceToNewTrackId && area.onBounceSelectionToNewTrack)
                        area.onBounceSelectionToNewTrack(*selection);
                    if (id == bounceHereId && context.audioLaneId != 0 && area.onBounceSelectionInPlace)
                        area.onBounceSelectionInPlace(*selection, context.audioLaneId);
                    return;
                }
                default: break;
            }
            // Reached only by ids without a case of their own. The distance from the first stem id
            // is the target, so 503 stands for target 3.
            if (id >= firstStemId && id <= lastStemId && context.stemSelection && area.onSeparateSelectionStems)
                area.onSeparateSelectionStems(*context.stemSelection,
                                              static_cast<ui::StemSeparationTarget>(id - firstStemId));
        },
        options);
}

} // namespace nolk::desktop
