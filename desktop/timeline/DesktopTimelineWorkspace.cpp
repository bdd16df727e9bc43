/*
 * Joins the toolbar, the ruler and the track area into one page around the view state held here.
 * The constructor installs their callbacks once, and each forwarding lambda looks up the
 * workspace's own public callback when it fires, so an owner may set or replace those at any later
 * time. Requests travel up from the children to the owner; the engine, the menu overlay and the
 * input providers travel down through the setters. A ruler seek crosses both ways: engine first,
 * then the playhead line, then the owner.
 */
#include "desktop/timeline/DesktopTimelineWorkspace.h"

#include "audio/engine/PadAuditionEngine.h"
#include "runtime/EngineSessionSequencer.h"
#include "runtime/ProjectSession.h"
#include "ui/theme/ThemeSettings.h"

namespace nolk::desktop
{

// The view state is declared before the three children, so it exists when they are handed it and
// is destroyed after them. The wiring comes last because its lambdas capture this and reach into
// the finished children.
DesktopTimelineWorkspace::DesktopTimelineWorkspace(ui::ThemeSettings& themeToUse, runtime::ProjectSession& sessionToUse,
                                                   TimelineTrackAreaTiming trackAreaTiming)
    : theme(themeToUse),
      session(sessionToUse),
      toolbar(themeToUse, view),
      timeRuler(themeToUse, view),
      area(themeToUse, sessionToUse, view, std::move(trackAreaTiming))
{
    theme.addListener(*this);
    addAndMakeVisible(toolbar);
    addAndMakeVisible(timeRuler);
    addAndMakeVisible(area);
    wireToolbar();
    wireRuler();
    wireTrackArea();
}

DesktopTimelineWorkspace::~DesktopTimelineWorkspace()
{
    // Pairs with the addListener in the constructor, so that a later theme change cannot call into
    // a destroyed workspace. The theme therefore has to outlive this object.
    theme.removeListener(*this);
}

void DesktopTimelineWorkspace::wireToolbar()
{
    // The two factors multiply to 1.0296 rather than 1, so they are not exact inverses of each
    // other.
    toolbar.onZoomIn = [this] { area.zoomBy(1.32f); };
    toolbar.onZoomOut = [this] { area.zoomBy(0.78f); };
    // The tool argument is dropped because setEditTool has already stored the tool in the shared
    // view when it calls this; the area is only told that it changed.
    toolbar.onToolChanged = [this](TimelineEditTool) { area.editToolChanged(); };
}

void DesktopTimelineWorkspace::wireRuler()
{
    timeRuler.onSeek = [this](std::int64_t tick) { seekFromRuler(tick); };
    timeRuler.onSongLoopCommitted = [this] {
        // The sequencer is a short-lived wrapper around the engine, so without an engine there is
        // nothing to mark the session from and only the repaint remains.
        if (engine != nullptr)
        {
            runtime::EngineSessionSequencer sequencer(*engine);
            session.markSequencerStateDirty(sequencer, false);
        }
        repaintTimeline();
    };
    // Gestures of the ruler and of the track area end up in the same owner callbacks. The test
    // before the call matters, since calling an empty std::function throws.
    timeRuler.onBeginUndoGesture = [this](const juce::String& name) {
        if (onBeginSequencerUndoGesture)
            onBeginSequencerUndoGesture(name);
    };
    timeRuler.onFinishUndoGesture = [this] {
        if (onFinishSequencerUndoGesture)
            onFinishSequencerUndoGesture();
    };
    timeRuler.onAddAudioTrack = [this](domain::AudioTrackChannelMode mode) { area.addAudioTrackFromMenu(mode); };
    timeRuler.onAddInstrumentTrack = [this] { area.addInstrumentTrackFromMenu(); };
    timeRuler.onAutomationModeChanged = [this](bool) {
        area.automationModeChanged();
        toolbar.repaint();
    };
    // The clear reports a number, and the ruler is repainted only when it is above 0, so a click
    // with nothing muted costs no redraw.
    timeRuler.onClearMute = [this] {
        if (area.clearTimelineMixFlag(TimelineTrackArea::TrackMixButton::mute) > 0)
            timeRuler.repaint();
    };
    timeRuler.onClearSolo = [this] {
        if (area.clearTimelineMixFlag(TimelineTrackArea::TrackMixButton::solo) > 0)
            timeRuler.repaint();
    };
    // The ruler asks for these on demand and the area answers from its present state, so there is
    // no second copy of the mute and solo state to keep in step.
    timeRuler.isAnyTrackMuted = [this] { return area.hasTimelineMixFlag(TimelineTrackArea::TrackMixButton::mute); };
    timeRuler.isAnyTrackSoloed = [this] { return area.hasTimelineMixFlag(TimelineTrackArea::TrackMixButton::solo); };
}

void DesktopTimelineWorkspace::wireTrackArea()
{
    // A changed view repaints both strips unconditionally, whereas the state change below leaves
    // it to each strip to decide whether anything it shows is different.
    area.onViewChanged = [this] {
        timeRuler.repaint();
        toolbar.repaint();
    };
    area.onTimelineStateChanged = [this] {
        timeRuler.repaintIfShownStateChanged();
        toolbar.repaintIfShownStateChanged();
    };
    // Whatever text the area wants shown arrives at onImportFailed, so a handler there must not
    // assume more about the message than its words.
    area.onShowMessage = [this](const juce::String& message) {
        if (onImportFailed)
            onImportFailed(message);
    };
    area.onBeginSequencerUndoGesture = [this](const juce::String& name) {
        if (onBeginSequencerUndoGesture)
            onBeginSequencerUndoGesture(name);
    };
    area.onFinishSequencerUndoGesture = [this] {
        if (onFinishSequencerUndoGesture)
            onFinishSequencerUndoGesture();
    };
    // This step is complete in one call, as it carries the state from before the edit, unlike the
    // begin and finish pairs that bracket a gesture.
    area.onRecordSequencerUndoStep = [this](const juce::String& name, const std::string& before) {
        if (onRecordSequencerUndoStep)
            onRecordSequencerUndoStep(name, before);
    };
    area.onBeginProjectUndoGesture = [this](const juce::String& name) {
        if (onBeginProjectUndoGesture)
            onBeginProjectUndoGesture(name);
    };
    area.onFinishProjectUndoGesture = [this] {
        if (onFinishProjectUndoGesture)
            onFinishProjectUndoGesture();
    };
    area.onCancelProjectUndoGesture = [this] {
        if (onCancelProjectUndoGesture)
            onCancelProjectUndoGesture();
    };
    // A failed several-file drop must take back the files it already imported, which only the
    // restoring cancel does; without one the plain cancel still closes the gesture.
    area.onCancelProjectUndoGestureAndRestore = [this] {
        if (onCancelProjectUndoGestureAndRestore)
            onCancelProjectUndoGestureAndRestore();
        else if (onCancelProjectUndoGesture)
            onCancelProjectUndoGesture();
    };
    area.onSelectionChanged = [this] {
        if (onSelectionChanged)
            onSelectionChanged();
    };
    area.onBounceSelectionToNewTrack = [this](const TimelineBounceSelection& selection) {
        if (onBounceSelectionToNewTrack)
            onBounceSelectionToNewTrack(selection);
    };
    area.onBounceSelectionInPlace = [this](const TimelineBounceSelection& selection, std::uint64_t laneId) {
        if (onBounceSelectionInPlace)
            onBounceSelectionInPlace(selection, laneId);
    };
    area.onSeparateSelectionStems = [this](const TimelineBounceSelection& selection, ui::StemSeparationTarget target) {
        if (onSeparateSelectionStems)
            onSeparateSelectionStems(selection, target);
    };
    area.onListenStart = [this](const TimelineListenRequest& request) {
        if (onStartListen)
            onStartListen(request);
    };
    area.onListenStop = [this] {
        if (onStopListen)
            onStopListen();
    };
    // Without an owner's handler the choice still takes effect, only without undo.
    area.onAudioTrackInputSourceChanged = [this](std::uint64_t trackId, const juce::String& sourceId) {
        // Once a handler is set, the area's setter is no longer called from here; the handler can
        // reach it through setAudioTrackInputSourceId.
        if (onSetAudioTrackInputSource)
            onSetAudioTrackInputSource(trackId, sourceId);
        else
            area.setAudioTrackInputSourceId(trackId, sourceId);
    };
    area.onArmedAudioTracksChanged = [this] {
        if (onAudioTrackArmChanged)
            onAudioTrackArmChanged();
    };
    area.onOpenInstrumentTrackPluginChooser = [this](std::uint64_t trackId) {
        if (onChooseInstrumentPlugin)
            onChooseInstrumentPlugin(trackId);
    };
    area.onAssignSharedInstrument = [this](std::uint64_t trackId, const juce::String& instrumentId) {
        if (onAssignSharedInstrument)
            onAssignSharedInstrument(trackId, instrumentId);
    };
    area.onOpenInstrumentTrackEditor = [this](std::uint64_t trackId) {
        if (onOpenInstrumentEditor)
            onOpenInstrumentEditor(trackId);
    };
    // In contrast to the audio input, there is no fallback here: with no handler set, this
    // callback does nothing with the choice.
    area.onInstrumentTrackMidiInputChanged = [this](std::uint64_t trackId, const juce::String& sourceId) {
        if (onSetInstrumentMidiInputSource)
            onSetInstrumentMidiInputSource(trackId, sourceId);
    };
    area.onInstrumentTrackArmChanged = [this] {
        if (onInstrumentArmChanged)
            onInstrumentArmChanged();
    };
    area.onOpenMidiClipEditor = [this](std::uint64_t midiClipId) {
        if (onOpenMidiClip)
            onOpenMidiClip(midiClipId);
    };
}

void DesktopTimelineWorkspace::seekFromRuler(std::int64_t tick)
{
    // The engine has to move before the line is placed below, or the line would be put at the old
    // time. Without an engine the rest still runs, so the owner hears of the seek either way.
    if (engine != nullptr)
        engine->seekSequencerTransportToTick(tick);
    // Clearing the reset also places the line for the current time.
    area.setPlayheadVisualReset(false);
    repaintTimeline();
    if (onPlayheadMoved)
        onPlayheadMoved(tick);
    // The owner's handler may have changed what the timeline shows, so it is repainted once more
    // after the call.
    repaintTimeline();
}

void DesktopTimelineWorkspace::repaintTimeline()
{
    area.repaintTimelineArea();
    timeRuler.repaint();
}

void DesktopTimelineWorkspace::setAuditionEngine(audio::PadAuditionEngine* engineToUse)
{
    // The pointer is borrowed, not owned. Null detaches the engine here, and the seek and loop
    // paths test for it; clear or replace it before the engine is destroyed.
    engine = engineToUse;
    timeRuler.setAuditionEngine(engineToUse);
    area.setAuditionEngine(engineToUse);
}

void DesktopTimelineWorkspace::setMenuOverlay(ui::DropdownMenuOverlay* overlay)
{
    // Ruler and area share one overlay, and the workspace keeps no pointer of its own.
    timeRuler.setMenuOverlay(overlay);
    area.setMenuOverlay(overlay);
}

void DesktopTimelineWorkspace::setEditTool(TimelineEditTool tool)
{
    // Choosing the current tool again ends here, with no repaint and no notification.
    if (view.tool == tool)
        return;
    // The shared view is written first so that the button sync and the change callback find the
    // new tool in place. That callback is the one set in wireToolbar, so replacing it would cut
    // the area off from tool changes.
    view.tool = tool;
    toolbar.syncToolButtons();
    toolbar.repaint();
    if (toolbar.onToolChanged)
        toolbar.onToolChanged(tool);
}

void DesktopTimelineWorkspace::setSongGridControls(std::function<juce::String()> gridText,
                                                   std::function<void(int)> stepGrid,
                                                   std::function<bool(int)> canStepGrid)
{
    toolbar.gridText = std::move(gridText);
    toolbar.stepGrid = std::move(stepGrid);
    toolbar.canStepGrid = std::move(canStepGrid);
    toolbar.repaint();
}

void DesktopTimelineWorkspace::setInputSourceProviders(
    std::function<std::vector<RecordingInputSourceChoice>()> inputChoices,
    std::function<juce::String()> defaultInputSourceId)
{
    area.inputSourceChoicesProvider = std::move(inputChoices);
    area.defaultInputSourceIdProvider = std::move(defaultInputSourceId);
    // Runs after both providers are in place, so the refresh cannot ask the previous ones.
    area.refreshInputSourceChoices();
}

void DesktopTimelineWorkspace::refreshInputSourceChoices()
{
    area.refreshInputSourceChoices();
}

void DesktopTimelineWorkspace::setMidiInputSourceProviders(
    std::function<std::vector<TimelineInputChoice>()> midiInputChoices,
    std::function<juce::String(std::uint64_t trackId)> midiInputSourceIdForTrack)
{
    // No refresh follows here, unlike with the audio inputs; the new providers count from the next
    // time the area calls them.
    area.midiInputSourceChoicesProvider = std::move(midiInputChoices);
    area.instrumentMidiInputSourceIdProvider = std::move(midiInputSourceIdForTrack);
}

void DesktopTimelineWorkspace::setAudioTrackInputSourceId(std::uint64_t trackId, const juce::String& sourceId)
{
    area.setAudioTrackInputSourceId(trackId, sourceId);
}

int DesktopTimelineWorkspace::audioTrackInputChannelStart(std::uint64_t trackId) const
{
    return area.audioTrackInputChannelStart(trackId);
}

void DesktopTimelineWorkspace::setInstrumentTrackArmed(std::uint64_t trackId, bool armed)
{
    area.setInstrumentTrackArmed(trackId, armed);
}

void DesktopTimelineWorkspace::setPlayheadVisualReset(bool reset)
{
    // A ruler seek clears this flag again, so a held line is released as soon as the user picks a
    // position.
    area.setPlayheadVisualReset(reset);
    repaintTimeline();
}

void DesktopTimelineWorkspace::paint(juce::Graphics& g)
{
    // JUCE paints a parent before its children, so this fill and border show only where no opaque
    // child covers them. The class does not override resized, so it does not itself place the
    // children when its size changes.
    g.fillAll(theme.colour(ui::ThemeColourRole::timelineBackground));
    g.setColour(theme.colour(ui::ThemeColourRole::timelineBorder));
    g.drawRect(getLocalBounds(), 1);
}

} // namespace nolk::desktop
