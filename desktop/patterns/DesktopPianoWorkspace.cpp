/*
 * Keeps the roll, velocity lane, toolbar and details column in step with one pattern id and one
 * bank offset. Toolbar clicks, pad requests and session notifications change this state or the
 * roll's tool and zoom, then run refreshes that read it again and push it into the children.
 * refreshChildren() settles the pattern id first, because what the children show depends on it.
 * The engine and its session wrapper are set together and may be null, which leaves no pattern to
 * show. The playhead follows the display's refresh only while the page is active, showing and has
 * an engine.
 */
#include "desktop/patterns/DesktopPianoWorkspace.h"
#include "desktop/patterns/EmbeddedPadGridForwarding.h"
#include "desktop/patterns/PatternPageSelection.h"
#include "platform/UnicodeText.h"

#include "audio/engine/PadAuditionEngine.h"
#include "runtime/EngineSessionSequencer.h"
#include "sequencer/Pattern.h"
#include "sequencer/SequencerPatternEngine.h"
#include "sequencer/realtime/PatternMetrics.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>
#include <cmath>

namespace nolk::desktop
{

DesktopPianoWorkspace::DesktopPianoWorkspace(ui::ThemeSettings& themeToUse, runtime::ProjectSession& sessionToUse)
    : theme(themeToUse),
      session(sessionToUse),
      padsWorkspace(themeToUse, sessionToUse, ui::PadsWorkspaceComponent::LayoutMode::desktop, false),
      roll(themeToUse),
      lane(themeToUse),
      toggle(themeToUse),
      toolbar(themeToUse, DesktopPianoRollToolbar::Mode::Pattern),
      patternDetails(*this, *this, themeToUse, sessionToUse)
{
    theme.addListener(*this);
    session.addListener(*this);

    padsHost.setInterceptsMouseClicks(false, true);
    addAndMakeVisible(padsHost);
    padsHost.addAndMakeVisible(padsWorkspace);
    // Playing or opening a pad brings its bank into view before the request goes on.
    forwardEmbeddedPadGridRequests(padsWorkspace, *this,
                                   [this](const domain::PadTrackId& pad) { syncBankFromRequest(pad); });

    addAndMakeVisible(toolbar);
    wireToolbar();

    addAndMakeVisible(roll);
    // Added without being made visible, in line with velocityLaneVisible starting as false.
    addChildComponent(lane);
    addAndMakeVisible(toggle);
    wireRoll();
    wireLane();
    toggle.onClick = [this] { toggleVelocityLane(); };

    toggle.laneShown = velocityLaneVisible;
    // Runs last, when the children are wired. There is no engine yet, so the roll gets the default
    // timebase and no notes.
    refreshFromModel();
}

DesktopPianoWorkspace::~DesktopPianoWorkspace()
{
    // The attachment's callback captures this page, so it goes before anything else is taken down.
    vblankAttachment.reset();
    stopTimer();
    session.removeListener(*this);
    theme.removeListener(*this);
}

void DesktopPianoWorkspace::beginDetailsGesture()
{
    if (onUndoGestureBegin)
        onUndoGestureBegin();
}

void DesktopPianoWorkspace::endDetailsGesture()
{
    if (onUndoGestureEnd)
        onUndoGestureEnd();
}

void DesktopPianoWorkspace::syncBankFromRequest(const domain::PadTrackId& padTrackId)
{
    const int pad = padTrackId.padNumber();
    if (pad < 1)
        return;
    const int wanted = pad <= 8 ? 0 : 8;
    if (wanted != padBankOffset)
    {
        // The offset must change before selectFirstPadInScope(), which uses it as the index of the
        // pad to select. Pads 1 to 8 give offset 0; pad 9 and above give 8.
        padBankOffset = wanted;
        selectFirstPadInScope();
        refreshFunctionButtons();
        refreshDetails();
        refreshPianoRoll();
        repaint();
    }
    refreshDetails();
    refreshPianoRoll();
}

void DesktopPianoWorkspace::wireToolbar()
{
    toolbar.onToolSelected = [this](DesktopPianoRollToolbar::Tool tool) {
        // The roll holds the current tool; refreshFunctionButtons() reads it back, so the roll has
        // to be told first.
        roll.setTool(tool);
        refreshFunctionButtons();
        refreshPianoRoll();
    };
    toolbar.onZoomClicked = [this] {
        roll.cycleZoom();
        refreshFunctionButtons();
        refreshPianoRoll();
    };
    toolbar.onPadBankClicked = [this] { toggleBank(); };
}

// --- Host operations ----------------------------------------------------------------------------

void DesktopPianoWorkspace::setAuditionEngine(audio::PadAuditionEngine* newEngine)
{
    engine = newEngine;
    // The wrapper exists exactly when the engine does, so a null check on engine also covers
    // dereferencing sessionEngine. The edited pattern id is kept and is checked against the
    // selected group by the refresh below.
    sessionEngine = engine != nullptr ? std::make_unique<runtime::EngineSessionSequencer>(*engine) : nullptr;
    padsWorkspace.setAuditionEngine(engine);
    updateTimerState();
    refreshFromModel();
}

void DesktopPianoWorkspace::setUiActive(bool active)
{
    if (uiActive == active)
        return;
    uiActive = active;
    padsWorkspace.setUiActive(active);
    updateTimerState();
    refreshPianoPlayhead();
}

void DesktopPianoWorkspace::setOptionsMenuOverlay(ui::DropdownMenuOverlay* overlay)
{
    optionsMenuOverlay = overlay;
    padsWorkspace.setOptionsMenuOverlay(overlay);
}

void DesktopPianoWorkspace::visibilityChanged()
{
    // The grid needs both conditions: an active page that is hidden must not leave it active.
    padsWorkspace.setUiActive(uiActive && isShowing());
    updateTimerState();
    if (isShowing())
        refreshPianoPlayhead();
    else
        roll.setPlayheadTickExact(std::nullopt);
}

// --- Queries ------------------------------------------------------------------------------------

int DesktopPianoWorkspace::selectedGroupIndex() const
{
    return selectedPatternGroupIndex(session);
}

const sequencer::Pattern* DesktopPianoWorkspace::editedPattern() const
{
    // An id of 0 means no pattern has been chosen. The pattern is looked up by id on each call, so
    // no pointer to it is held between refreshes.
    if (engine == nullptr || editedPatternId == 0)
        return nullptr;
    return engine->sequencerPatternEngine().findPattern(editedPatternId);
}

int DesktopPianoWorkspace::slotOfPattern(std::uint64_t patternId) const
{
    return engine != nullptr ? patternSlotInGroup(engine->sequencerPatternEngine(), patternId) : -1;
}

bool DesktopPianoWorkspace::patternBelongsToSelectedGroup(std::uint64_t patternId) const
{
    return engine != nullptr && patternBelongsToGroup(engine->sequencerPatternEngine(), patternId, selectedGroupIndex());
}

// Numbers pads across groups, 16 to a group. Pad 10 of group 2 has index 9, which gives 16 + 9 =
// 25 while the bank offset is 8. With offset 0 that pad lies outside the shown bank, so the result
// is the bank's first pad, 16. Without a selected group it is the bank offset alone.
int DesktopPianoWorkspace::selectedGlobalPadIndex() const
{
    const auto& selection = session.getSelection();
    if (const auto* pad = session.selectedPadTrack())
    {
        const int group = std::max<int>(1, pad->id().groupNumber());
        const int number = pad->id().padNumber();
        const int index = number <= 0 ? 0 : std::min(number, 16) - 1;
        if (index >= padBankOffset && index < padBankOffset + 8)
            return std::clamp((group - 1) * 16 + index, 0, 127);
    }
    if (session.selectedGroup() != nullptr)
        return (std::max<int>(selection.groupId.value, 1) - 1) * 16 + padBankOffset;
    return padBankOffset;
}

// --- Choosing the pattern and the pad -----------------------------------------------------------

void DesktopPianoWorkspace::refreshFromModel()
{
    refreshChildren();
    repaint();
}

void DesktopPianoWorkspace::projectSequencerChanged(runtime::ProjectSession&)
{
    refreshChildren();
    patternDetails.repaintWhatShowsDifferently();
}

void DesktopPianoWorkspace::refreshChildren()
{
    if (engine != nullptr)
    {
        const auto playing = playingPatternForPage(session, *engine);
        // While a pattern of the selected group plays, the page follows it.
        if (patternBelongsToSelectedGroup(playing))
        {
            editedPatternId = playing;
        }
        else if (!patternBelongsToSelectedGroup(editedPatternId))
        {
            // Reached only when the edited pattern is not in the selected group either; one that
            // is stays chosen while nothing of the group plays. The slot of the old pattern is
            // passed along for the choice.
            editedPatternId = patternToShowForGroup(*engine, selectedGroupIndex(), slotOfPattern(editedPatternId));
        }
    }
    refreshDetails();
    refreshFunctionButtons();
    refreshPianoRoll();
}

bool DesktopPianoWorkspace::selectPatternForGroupSlot(int groupIndex, int slot, bool createIfMissing)
{
    if (engine == nullptr)
        return false;
    const auto id = findPatternForGroupSlot(session, *sessionEngine, *engine, groupIndex, slot, createIfMissing);
    if (id == 0)
        return false;
    // Stored before the call below, so that a refresh set off by that call starts from the new
    // choice. On failure the previous id stays in place.
    editedPatternId = id;
    playOrActivateChosenPattern(session, *sessionEngine, id);
    return true;
}

// Makes sure there is a pattern of the selected group to edit, creating one if needed. The pattern
// commands call this before they use the session sequencer and the edited id, so it must return
// false without an engine.
bool DesktopPianoWorkspace::ensurePattern()
{
    if (engine == nullptr)
        return false;
    if (patternBelongsToSelectedGroup(editedPatternId))
        return true;
    // A pattern with no slot reports -1, which becomes slot 0.
    const int slot = slotOfPattern(editedPatternId);
    return selectPatternForGroupSlot(selectedGroupIndex(), slot >= 1 ? slot : 0, true);
}

void DesktopPianoWorkspace::projectSelectionChanged(runtime::ProjectSession&)
{
    // This call may create a pattern, so it is held back while a project operation runs and when
    // the playback target is not a pattern. The refresh below happens in either case.
    if (engine != nullptr && !session.isProjectOperationInProgress() && session.getActivePlaybackTarget().isPattern())
        selectPatternForGroupSlot(selectedGroupIndex(), std::max(0, slotOfPattern(editedPatternId)), true);
    refreshFromModel();
}

void DesktopPianoWorkspace::selectFirstPadInScope()
{
    const auto* group = session.selectedGroup();
    if (group == nullptr)
        return;
    const auto& pads = group->padTracks();
    // A group with 8 pads or fewer has none at offset 8, so the selection stays as it was.
    if (static_cast<int>(pads.size()) > padBankOffset)
        session.selectPadTrack(pads[static_cast<std::size_t>(padBankOffset)].id());
}

void DesktopPianoWorkspace::toggleBank()
{
    padBankOffset = padBankOffset < 8 ? 8 : 0;
    selectFirstPadInScope();
    refreshFunctionButtons();
    refreshDetails();
    refreshPianoRoll();
    repaint();
}

// --- Refreshes ----------------------------------------------------------------------------------

void DesktopPianoWorkspace::refreshFunctionButtons()
{
    // Tool and zoom text come from the roll, so call this after changing either there.
    toolbar.selectedTool = roll.getTool();
    toolbar.refreshButtons();
    toolbar.zoomButtonText = "ZOOM " + platform::upperCaseText(roll.getZoomText());
    toolbar.refreshButtons();
    toolbar.padBankButtonText = padBankOffset > 7 ? "9-16" : "1-8";
    toolbar.refreshButtons();
}

void DesktopPianoWorkspace::refreshPianoRoll()
{
    roll.setNoteRange(0, 127);
    const auto* pattern = editedPattern();
    if (pattern != nullptr)
    {
        const auto metrics = sequencer::patternMetrics(*pattern);
        // Without a grid the snap is 0, while the length and bar still come from the metrics.
        const auto snap = pattern->timing == sequencer::TimingDivision::NoGrid ? 0 : metrics.gridTicks;
        roll.setTimebase(metrics.lengthTicks, snap, metrics.ticksPerBar);
    }
    else
    {
        // With no pattern the roll shows a single bar of 384 ticks, divided by a snap of 24 into
        // 16 steps.
        roll.setTimebase(384, 24, 384);
    }
    // Must follow setTimebase(), because the lane copies its length, snap and bar from the roll.
    alignVelocityLane();

    std::vector<ui::sequencer::PianoRollComponent::Note> notes;
    std::vector<ui::sequencer::PianoRollVelocityEditor::Note> laneNotes;
    if (pattern != nullptr)
    {
        const int pad = selectedGlobalPadIndex();
        for (const auto& phrase : pattern->padPhrases)
        {
            if (phrase.globalPadIndex != pad)
                continue;
            for (const auto& event : phrase.events)
            {
                // Both lists carry the same event id, so a note in the roll and its velocity in
                // the lane refer to one event.
                notes.push_back({ event.eventId, event.startTick, event.lengthTicks, event.key, event.velocity });
                laneNotes.push_back({ event.eventId, event.startTick, event.velocity });
            }
        }
    }
    roll.setNotes(std::move(notes));
    lane.setNotes(std::move(laneNotes));

    if (uiActive && engine != nullptr && pattern != nullptr && sequencer::patternMetrics(*pattern).lengthTicks > 0)
        refreshPianoPlayhead();
    else
        roll.setPlayheadTickExact(std::nullopt);
}

void DesktopPianoWorkspace::alignVelocityLane()
{
    // A scale that is not finite or not positive is replaced by one pixel per tick, and length and
    // bar are raised to at least 1. The snap passes unchanged, since 0 is a valid value there.
    auto pixels = roll.pixelsPerTick();
    if (!std::isfinite(pixels) || pixels <= 0.0)
        pixels = 1.0;
    lane.setView(std::max<std::int64_t>(1, roll.getLengthTicks()), roll.getSnapTicks(),
                 std::max<std::int64_t>(1, roll.getTicksPerBar()), roll.getScrollTick(), pixels,
                 ui::sequencer::PianoRollComponent::keyColumnWidth, ui::sequencer::PianoRollComponent::scrollBarSize);
}

// --- Playhead -----------------------------------------------------------------------------------

double DesktopPianoWorkspace::wrapPlayheadTick(double tick, std::int64_t lengthTicks)
{
    // A tick that is not finite, or a length of zero or less, returns the tick unchanged and keeps
    // fmod from dividing by zero.
    if (!std::isfinite(tick) || lengthTicks <= 0)
        return tick;
    // fmod keeps the sign of the tick. With a length of 384, tick 400 gives 16, while -10 stays
    // -10 and is then raised to 374.
    auto wrapped = std::fmod(tick, static_cast<double>(lengthTicks));
    if (wrapped < 0.0)
        wrapped += static_cast<double>(lengthTicks);
    return wrapped;
}

void DesktopPianoWorkspace::updateTimerState()
{
    // Call this whenever one of these three conditions may have changed. An existing attachment is
    // kept, so repeated calls do not restart it.
    if (uiActive && engine != nullptr && isShowing())
    {
        if (vblankAttachment == nullptr)
            vblankAttachment = std::make_unique<juce::VBlankAttachment>(this, [this] { refreshPianoPlayhead(); });
        return;
    }
    vblankAttachment.reset();
    stopTimer();
    // Clears the line as well, or it would stay frozen at its last position once the callbacks
    // stop.
    roll.setPlayheadTickExact(std::nullopt);
}

} // namespace nolk::desktop
