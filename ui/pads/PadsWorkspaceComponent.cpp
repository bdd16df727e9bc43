/*
 * Builds the pads page, connects its children and places them for the desktop or touch layout. The
 * constructor creates and wires the grid, the pad editor and the mode buttons in that order, then
 * pushes the starting mode state to the grid and lays out. Requests from the children pass through
 * lambdas to the host's callbacks, while chop slice and copy-drag events stay in the page. One
 * timer serves both the playback highlights and copy-drags, so each setter that changes one of its
 * conditions ends in updateTimerState.
 */
#include "ui/pads/PadsWorkspaceComponent.h"
#include "ui/pads/PadsWorkspaceComponentButtons.h"

#include "domain/PadTrackModel.h"
#include "ui/layout/DesktopPadsWorkspaceLayoutMetrics.h"
#include "ui/menu/DropdownMenuOverlay.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>
#include <array>

namespace nolk::ui
{

namespace
{

// The desktop mode buttons are created in this order, and layoutDesktop places them from left to
// right in the same order.
constexpr std::array<PadMode, 5> desktopPadModes { PadMode::pads, PadMode::notes, PadMode::chords, PadMode::levels,
                                                   PadMode::slices };

// Takes the margin off both sides of each axis. A margin larger than the space gives size 0
// instead of a negative one: width 20 with a margin of 14 would be -8 and becomes 0. The origin
// still moves by the full margin.
juce::Rectangle<int> shrunk(juce::Rectangle<int> bounds, int horizontal, int vertical)
{
    return { bounds.getX() + horizontal, bounds.getY() + vertical, std::max(bounds.getWidth() - 2 * horizontal, 0),
             std::max(bounds.getHeight() - 2 * vertical, 0) };
}

} // namespace

juce::String padModeLabel(PadMode mode)
{
    switch (mode)
    {
        case PadMode::pads:
            return "PADS";
        case PadMode::notes:
            return "NOTES";
        case PadMode::chords:
            return "CHORDS";
        case PadMode::levels:
            return "LEVELS";
        case PadMode::slices:
            return "SLICES";
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer. The
    // switch has no default, so a compiler can warn when a new mode lacks a label.
    return {};
}

// The grid's platform is cast from the layout mode through int, so the numeric values of
// LayoutMode and PadInteractionPlatform have to stay aligned when either enum changes.
PadsWorkspaceComponent::PadsWorkspaceComponent(ThemeSettings& themeToUse, runtime::ProjectSession& sessionToUse,
                                               LayoutMode layoutMode, bool expanded)
    : theme(themeToUse),
      session(sessionToUse),
      layout(layoutMode),
      expandedDetails(expanded),
      groupSelector(themeToUse, sessionToUse, GroupSelectorComponent::Style::tabs),
      padGrid(themeToUse, sessionToUse, static_cast<PadInteractionPlatform>(static_cast<int>(layoutMode)))
{
    theme.addListener(*this);
    session.addListener(*this);
    addAndMakeVisible(groupSelector);
    addAndMakeVisible(padGrid);
    wireGrid();
    // With true, mouse events of nested children reach this page's mouseUp too, not just those on
    // its own surface.
    addMouseListener(this, true);

    // The last argument is true for both touch layouts. The editor is created once, before
    // wirePadDetails, which dereferences it without a check.
    padDetails = std::make_unique<PadDetailsComponent>(theme, session, false, expandedDetails,
                                                       layout != LayoutMode::desktop);
    padDetails->setLowPowerMode(lowPowerMode);
    wirePadDetails();
    addAndMakeVisible(*padDetails);

    // The buttons must exist before the control refresh and the layout below, because the layout
    // walks the button lists to place them.
    buildModeButtons();
    padGrid.setPadMode(currentMode);
    padGrid.setNotesOctave(notesOctave);
    padGrid.setChordsOctaveOffset(chordsOctaveOffset);
    refreshPadModeControls();
    // The page normally has no size yet, so this runs on areas clamped to 0. On touch layouts it
    // already hides the group tabs; real bounds follow when the host sizes the page.
    resized();
}

// Cuts off incoming calls first (timer, mouse, session, theme), then destroys the buttons and the
// editor. Their lambdas capture this page, so they go while its members still exist.
PadsWorkspaceComponent::~PadsWorkspaceComponent()
{
    stopTimer();
    copyDragHoverStartMs = 0;
    groupSelector.setCopyDragHoveredGroup(std::nullopt);
    removeMouseListener(this);
    // The pointer turns null by itself when the overlay is destroyed first, so a menu is closed
    // only if its overlay still lives.
    if (optionsMenuOverlay != nullptr)
        optionsMenuOverlay->closeMenu();
    session.removeListener(*this);
    theme.removeListener(*this);
    while (! modeControlButtons.empty())
        modeControlButtons.pop_back();
    while (! padModeButtons.empty())
        padModeButtons.pop_back();
    shiftButton.reset();
    padModeSelectorButton.reset();
    padDetails.reset();
}

// Each lambda looks up the host callback when it fires, not when it is wired. The host can
// therefore set or replace callbacks after construction, although wiring happens in the
// constructor.
void PadsWorkspaceComponent::wireGrid()
{
    padGrid.onPadContextRequested = [this](const PadContextRequest& request) {
        if (onPadContextRequested)
            onPadContextRequested(request);
    };
    padGrid.onPadAuditionRequested = [this](const PadAuditionRequest& request) {
        if (onPadAuditionRequested)
            onPadAuditionRequested(request);
    };
    // Handled by the page itself instead of being relayed directly, because slices depend on its
    // mode state.
    padGrid.onChopSliceTriggerRequested = [this](const PadChopSliceTriggerRequest& request) {
        handleChopSliceTrigger(request);
    };
    padGrid.onProjectGestureBegin = [this](juce::String name) {
        if (onProjectGestureBegin)
            onProjectGestureBegin(std::move(name));
    };
    padGrid.onProjectGestureFinish = [this] {
        if (onProjectGestureFinish)
            onProjectGestureFinish();
    };
    padGrid.onProjectGestureCancel = [this] {
        if (onProjectGestureCancel)
            onProjectGestureCancel();
    };
    padGrid.onCopyDragMoved = [this](juce::Point<int> position) { return handleCopyDragMoved(position); };
    padGrid.onCopyDragEnded = [this] { stopCopyDragTracking(); };
}

// Same late lookup of host callbacks as in wireGrid. CHOP, active slice and creation type changes
// are handled here because they alter the page's own mode state.
void PadsWorkspaceComponent::wirePadDetails()
{
    auto& details = *padDetails;
    details.onBrowseRequested = [this](domain::PadTrackId id) {
        if (onBrowseRequested)
            onBrowseRequested(std::move(id));
    };
    details.onOpenInstrumentRequested = [this](domain::PadTrackId id) {
        if (onOpenInstrumentRequested)
            onOpenInstrumentRequested(std::move(id));
    };
    details.onEditGestureBegin = [this] {
        if (onEditGestureBegin)
            onEditGestureBegin();
    };
    details.onEditGestureEnd = [this] {
        if (onEditGestureEnd)
            onEditGestureEnd();
    };
    details.onEditAutomation = [this](juce::String name) {
        if (onEditAutomation)
            onEditAutomation(std::move(name));
    };
    details.hasAutomation = [this](juce::String name) { return hasAutomation ? hasAutomation(std::move(name)) : false; };
    details.onRemoveAutomation = [this](juce::String name) {
        if (onRemoveAutomation)
            onRemoveAutomation(std::move(name));
    };
    details.canMapMidi = [this](juce::String name) { return canMapMidi ? canMapMidi(std::move(name)) : true; };
    details.onMapMidi = [this](juce::String name) {
        if (onMapMidi)
            onMapMidi(std::move(name));
    };
    details.onChopModeRequested = [this](domain::PadTrackId id) { enterChopMode(std::move(id)); };
    details.onActiveChopSliceChanged = [this](domain::PadTrackId id, int slice) {
        // Accepts a slice change only in SLICES and only from the pad being chopped. A report for
        // another pad, or one arriving after the mode was left, would otherwise overwrite the
        // active slice.
        if (currentMode != PadMode::slices || ! chopSourcePad.has_value() || chopSourcePad->value() != id.value())
            return;
        // The page's value is set first, then given to the grid and back to the editor, so the
        // three agree before the controls are refreshed.
        activeChopSlice = slice;
        padGrid.setActiveChopSlice(activeChopSlice);
        if (padDetails != nullptr)
            padDetails->setActiveChopSlice(id, activeChopSlice);
        refreshNotesControls();
    };
    details.onChopCreationTypeChanged = [this](PadDetailsComponent::ChopCreationType type) {
        chopCreationType = type;
        // The grid needs just a yes or no, so each type other than manual turns manual creation
        // off there.
        padGrid.setChopManualCreationEnabled(type == PadDetailsComponent::ChopCreationType::manual);
        refreshNotesControls();
    };
    details.onStemSeparationRequested = [this](domain::PadTrackId id, StemSeparationTarget target) {
        if (onStemSeparationRequested)
            onStemSeparationRequested(std::move(id), target);
    };
    details.onProjectGestureBegin = [this](juce::String name) {
        if (onProjectGestureBegin)
            onProjectGestureBegin(std::move(name));
    };
    details.onProjectGestureFinish = [this] {
        if (onProjectGestureFinish)
            onProjectGestureFinish();
    };
    details.onProjectGestureCancel = [this] {
        if (onProjectGestureCancel)
            onProjectGestureCancel();
    };
}

// Runs once, from the constructor. Desktop gets one button per mode; both touch layouts get a mode
// selector and SHIFT instead. The four control buttons A to D are made for each layout.
void PadsWorkspaceComponent::buildModeButtons()
{
    if (layout == LayoutMode::desktop)
    {
        for (const auto mode : desktopPadModes)
        {
            auto button = std::make_unique<PadModeButton>(theme, mode);
            button->onClick = [this, mode] { setPadMode(mode); };
            addAndMakeVisible(*button);
            padModeButtons.push_back(std::move(button));
        }
    }
    else
    {
        // fromUTF8 is needed for the symbol because a plain char literal passed to juce::String is
        // expected to be ASCII.
        padModeSelectorButton = std::make_unique<SelectorButton>(theme, padModeLabel(currentMode) + juce::String(" ")
                                                                            + juce::String::fromUTF8("\xe2\x8c\x84"));
        addAndMakeVisible(*padModeSelectorButton);
        padModeSelectorButton->onClick = [this] { showPadModeMenu(); };
        shiftButton = std::make_unique<SelectorButton>(theme, "SHIFT");
        // SHIFT holds while pressed in PADS; in the other modes the button reads X and leaves them.
        shiftButton->onPress = [this] {
            if (currentMode == PadMode::pads)
                setVirtualShiftActive(true);
        };
        shiftButton->onRelease = [this] {
            if (currentMode == PadMode::pads)
                setVirtualShiftActive(false);
        };
        shiftButton->onClick = [this] {
            // A click in PADS does nothing here, as press and release have already handled the
            // shift.
            if (currentMode != PadMode::pads)
                setPadMode(PadMode::pads);
        };
        addAndMakeVisible(*shiftButton);
        padGrid.setVirtualShiftActive(virtualShiftActive);
    }
    for (const auto* label : { "A", "B", "C", "D" })
    {
        auto button = std::make_unique<SelectorButton>(theme, label);
        // Read before the push below, so the buttons get indexes 0, 1, 2 and 3, the values
        // handleModeControlButton expects.
        const auto index = static_cast<int>(modeControlButtons.size());
        button->onClick = [this, index] { handleModeControlButton(index); };
        // Added without being made visible, unlike the mode buttons above; showing them is left to
        // the control refresh.
        addChildComponent(*button);
        modeControlButtons.push_back(std::move(button));
    }
}

// The pointers stay owned by the page and must not outlive it. The list is empty on touch layouts,
// which build no such buttons.
std::vector<juce::Button*> PadsWorkspaceComponent::padModeButtonComponents() const
{
    std::vector<juce::Button*> buttons;
    for (const auto& button : padModeButtons)
        buttons.push_back(button.get());
    return buttons;
}

std::vector<juce::Button*> PadsWorkspaceComponent::modeControlButtonComponents() const
{
    std::vector<juce::Button*> buttons;
    for (const auto& button : modeControlButtons)
        buttons.push_back(button.get());
    return buttons;
}

// Null on desktop, where the row of mode buttons takes its place.
juce::Button* PadsWorkspaceComponent::padModeSelectorButtonComponent() const
{
    return padModeSelectorButton.get();
}

// Null on desktop, which has no on-screen SHIFT.
juce::Button* PadsWorkspaceComponent::shiftButtonComponent() const
{
    return shiftButton.get();
}

void PadsWorkspaceComponent::setAudioAssetResolver(PadDetailsComponent::AssetResolver resolver)
{
    // The grid gets a copy first and the editor takes the original. Moving first could leave the
    // grid with an empty resolver.
    padGrid.setAudioAssetResolver(resolver);
    if (padDetails != nullptr)
        padDetails->setAssetResolver(std::move(resolver));
}

void PadsWorkspaceComponent::setMidiInstrumentChoiceProviders(MidiOutputChoicesProvider midiOutputs,
                                                              AudioInputChoicesProvider audioInputs)
{
    if (padDetails != nullptr)
        padDetails->setMidiInstrumentChoiceProviders(std::move(midiOutputs), std::move(audioInputs));
}

void PadsWorkspaceComponent::setLiveRecordingPeaksProvider(PadDetailsComponent::LiveRecordingPeaksProvider provider)
{
    if (padDetails != nullptr)
        padDetails->setLiveRecordingPeaksProvider(std::move(provider));
}

void PadsWorkspaceComponent::setLiveRecordingActive(bool active)
{
    if (padDetails != nullptr)
        padDetails->setLiveRecordingActive(active);
}

void PadsWorkspaceComponent::setAuditionEngine(audio::PadAuditionEngine* engine)
{
    // Held as a plain pointer without ownership, so the engine has to outlive its use here or be
    // replaced by null first.
    auditionEngine = engine;
    if (padDetails != nullptr)
        padDetails->setAuditionEngine(engine);
    // With a null engine this also clears the flashes. The refresh after it updates the highlights
    // at once instead of waiting for the next tick.
    updateTimerState();
    refreshPlaybackPadHighlights();
}

void PadsWorkspaceComponent::setOptionsMenuOverlay(DropdownMenuOverlay* overlay)
{
    optionsMenuOverlay = overlay;
    if (padDetails != nullptr)
        padDetails->setOptionsMenuOverlay(overlay);
}

void PadsWorkspaceComponent::setUiActive(bool active)
{
    // Compared before the assignment. The editor and the timer are updated even when the flag is
    // unchanged, because isShowing may have changed since the last call; only the highlight
    // refresh depends on a change.
    const auto changed = uiActive != active;
    uiActive = active;
    if (padDetails != nullptr)
        padDetails->setUiActive(uiActive && isShowing());
    updateTimerState();
    if (changed)
        refreshPlaybackPadHighlights();
}

void PadsWorkspaceComponent::setLowPowerMode(bool enabled)
{
    if (lowPowerMode == enabled)
        return;
    // Stored before updateTimerState, which reads it to choose the interval; a running timer is
    // restarted at the new rate.
    lowPowerMode = enabled;
    if (padDetails != nullptr)
        padDetails->setLowPowerMode(enabled);
    updateTimerState();
}

void PadsWorkspaceComponent::setInvertPads(bool invert)
{
    if (invertPads == invert)
        return;
    invertPads = invert;
    padGrid.setInvertPads(invert);
}

// The returned token belongs to this overlay and is what finishStemSeparationOverlay takes to end
// it. Without an editor there is no overlay and no token.
std::optional<std::uint64_t> PadsWorkspaceComponent::beginStemSeparationOverlay(domain::PadTrackId padTrackId)
{
    if (padDetails == nullptr)
        return std::nullopt;
    return padDetails->beginStemSeparationOverlay(std::move(padTrackId));
}

void PadsWorkspaceComponent::finishStemSeparationOverlay(domain::PadTrackId padTrackId, std::uint64_t token,
                                                         bool failed, juce::String message)
{
    if (padDetails != nullptr)
        padDetails->finishStemSeparationOverlay(std::move(padTrackId), token, failed, std::move(message));
}

void PadsWorkspaceComponent::showStemSeparationOverlayMessage(domain::PadTrackId padTrackId, bool failed,
                                                              juce::String message)
{
    if (padDetails != nullptr)
        padDetails->showStemSeparationOverlayMessage(std::move(padTrackId), failed, std::move(message));
}

// The timer runs for playback polling or for an active copy-drag, so a drag keeps it going even
// without an engine. It ticks every 50 ms, or every 125 ms in low power mode. Calling this again
// while it runs restarts it with the current interval.
void PadsWorkspaceComponent::updateTimerState()
{
    const auto running = uiActive && isShowing() && auditionEngine != nullptr;
    if (running || padGrid.copyDragState().active)
        startTimer(lowPowerMode ? 125 : 50);
    else
        stopTimer();
    // Tests the playback condition alone: during a drag the timer may go on, but no highlight may
    // stay lit once polling has no engine or the page is not showing.
    if (! running)
    {
        playbackFlashes.clear();
        padGrid.setPlaybackActivities({});
    }
}

void PadsWorkspaceComponent::timerCallback()
{
    refreshPlaybackPadHighlights();
    // Driven by the timer because a pointer resting on a group tab sends no moves, yet its hover
    // time must still advance.
    tickCopyDrag();
}

void PadsWorkspaceComponent::visibilityChanged()
{
    // isShowing also depends on the parents, so the editor is told the combined state, not the
    // page's own flag.
    if (padDetails != nullptr)
        padDetails->setUiActive(uiActive && isShowing());
    updateTimerState();
}

void PadsWorkspaceComponent::projectSelectionChanged(runtime::ProjectSession&)
{
    refreshNotesControls();
    repaint();
}


void PadsWorkspaceComponent::themeChanged()
{
    repaint();
}

void PadsWorkspaceComponent::paint(juce::Graphics& g)
{
    g.fillAll(theme.colour(layout == LayoutMode::desktop ? ThemeColourRole::desktopLowerWorkspaceBackground
                                                         : ThemeColourRole::appBackground));
}

void PadsWorkspaceComponent::resized()
{
    if (layout == LayoutMode::desktop)
        layoutDesktop();
    else
        layoutCompact();
}

void PadsWorkspaceComponent::layoutDesktop()
{
    const auto area = shrunk(getLocalBounds(), 14, 12);
    const auto metrics = calculateDesktopPadsWorkspaceLayoutMetrics(area, expandedDetails);
    groupSelector.setBounds(metrics.padTopBar);

    const auto row = metrics.padTopBar;
    // CHORDS uses four controls, other modes two. The mode therefore affects the layout, and
    // switching to or from CHORDS needs another layout pass. The controls share the top bar's
    // bounds with the group tabs.
    const auto controlCount = currentMode == PadMode::chords ? 4 : 2;
    // For a row of 300, four controls get (300 - 12) / 4 = 72 each and two get (300 - 4) / 2 =
    // 148. Pixels lost to the division stay unused at the right end.
    const auto controlWidth = (row.getWidth() - (controlCount - 1) * 4) / controlCount;
    auto x = row.getX();
    auto left = row.getWidth();
    for (int index = 0; index < controlCount && index < static_cast<int>(modeControlButtons.size()); ++index)
    {
        // The space left caps each width, and a negative width from a row narrower than its gaps
        // becomes 0.
        const auto width = std::max(std::min(left, controlWidth), 0);
        modeControlButtons[static_cast<std::size_t>(index)]->setBounds(x, row.getY(), width, row.getHeight());
        x += width;
        left -= width;
        const auto gap = std::max(std::min(left, 4), 0);
        x += gap;
        left -= gap;
    }

    padGrid.setBounds(metrics.padGrid);

    const auto modeRow = metrics.padBottomBar;
    const auto n = static_cast<int>(padModeButtons.size());
    // Guards the divisions by n below against an empty button list.
    if (n > 0)
    {
        // The gap shrinks with the row and reaches its full 4 pixels at a width of 160.
        const auto gap = n >= 2 ? std::min(modeRow.getWidth() / 40, 4) : 0;
        const auto base = (modeRow.getWidth() - (n - 1) * gap) / n;
        // Pixels lost to the division go one each to the first buttons. With five buttons in 403
        // pixels, the gap is 4, the base 77 and the spare 2, so two buttons are 78 wide and three
        // 77, which fills the row exactly.
        auto spare = modeRow.getWidth() - (n - 1) * gap - n * base;
        x = modeRow.getX();
        left = modeRow.getWidth();
        for (auto& button : padModeButtons)
        {
            auto width = base;
            if (spare > 0)
            {
                ++width;
                --spare;
            }
            width = std::max(std::min(left, width), 0);
            button->setBounds(x, modeRow.getY(), width, modeRow.getHeight());
            x += width;
            left -= width;
            const auto step = std::max(std::min(left, gap), 0);
            x += step;
            left -= step;
        }
    }

    if (padDetails != nullptr)
        padDetails->setBounds(metrics.detailsColumn);
}

// Stacks the editor, one control row and the grid from top to bottom. A wide page fixes the
// editor's height and gives the grid the rest; a narrower one works out square cells first and
// gives the editor what remains, within limits.
void PadsWorkspaceComponent::layoutCompact()
{
    const auto narrow = getWidth() < 360;
    auto area = shrunk(getLocalBounds(), narrow ? 10 : 14, 6);
    // With margins of 14 on both sides, this starts at a page width of 528.
    const auto wide = area.getWidth() >= 500;
    juce::Rectangle<int> detailsArea;
    juce::Rectangle<int> controlRow;
    juce::Rectangle<int> gridArea;
    // Cuts a strip off the top of the given area, which shrinks in place, so the order of calls is
    // the order on screen. The height is limited to what is left.
    const auto take = [](juce::Rectangle<int>& from, int height) {
        return from.removeFromTop(std::max(std::min(height, from.getHeight()), 0));
    };
    if (wide)
    {
        // The 364 is 4 + 34 + 6 for the gaps and control row plus 320 for the grid. From 554 to
        // 684 the grid stays at 320 while the editor grows from 190 to 320; above that the grid
        // grows. Below 554 the editor keeps 190 and the grid shrinks.
        const auto detailsHeight = area.getHeight() >= 554 ? std::min(area.getHeight(), 684) - 364 : 190;
        detailsArea = take(area, std::min(detailsHeight, area.getHeight()));
        take(area, 4);
        controlRow = take(area, 34);
        take(area, 6);
        gridArea = area;
    }
    else
    {
        const auto cellGaps = area.getWidth() >= 260 ? 24 : 18;
        const auto cellSize = std::max((area.getWidth() - cellGaps) / 4, 0);
        // Height of the control row (34), the gap under it (6) and four square cells with their
        // gaps. An area 362 wide gives cells of (362 - 24) / 4 = 84 and a block of 24 + 336 + 40 =
        // 400.
        const auto block = cellGaps + 4 * cellSize + 40;
        const auto minimumDetails = area.getWidth() >= 340 ? 144 : 112;
        // With a block of 400, a height of 688 leaves 284, capped at 224. A height of 400 leaves
        // -4, so the minimum of 144 applies and the grid loses height instead. The outer min keeps
        // the editor inside the area.
        const auto detailsHeight
            = std::min(std::max(std::min(area.getHeight() - block - 4, 224), minimumDetails), area.getHeight());
        detailsArea = take(area, detailsHeight);
        take(area, 4);
        // Taken from the bottom, so surplus height ends up between the editor and the control row
        // and the grid stays at the lower edge.
        auto blockArea = area.removeFromBottom(std::max(std::min(block, area.getHeight()), 0));
        controlRow = take(blockArea, std::min(34, block));
        take(blockArea, 6);
        gridArea = blockArea;
    }
    // Only the wide arrangement hands the grid an area not derived from square cells.
    padGrid.setFillsBounds(wide);
    if (padDetails != nullptr)
        padDetails->setBounds(detailsArea);
    groupSelector.setBounds(controlRow);
    // Touch layouts keep the tabs hidden; the buttons A to D occupy the left half of this row
    // instead.
    groupSelector.setVisible(false);

    const auto half = controlRow.getWidth() / 2;
    // The strips above were cut from top and bottom only, so the area's width is still the full
    // one here.
    const auto g = area.getWidth() >= 260 ? 6 : 4;
    const auto buttonWidth = (half - 3 * g) / 4;
    // For a row of 362 the left half is 181: the gaps take 18, each button 40, and the 3 spare
    // pixels widen the first three to 41.
    auto spare = half - 3 * g - 4 * buttonWidth;
    auto x = controlRow.getX();
    auto left = half;
    for (auto& button : modeControlButtons)
    {
        auto width = buttonWidth;
        if (spare > 0)
        {
            ++width;
            --spare;
        }
        width = std::max(std::min(left, width), 0);
        button->setBounds(x, controlRow.getY(), width, controlRow.getHeight());
        x += width;
        left -= width;
        const auto step = std::max(std::min(left, g), 0);
        x += step;
        left -= step;
    }
    // An odd pixel of the row falls to this half. Continuing with 362: 181 minus the gap of 6
    // leaves 175, the selector gets (175 - 8) / 2 = 83 and SHIFT the remaining 84.
    const auto rightWidth = controlRow.getWidth() - half;
    const auto firstGap = std::min(g, rightWidth);
    const auto r = rightWidth - firstGap;
    const auto g2 = r >= 130 ? 8 : 4;
    const auto selectorWidth = std::max(std::min(r, (r - g2) / 2), 0);
    x = controlRow.getX() + half + firstGap;
    if (padModeSelectorButton != nullptr)
        padModeSelectorButton->setBounds(x, controlRow.getY(), selectorWidth, controlRow.getHeight());
    // Limited to what the selector left over, so in a very narrow row the gap shrinks and SHIFT
    // ends at width 0 instead of running past the edge.
    const auto secondGap = std::min(g2, r - selectorWidth);
    if (shiftButton != nullptr)
        shiftButton->setBounds(x + selectorWidth + secondGap, controlRow.getY(),
                               std::max(r - selectorWidth - secondGap, 0), controlRow.getHeight());
    padGrid.setBounds(gridArea);
}

} // namespace nolk::ui
