// The waveform's view: zoom by wheel, magnify and pinch, the scrollbar, auto-pan while a handle
// is dragged near an edge, revealing a slice, and the handles' automation menu.
#include "platform/UnicodeText.h"
#include "ui/padeditor/WaveformPreviewComponent.h"

#include "ui/menu/DropdownMenuOverlay.h"

#include <algorithm>
#include <cmath>

namespace nolk::ui
{
namespace
{
using Handle = WaveformPreviewComponent::DragHandle;

// The most zoomed-in view, as a fraction of the whole waveform. Zooming stops here, and at 1.0 in
// the other direction.
constexpr double minimumVisibleLength = 1.0 / WaveformPreviewComponent::maximumZoom;

// The ids tie the menu rows to the switch in the selection callback, where an id not listed here
// does nothing.
enum MenuItem
{
    editAutomationItem = 1,
    removeAutomationItem = 2,
    mapMidiItem = 3,
    resetItem = 4,
};
} // namespace

// --- Zoom ------------------------------------------------------------------------------------------------------

void WaveformPreviewComponent::zoomAt(float x, double factor)
{
    const auto area = waveformArea();
    // Written as a negated comparison so that a NaN factor is turned away along with zero and
    // negative ones. Factors above 1 zoom in.
    if (area.getWidth() <= 0.0f || ! (factor > 0.0))
        return;
    const auto anchor = xToNormalized(x);
    const auto length = visibleLength();
    const auto next = std::clamp(length / factor, minimumVisibleLength, 1.0);
    if (std::abs(next - length) < 0.000001)
        return;
    // Where the pointer sits across the area, from 0 to 1. Placing the anchor at the same fraction
    // of the new view keeps the sound under the pointer still: from a full view, factor 2 at the
    // middle gives 0.25 to 0.75.
    const auto fraction = static_cast<double>((std::clamp(x, area.getX(), area.getRight()) - area.getX())
                                              / area.getWidth());
    // Near the ends, staying within 0 to 1 matters more than holding the anchor. Zooming out from
    // 0.5 to 1 at the left edge to a length of 0.8 gives 0.2 to 1, so the point under the pointer
    // shifts.
    viewStart = std::clamp(anchor - fraction * next, 0.0, 1.0 - next);
    viewEnd = viewStart + next;
    syncPlaybackOverlay();
    repaint();
}

void WaveformPreviewComponent::mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    if (isOperationOverlayVisible() || ! isModelReady())
        return;
    // The axis with the larger movement decides, and only its sign is used: each event is one zoom
    // step however big its delta. The two directions are reciprocal, so a step in and a step out
    // cancel unless a limit was hit.
    const auto delta = std::abs(wheel.deltaX) >= std::abs(wheel.deltaY) ? wheel.deltaX : wheel.deltaY;
    if (delta == 0.0f)
        return;
    zoomAt(event.position.x, delta > 0.0f ? wheelZoomStep : 1.0 / wheelZoomStep);
}

void WaveformPreviewComponent::mouseMagnify(const juce::MouseEvent& event, float scaleFactor)
{
    if (isOperationOverlayVisible() || scaleFactor <= 0.0f || ! isModelReady())
        return;
    // Forgets the last finger distance, so that a touch pinch going on at the same time starts
    // afresh instead of adding its own change to this zoom.
    resetPinchGesture();
    zoomAt(event.position.x, static_cast<double>(scaleFactor));
}

// Returns true as long as two touches lie on or near the component, even on calls that do not
// zoom. With fewer than two, the stored distance is cleared and the result is false.
bool WaveformPreviewComponent::updatePinchGesture()
{
    if (! isModelReady() || juce::Desktop::getInstance().getNumDraggingMouseSources() == 0)
    {
        resetPinchGesture();
        return false;
    }
    std::vector<juce::Point<float>> touches;
    // The margin lets a finger slide a little off the component without breaking the pinch.
    const auto zone = getLocalBounds().toFloat().expanded(24.0f);
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumDraggingMouseSources() && touches.size() < 2; ++i)
    {
        const auto* source = desktop.getDraggingMouseSource(i);
        if (source == nullptr || ! source->isTouch())
            continue;
        const auto local = getLocalPoint(nullptr, source->getScreenPosition());
        if (zone.contains(local))
            touches.push_back(local);
    }
    if (touches.size() < 2)
    {
        resetPinchGesture();
        return false;
    }

    // The first finger may already have started dragging a handle or the scrollbar. The second one
    // turns the gesture into a pinch, so those drags end before the view changes.
    dropActiveHandle();
    scrollbarDragging = false;
    setMouseCursor(juce::MouseCursor::NormalCursor);
    const auto distance = touches[0].getDistanceFrom(touches[1]);
    // Fingers this close together would make the ratio of distances jump wildly. The pinch starts
    // over, but the touches still count as one.
    if (distance <= 2.0f)
    {
        resetPinchGesture();
        return true;
    }
    // The first call only records a distance, and later ones zoom about the midpoint by the change
    // since the last. From 100 to 110 pixels the factor is 1.1, while 100 to 150 is held to 1.18.
    // The new distance is stored either way, so what was cut off is not made up later.
    if (pinchActive && pinchLastDistance > 2.0f)
        zoomAt((touches[0].x + touches[1].x) * 0.5f,
               std::clamp(static_cast<double>(distance / pinchLastDistance), 0.85, 1.18));
    pinchLastDistance = distance;
    pinchActive = true;
    return true;
}

// --- Scrollbar and panning ----------------------------------------------------------------------------------------

juce::Rectangle<float> WaveformPreviewComponent::scrollbarTrackBounds() const
{
    const auto area = waveformArea();
    // The track ends 5 pixels above the bottom of the waveform: for a height of 100 it lies from
    // 91 to 95. In a very low area it gets thinner instead of leaving the area.
    const auto lower = std::max(area.getHeight() - 5.0f, 0.0f);
    const auto thickness = std::min(lower, 4.0f);
    return { area.getX() + 12.0f, area.getY() + lower - thickness, std::max(area.getWidth() - 24.0f, 0.0f),
             thickness };
}

juce::Rectangle<float> WaveformPreviewComponent::scrollbarThumbBounds() const
{
    const auto track = scrollbarTrackBounds();
    const auto length = visibleLength();
    const auto width = std::max(static_cast<float>(length) * track.getWidth(), minimumThumbWidth);
    // The position is a share of the thumb's free travel, not of the track, so the thumb meets the
    // right end exactly when the view does, even at its minimum width. With a length of 0.25 and a
    // start of 0.375 it sits halfway. The small floor avoids dividing by zero in a full view.
    const auto x = track.getX()
                   + static_cast<float>(viewStart / std::max(1.0 - length, 0.000001))
                         * std::max(track.getWidth() - width, 0.0f);
    return { x, track.getY(), width, track.getHeight() };
}

void WaveformPreviewComponent::beginScrollbarDrag(float x)
{
    const auto thumb = scrollbarThumbBounds();
    // A press off the thumb centres it on the pointer at once.
    scrollbarGrabOffset = thumb.expanded(8.0f).contains(x, thumb.getCentreY()) ? x - thumb.getX()
                                                                               : thumb.getWidth() * 0.5f;
    scrollbarDragging = true;
    activeHandle = Handle::none;
    applyScrollbarDrag(x);
    setMouseCursor(juce::MouseCursor::DraggingHandCursor);
}

void WaveformPreviewComponent::applyScrollbarDrag(float x)
{
    const auto track = scrollbarTrackBounds();
    const auto thumb = scrollbarThumbBounds();
    const auto travel = std::max(track.getWidth() - thumb.getWidth(), 0.0f);
    if (travel <= 0.0f)
        return;
    const auto length = visibleLength();
    const auto p = std::clamp(x - scrollbarGrabOffset, track.getX(), track.getX() + travel);
    // The reverse of the thumb's placing: halfway along the travel with a length of 0.25 gives a
    // start of 0.375. The length is kept, so dragging never changes the zoom.
    viewStart = static_cast<double>((p - track.getX()) / travel) * (1.0 - length);
    viewEnd = viewStart + length;
    syncPlaybackOverlay();
    repaint();
}

void WaveformPreviewComponent::autoPanForHandle(float x)
{
    if (! isZoomed())
        return;
    const auto area = waveformArea();
    const auto length = visibleLength();
    // The step is a share of the visible length, so each call moves the picture by the same
    // distance on screen at any zoom.
    const auto step = autoPanFraction * length;
    if (x < area.getX() + autoPanZone)
        viewStart = std::clamp(viewStart - step, 0.0, 1.0 - length);
    else if (x > area.getRight() - autoPanZone)
        viewStart = std::clamp(viewStart + step, 0.0, 1.0 - length);
    viewEnd = viewStart + length;
    syncPlaybackOverlay();
}

void WaveformPreviewComponent::revealSliceRange(double start, double end)
{
    start = std::clamp(start, 0.0, 1.0);
    end = std::clamp(end, 0.0, 1.0);
    if (start >= end)
        return;
    // A slice already fully in view leaves the view where it is. The tiny tolerance keeps rounding
    // from causing a jump when the edges coincide.
    if (start >= viewStart - 0.000000001 && end <= viewEnd + 0.000000001)
        return;
    const auto length = visibleLength();
    // A slice longer than the view starts 12 % in; a shorter one is centred.
    const auto first = end - start > length ? start - 0.12 * length : start - (length - (end - start)) / 2.0;
    viewStart = std::clamp(first, 0.0, std::max(1.0 - length, 0.0));
    viewEnd = viewStart + length;
    syncPlaybackOverlay();
    repaint();
}

// --- Automation menu ----------------------------------------------------------------------------------------------

juce::String WaveformPreviewComponent::automationParameterName(DragHandle handle) const
{
    // These texts are more than labels: they go to the automation and MIDI callbacks as the
    // parameter's name, so changing one changes what the callbacks receive. Slices count from 0
    // here and from 1 in the name.
    switch (handle)
    {
        case Handle::regionStart: return "START";
        case Handle::regionEnd: return "END";
        case Handle::attack: return "ATTACK";
        case Handle::decaySustain: return "DECAY SUSTAIN";
        case Handle::release: return "RELEASE";
        case Handle::loopStart: return "LOOP START";
        case Handle::loopEnd: return "LOOP END";
        case Handle::loopRelease: return "LOOP RELEASE";
        case Handle::loopCrossfade: return "LOOP CROSSFADE";
        case Handle::chopCue:
            return chopActiveSliceIndex.has_value() ? "CHOP CUE " + juce::String(*chopActiveSliceIndex + 1)
                                                    : juce::String("CHOP CUE");
        case Handle::stretchStart: return "STRETCH START";
        case Handle::stretchEnd: return "STRETCH END";
        case Handle::none: break;
    }
    return {};
}

juce::String WaveformPreviewComponent::automationParameterId(juce::String name) const
{
    name = platform::upperCaseText(name.trim());
    // An empty id means that there is nothing to automate, and the menu does not open for it.
    if (automationParameterIdPrefix.isEmpty() || name.isEmpty())
        return {};
    return automationParameterIdPrefix + " - " + name;
}

bool WaveformPreviewComponent::showAutomationMenuForPosition(juce::Point<float> point)
{
    if (automationParameterIdPrefix.isEmpty() || ! regionEditable || ! isModelReady() || stretchTimelineVisible)
        return false;
    const auto position = point.roundToInt();
    // The first hit wins, in the order loop button, chop cue, handle, so a cue lying over a handle
    // gets the menu. The button has a margin of 6 pixels on every side but the bottom.
    if (loopEditorVisible)
    {
        const auto button = loopActiveButtonBounds();
        if (point.x >= button.getX() - 6.0f && point.x < button.getRight() + 6.0f && point.y >= button.getY() - 6.0f
            && point.y < button.getBottom())
        {
            showAutomationMenu("LOOP ACTIVE", position);
            return true;
        }
    }
    // The name comes from the cue under the pointer, which need not be the active slice that the
    // handle's name would use.
    if (const auto cue = chopCueIndexAt(point))
    {
        showAutomationMenu("CHOP CUE " + juce::String(*cue + 1), position);
        return true;
    }
    const auto handle = handleAt(point);
    if (handle == Handle::none)
        return false;
    showAutomationMenu(automationParameterName(handle), position);
    return true;
}

void WaveformPreviewComponent::showAutomationMenu(juce::String name, juce::Point<int> position)
{
    name = platform::upperCaseText(name.trim());
    const auto id = automationParameterId(name);
    // The id only decides whether the menu opens. The callbacks are given the trimmed, upper-case
    // name without the prefix.
    if (id.isEmpty() || automationMenuOverlay == nullptr)
        return;
    const auto row = [](int itemId, const char* text, bool enabled) {
        DropdownMenuItem item;
        item.id = itemId;
        item.text = text;
        item.enabled = enabled;
        return item;
    };
    // Without a callback to ask, removing is disabled, as no automation is known of, while mapping
    // MIDI stays enabled.
    std::vector<DropdownMenuItem> items {
        row(editAutomationItem, "EDIT AUTOMATION", true),
        row(removeAutomationItem, "REMOVE AUTOMATION", hasAutomation ? hasAutomation(name) : false),
        row(mapMidiItem, "MAP MIDI", canMapMidi ? canMapMidi(name) : true),
        row(resetItem, "RESET", true),
    };
    DropdownPlacementOptions placement;
    placement.verticalPlacement = DropdownPlacementOptions::belowUnlessOnlyAboveFits;
    placement.horizontalAlignment = DropdownPlacementOptions::leftEdgesAligned;
    placement.fixedWidth = 0;
    placement.minWidth = 150;
    placement.maxWidth = 280;
    placement.gap = 0;
    placement.cornerRadius = 6.0f;

    // The choice arrives later, when this component may be gone. The safe pointer then reads as
    // null and the choice is dropped, and the name is captured by copy for the same reason.
    juce::Component::SafePointer<WaveformPreviewComponent> self(this);
    automationMenuOverlay->showMenuAt(
        *this, position, std::move(items),
        [self, name](int item) {
            if (self == nullptr)
                return;
            const auto call = [&name](const std::function<void(juce::String)>& callback) {
                if (callback)
                    callback(name);
            };
            switch (item)
            {
                case editAutomationItem: call(self->onEditAutomation); break;
                case removeAutomationItem: call(self->onRemoveAutomation); break;
                case mapMidiItem: call(self->onMapMidi); break;
                case resetItem: call(self->onResetParameter); break;
                default: break;
            }
        },
        placement);
}

} // namespace nolk::ui
