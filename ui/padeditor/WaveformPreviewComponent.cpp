/*
 * Sets up the waveform editor, takes in the values its owner pushes, and runs the busy overlay
 * that blocks editing during a sample operation. The setters store a display copy and ask for a
 * repaint, while playhead, view and overlay changes also go through syncPlaybackOverlay() to the
 * child that draws the playhead. Setters that hide an editor drop its grabbed handle, so a gesture
 * reported as begun is also reported as ended. An operation token, raised by begin and clear,
 * decides whether a later finish or timer tick still applies.
 */
#include "ui/padeditor/WaveformPreviewComponent.h"

#include "ui/theme/ThemeSettings.h"

#include <algorithm>
#include <cmath>

namespace nolk::ui
{

WaveformPreviewComponent::WaveformPreviewComponent(ThemeSettings& themeToUse, UiClock clockToUse,
                                                   UiTimerFactory timers)
    : theme(themeToUse), clock(std::move(clockToUse)), playbackOverlay(themeToUse)
{
    theme.addListener(*this);
    // The SafePointer turns a notification that arrives after the component is gone into a no-op.
    previewModel.setListener([safe = juce::Component::SafePointer<WaveformPreviewComponent>(this)] {
        if (safe != nullptr)
            safe->repaint();
    });
    overlayClearTimer = timers([this] {
        // Stopping on the first tick gives one clear per start, even if the timer repeats.
        overlayClearTimer->stop();
        // If operation 3 finishes and operation 4 begins before the tick, the tokens are 4 and 3,
        // so the new overlay stays up.
        if (operationToken == pendingClearToken)
            clearOperationOverlay();
    });
    addAndMakeVisible(playbackOverlay);
    syncPlaybackOverlay();
}

WaveformPreviewComponent::~WaveformPreviewComponent()
{
    // Undoes the constructor's registrations in reverse order. The theme is held by reference and
    // can outlive the component, so it must not keep this listener.
    previewModel.setListener({});
    theme.removeListener(*this);
}

void WaveformPreviewComponent::themeChanged()
{
    repaint();
    playbackOverlay.repaint();
}

bool WaveformPreviewComponent::isModelReady() const
{
    return previewModel.state() == audio::WaveformPreviewState::ready;
}

// --- Setters -----------------------------------------------------------------------------------------

void WaveformPreviewComponent::setRegion(domain::SampleRegion newRegion, double minimumLength)
{
    // Stored before the early return below, so a new minimum also limits a region drag that is
    // already running.
    minimumRegionLength = std::clamp(minimumLength, 0.000001, 0.25);
    // A push from the owner would otherwise pull the handle away from the pointer in the middle of
    // a drag.
    if (activeHandle == DragHandle::regionStart || activeHandle == DragHandle::regionEnd)
        return;
    const auto shown = newRegion.isValid() ? newRegion : domain::SampleRegion {};
    if (shown == region)
        return;
    region = shown;
    repaint();
}

domain::AdsrEnvelope WaveformPreviewComponent::clampedAdsr(domain::AdsrEnvelope envelope)
{
    // NaN becomes 0 so that a broken value never reaches the drawing or the session.
    const auto unit = [](double v) { return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0; };
    envelope.attackFraction = unit(envelope.attackFraction);
    envelope.attackLevel = unit(envelope.attackLevel);
    envelope.decayFraction = unit(envelope.decayFraction);
    envelope.sustainLevel = unit(envelope.sustainLevel);
    envelope.releaseFraction = unit(envelope.releaseFraction);
    // The three fractions share one region length, so their sum may not exceed 1. Attack 0.6,
    // decay 0.6 and release 0.3 add up to 1.5 and become 0.4, 0.4 and 0.2; the levels are not
    // scaled.
    const auto sum = envelope.attackFraction + envelope.decayFraction + envelope.releaseFraction;
    if (sum > 1.0)
    {
        const auto scale = 1.0 / sum;
        envelope.attackFraction *= scale;
        envelope.decayFraction *= scale;
        envelope.releaseFraction *= scale;
    }
    return envelope;
}

void WaveformPreviewComponent::setAdsr(domain::AdsrEnvelope envelope)
{
    adsr = clampedAdsr(envelope);
    repaint();
}

void WaveformPreviewComponent::setAdsrOverlayVisible(bool visible)
{
    if (visible == adsrOverlayVisible)
        return;
    adsrOverlayVisible = visible;
    if (visible)
        stretchTimelineVisible = false;
    else if (activeHandle == DragHandle::attack || activeHandle == DragHandle::decaySustain
             || activeHandle == DragHandle::release)
        dropActiveHandle();
    repaint();
}

void WaveformPreviewComponent::setLoopEditorVisible(bool visible)
{
    if (visible == loopEditorVisible)
        return;
    loopEditorVisible = visible;
    if (visible)
        stretchTimelineVisible = false;
    else if (activeHandle == DragHandle::loopStart || activeHandle == DragHandle::loopEnd
             || activeHandle == DragHandle::loopRelease || activeHandle == DragHandle::loopCrossfade)
        dropActiveHandle();
    repaint();
}

void WaveformPreviewComponent::setChopEditorVisible(bool visible)
{
    if (visible == chopEditorVisible)
        return;
    chopEditorVisible = visible;
    if (visible)
        stretchTimelineVisible = false;
    else if (activeHandle == DragHandle::chopCue)
        dropActiveHandle();
    repaint();
}

void WaveformPreviewComponent::setRegionEditable(bool editable)
{
    if (editable == regionEditable)
        return;
    regionEditable = editable;
    // Drops whichever handle is held, of any editor, because mouseDown() refuses grabs on a region
    // that is not editable.
    if (! editable)
        dropActiveHandle();
    repaint();
}

void WaveformPreviewComponent::setFileDropTarget(bool target)
{
    if (target == fileDropTarget)
        return;
    fileDropTarget = target;
    repaint();
}

void WaveformPreviewComponent::setLoopActive(bool active)
{
    if (active == loopActive)
        return;
    loopActive = active;
    repaint();
}

void WaveformPreviewComponent::setAutomationParameterIdPrefix(juce::String prefix)
{
    automationParameterIdPrefix = prefix;
    setComponentID(prefix);
}

void WaveformPreviewComponent::setPlaybackPlayhead(double position, bool visible)
{
    // A NaN never equals itself, so without this the comparison below could not skip repeated
    // calls.
    position = std::isfinite(position) ? std::clamp(position, 0.0, 1.0) : 0.0;
    if (visible == playheadVisible && position == playheadPosition)
        return;
    playheadVisible = visible;
    playheadPosition = position;
    // Only the child is updated. Calling repaint() here would redraw the whole waveform for each
    // playhead step.
    syncPlaybackOverlay();
}

void WaveformPreviewComponent::clearPlaybackPlayhead()
{
    if (! playheadVisible)
        return;
    playheadVisible = false;
    syncPlaybackOverlay();
}

void WaveformPreviewComponent::setLoopRegion(double start, double end)
{
    start = std::clamp(start, 0.0, 1.0);
    end = std::clamp(end, 0.0, 1.0);
    if (start == loopStart && end == loopEnd)
        return;
    loopStart = start;
    loopEnd = end;
    repaint();
}

void WaveformPreviewComponent::setLoopRelease(double position)
{
    position = std::clamp(position, 0.0, 1.0);
    if (position == loopRelease)
        return;
    loopRelease = position;
    repaint();
}

void WaveformPreviewComponent::setLoopCrossfade(double seconds, double maximumSeconds)
{
    // The maximum is raised to 0 first because std::clamp needs its lower limit not to exceed the
    // upper one.
    maximumSeconds = std::max(maximumSeconds, 0.0);
    seconds = std::clamp(seconds, 0.0, maximumSeconds);
    if (seconds == loopCrossfadeSeconds && maximumSeconds == loopCrossfadeMaximumSeconds)
        return;
    loopCrossfadeSeconds = seconds;
    loopCrossfadeMaximumSeconds = maximumSeconds;
    repaint();
}

void WaveformPreviewComponent::setChopCuePoints(std::vector<double> cues, double minimumSpacing)
{
    // The cues are stored as given, neither sorted nor clamped. Dragging takes its limits from the
    // neighbouring entries, so they should come in ascending order. The active slice index is not
    // adjusted, which is why its users check it against the list size.
    chopCuePoints = std::move(cues);
    chopMinimumSpacing = std::clamp(minimumSpacing, 0.000001, 0.25);
    repaint();
}

void WaveformPreviewComponent::setChopActiveSliceIndex(std::optional<int> index)
{
    if (index == chopActiveSliceIndex)
        return;
    chopActiveSliceIndex = index;
    // A cue drag moves the cue at the active index, so changing the index during a drag would
    // start moving a different cue.
    if (activeHandle == DragHandle::chopCue)
        dropActiveHandle();
    repaint();
}

void WaveformPreviewComponent::setStretchTimelineVisible(bool visible)
{
    if (visible == stretchTimelineVisible)
        return;
    stretchTimelineVisible = visible;
    if (visible)
    {
        adsrOverlayVisible = false;
        loopEditorVisible = false;
        chopEditorVisible = false;
    }
    // Switching in either direction drops any handle, since the set of handles on screen changes.
    if (activeHandle != DragHandle::none)
        dropActiveHandle();
    syncPlaybackOverlay();
    repaint();
}

// --- View --------------------------------------------------------------------------------------------

double WaveformPreviewComponent::visibleLength() const
{
    // The lower limit of 1/32 matches the maximum zoom of 32 and keeps normalizedToX() from
    // dividing by zero.
    return std::clamp(viewEnd - viewStart, 1.0 / 32.0, 1.0);
}

bool WaveformPreviewComponent::isZoomed() const
{
    // The small tolerance keeps rounding left over from zooming from counting as a zoomed view.
    return visibleLength() < 0.999999;
}

void WaveformPreviewComponent::resetViewport()
{
    viewStart = 0.0;
    viewEnd = 1.0;
    dropActiveHandle();
    // Besides the view, this hides the playhead, the loop editor and the stretch timeline; the
    // envelope overlay and the chop editor keep their state.
    playheadVisible = false;
    loopEditorVisible = false;
    stretchTimelineVisible = false;
    syncPlaybackOverlay();
    repaint();
}

void WaveformPreviewComponent::resetPinchGesture()
{
    pinchActive = false;
    pinchLastDistance = 0.0f;
}

// --- Busy overlay --------------------------------------------------------------------------------------

std::uint64_t WaveformPreviewComponent::beginOperationOverlay(OperationState state)
{
    ++operationToken;
    operationState = state;
    operationMessage.clear();
    // The mouse handlers return early while the overlay is up, so mouseUp() would not end an open
    // gesture. It has to be ended here.
    dropInteraction();
    syncPlaybackOverlay();
    repaint();
    return operationToken;
}

void WaveformPreviewComponent::finishOperationOverlay(std::uint64_t token, OperationState state, juce::String message)
{
    // A result from an operation that was replaced or cleared in the meantime carries an old token
    // and changes nothing.
    if (token != operationToken)
        return;
    operationState = state;
    operationMessage = message;
    dropInteraction();
    syncPlaybackOverlay();
    repaint();
    pendingClearToken = token;
    overlayClearTimer->start(finishedOverlayMilliseconds);
}

void WaveformPreviewComponent::clearOperationOverlay()
{
    if (operationState == OperationState::none && operationMessage.isEmpty())
        return;
    // Raising the token makes a late finish of the cleared operation, or a clear timer still
    // running, miss its match.
    ++operationToken;
    operationState = OperationState::none;
    operationMessage.clear();
    dropInteraction();
    syncPlaybackOverlay();
    repaint();
}

juce::String WaveformPreviewComponent::operationOverlayLabel() const
{
    // A message wins over the state's own label. A finished state without a message gives an empty
    // label.
    if (operationMessage.isNotEmpty())
        return operationMessage;
    switch (operationState)
    {
        case OperationState::truncating: return "TRUNCATING...";
        case OperationState::normalizing: return "NORMALIZING...";
        case OperationState::analyzing: return "ANALYZING...";
        case OperationState::removing: return "REMOVING...";
        case OperationState::resampling: return "RESAMPLING...";
        case OperationState::stretching: return "STRETCHING...";
        case OperationState::separatingStems: return "SEPARATING STEMS...";
        case OperationState::none:
        case OperationState::succeeded:
        case OperationState::failed: break;
    }
    return {};
}

void WaveformPreviewComponent::dropInteraction()
{
    dropActiveHandle();
    scrollbarDragging = false;
    scrollbarGrabOffset = 0.0f;
    padDragPending = false;
    resetPinchGesture();
    setMouseCursor(juce::MouseCursor::NormalCursor);
}

void WaveformPreviewComponent::syncPlaybackOverlay()
{
    // Must run after a change to the size, the view, the playhead or the operation state, because
    // the child holds its own copy of these. It stays hidden during the finished message too,
    // since that state is not none.
    playbackOverlay.setBounds(waveformArea().toNearestInt());
    playbackOverlay.setVisible(operationState == OperationState::none);
    playbackOverlay.setPlaybackState(playheadVisible, playheadPosition, viewStart, viewEnd);
}

void WaveformPreviewComponent::resized()
{
    syncPlaybackOverlay();
}

} // namespace nolk::ui
