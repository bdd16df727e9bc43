// Pointer input of a channel strip: drags, clicks, double-click resets, M/S and the
// per-control automation menu. Every change goes out through a callback inside a gesture.
#include "desktop/mixer/DesktopChannelStripComponent.h"

#include "desktop/mixer/DesktopChannelStripValueChange.h"
#include "ui/menu/DropdownMenuOverlay.h"

#include <algorithm>
#include <cmath>

namespace nolk::desktop
{

namespace strip = channelstrip;

namespace
{

// Ctrl with the left button counts as a right-click on every platform, so Ctrl is not free to
// serve as a drag modifier. Fine volume drags use Shift instead.
bool isPopupClick(const juce::MouseEvent& event)
{
    return event.mods.isRightButtonDown() || event.mods.isCtrlDown();
}

} // namespace

// Called by each change but effective only for the first one of an edit. The flag is set before
// the callback runs, so a change made from inside that callback does not start a second gesture.
void DesktopChannelStripComponent::beginGestureIfNeeded(EditKind editKind)
{
    if (editGestureOpen)
        return;
    editGestureOpen = true;
    if (onEditGestureStarted)
        onEditGestureStarted(editKind);
}

// Does nothing when no gesture is open, so mouseUp can call it after any press, including one that
// changed nothing. The flag is cleared before the callback for the same reason that it is set
// early in beginGestureIfNeeded.
void DesktopChannelStripComponent::endGestureIfOpen()
{
    if (!editGestureOpen)
        return;
    editGestureOpen = false;
    if (onEditGestureEnded)
        onEditGestureEnded();
}

void DesktopChannelStripComponent::applyPan(float value)
{
    // Clamping comes before the comparison, so a pointer dragged on past the end stays quiet. With
    // the pan at 1.0, a raw value of 1.4 becomes 1.0, equals the current pan and is dropped.
    value = std::clamp(value, -1.0f, 1.0f);
    if (!detail::differs(value, panValue))
        return;
    // The gesture has to open before the value is stored and reported, so that the owner knows an
    // edit has begun when the first new value arrives.
    beginGestureIfNeeded(EditKind::pan);
    setPan(value);
    if (onPanChanged)
        onPanChanged(panValue);
}

void DesktopChannelStripComponent::applyVolume(float value)
{
    value = std::clamp(value, minimumVolumeDecibels, maximumVolumeDecibels);
    if (!detail::differs(value, volume))
        return;
    beginGestureIfNeeded(EditKind::volume);
    setVolumeDecibels(value);
    if (onVolumeChanged)
        onVolumeChanged(volume);
}

void DesktopChannelStripComponent::applySend(bool isSendA, float value)
{
    value = std::clamp(value, 0.0f, 1.0f);
    auto& level = isSendA ? sendA : sendB;
    if (!detail::differs(value, level))
        return;
    beginGestureIfNeeded(isSendA ? EditKind::sendA : EditKind::sendB);
    level = value;
    repaintArea(Area::sendControls, getLocalBounds());
    // Binds to the member itself, so the std::function is not copied, and an empty callback skips
    // the call.
    if (auto& callback = isSendA ? onSendAChanged : onSendBChanged)
        callback(level);
}

// Maps the track, inset by 3 pixels on both sides, to -1..1. With x 10 and width 46, half is 20
// and the centre is 33, so a click at 43 gives 0.5. The size check keeps half at 9 or more, so the
// division is sound.
void DesktopChannelStripComponent::updatePanFromPosition(juce::Point<float> point)
{
    const auto area = stored.layout.pan;
    if (area.getWidth() < 24 || area.getHeight() < 18)
        return;
    const auto half = (static_cast<float>(area.getWidth()) - 6.0f) / 2.0f;
    const auto centre = static_cast<float>(area.getX()) + 3.0f + half;
    applyPan((point.x - centre) / half);
}

// Half the width of the pan area is worth 1.0 of pan, but never less than 18 pixels, so a narrow
// strip does not become too sensitive. At width 46, a move of 23 pixels to the right adds 1.0.
void DesktopChannelStripComponent::updatePanFromDrag(juce::Point<float> point)
{
    const auto divisor = std::max(static_cast<float>(stored.layout.pan.getWidth()) * 0.5f, 18.0f);
    applyPan(panAtPress + (point.x - pressPoint.x) / divisor);
}

void DesktopChannelStripComponent::updateVolumeFromPosition(juce::Point<float> point)
{
    const auto area = stored.layout.faderArea;
    const auto compact = isCompact();
    const auto readout = strip::readoutHeight(compact);
    // A fader this small ignores clicks. The last test leaves at least 24 pixels below the
    // readout, so the divisor further down is at least 12.
    if (area.getWidth() < 24 || area.getHeight() < 28 || area.getHeight() - readout < 24)
        return;
    // Less than 10 pixels of width would be left for the fader beside the meter, so the click has
    // nothing to land on.
    if (area.getWidth() - (compact ? 4 : 6) - strip::meterWidth(area.getWidth(), compact) < 10)
        return;
    // The travel starts 6 pixels below the readout and ends 6 above the bottom, with 0 at the top.
    // For an area at y 100 with height 232 and a readout of 20, it runs from 126 over 200 pixels,
    // so a click at 176 gives 0.25.
    const auto fraction = (point.y - static_cast<float>(area.getY() + readout + 6))
                          / static_cast<float>(area.getHeight() - readout - 12);
    applyVolume(strip::decibelsForFaderFraction(std::clamp(fraction, 0.0f, 1.0f)));
}

void DesktopChannelStripComponent::updateVolumeFromDrag(juce::Point<float> point, bool fine)
{
    const auto area = stored.layout.faderArea;
    if (area.getWidth() < 24 || area.getHeight() < 28)
        return;
    const auto dy = point.y - pressPoint.y;
    // Shift is read again on every move and both branches start from the press, so pressing or
    // releasing it during a drag applies the other scale to the whole distance moved so far.
    if (fine)
    {
        // One pixel is worth 0.1 dB, and moving up raises the level: from -6.0 dB, 15 pixels up
        // make dy -15 and the result -4.5 dB. The rounding below keeps fine values on tenths, so
        // -4.46 becomes -4.5.
        const auto value = volumeAtPress - 0.1f * dy;
        applyVolume(static_cast<float>(std::round(static_cast<double>(value) * 10.0) / 10.0));
        return;
    }
    const auto length = std::max(static_cast<float>(area.getHeight() - strip::readoutHeight(isCompact()) - 12), 24.0f);
    // The distance is added to the fader fraction and not to the decibels, so the fader moves with
    // the pointer whatever the shape of the dB scale. The length is held at 24 or more, which
    // limits how fast a very short fader moves.
    const auto fraction = strip::faderFractionForDecibels(volumeAtPress) + dy / length;
    applyVolume(strip::decibelsForFaderFraction(std::clamp(fraction, 0.0f, 1.0f)));
}

// Maps the track to the right of the label to 0..1. With the row at x 8, width 100 and a label of
// 30, the track starts at 38 and is 70 wide, so x 73 gives 0.5. A press on the label itself comes
// out negative, and applySend clamps it to 0.
void DesktopChannelStripComponent::updateSendFromPosition(bool isSendA, juce::Point<float> point)
{
    const auto row = isSendA ? stored.layout.sendA : stored.layout.sendB;
    const auto label = std::min(row.getWidth(), strip::sendLabelColumn(isCompact()));
    // The label takes up the whole row, so the division below would be by zero. The send goes to 0
    // instead.
    if (row.getWidth() <= label)
    {
        applySend(isSendA, 0.0f);
        return;
    }
    applySend(isSendA, (point.x - static_cast<float>(row.getX() + label)) / static_cast<float>(row.getWidth() - label));
}

void DesktopChannelStripComponent::updateSendFromDrag(bool isSendA, juce::Point<float> point)
{
    const auto row = isSendA ? stored.layout.sendA : stored.layout.sendB;
    const auto track = row.getWidth() - std::min(row.getWidth(), strip::sendLabelColumn(isCompact()));
    const auto start = isSendA ? sendAAtPress : sendBAtPress;
    // The full track is worth 1.0, with a floor of 18 pixels. On a track of 70, a move of 35
    // pixels to the right adds 0.5 to the level held at the press.
    applySend(isSendA, start + (point.x - pressPoint.x) / std::max(static_cast<float>(track), 18.0f));
}

// Called on release, so a press can still be abandoned by dragging away. Each toggle opens and
// closes its own gesture, making it one undo step, and returning true stops mouseUp from going on
// to the name box.
bool DesktopChannelStripComponent::handleChannelButtonClick(juce::Point<int> point)
{
    if (stored.mute.contains(point))
    {
        muted = !muted;
        repaintArea(Area::muteSoloButtons, stored.mute.expanded(3));
        beginGestureIfNeeded(EditKind::mute);
        if (onMuteChanged)
            onMuteChanged(muted);
        endGestureIfOpen();
        return true;
    }
    if (hasSends() && stored.solo.contains(point))
    {
        soloed = !soloed;
        repaintArea(Area::muteSoloButtons, stored.solo.expanded(3));
        beginGestureIfNeeded(EditKind::solo);
        if (onSoloChanged)
            onSoloChanged(soloed);
        endGestureIfOpen();
        return true;
    }
    return false;
}

// The order of the tests decides who gets the press: menus first, then the add button, the insert
// list and last the value controls. A menu click that opens nothing goes on as an ordinary press.
void DesktopChannelStripComponent::mouseDown(const juce::MouseEvent& event)
{
    const auto point = event.getPosition();
    if (isPopupClick(event))
    {
        const auto row = strip::insertRowAt(stored.insertList, insertCount(), scrollOffset, point, isCompact());
        // Without an overlay no menu opens and the click counts as a plain press.
        if (row >= 0 && menuOverlay != nullptr)
        {
            showInsertContextMenu(row, point);
            return;
        }
        if (showAutomationMenuForControl(point))
            return;
    }
    // The add button acts in mouseUp. Returning here keeps the insert list from taking the press
    // before that.
    if (stored.addInsert.contains(point))
        return;
    if (insertMouseDown(event))
        return;

    dragMode = DragMode::none;
    if (stored.layout.pan.contains(point))
        dragMode = DragMode::pan;
    else if (faderDragBounds().contains(point))
        dragMode = DragMode::volume;
    else if (hasSends() && stored.layout.sendA.contains(point))
    {
        // Sends jump to the pointer on the press itself, which may already open the gesture that
        // mouseUp closes. Pan and volume wait for a drag or a release.
        updateSendFromPosition(true, event.position);
        dragMode = DragMode::sendA;
    }
    else if (hasSends() && stored.layout.sendB.contains(point))
    {
        updateSendFromPosition(false, event.position);
        dragMode = DragMode::sendB;
    }
    if (dragMode == DragMode::none)
        return;
    // This has to follow the send updates above. Were the levels recorded before the jump, the
    // first drag move would throw the send back towards its old value.
    pressPoint = event.position;
    panAtPress = panValue;
    volumeAtPress = volume;
    sendAAtPress = sendA;
    sendBAtPress = sendB;
}

void DesktopChannelStripComponent::mouseDrag(const juce::MouseEvent& event)
{
    if (insertMouseDrag(event))
        return;
    switch (dragMode)
    {
        case DragMode::pan:
            updatePanFromDrag(event.position);
            break;
        case DragMode::volume:
            updateVolumeFromDrag(event.position, event.mods.isShiftDown());
            break;
        case DragMode::sendA:
            updateSendFromDrag(true, event.position);
            break;
        case DragMode::sendB:
            updateSendFromDrag(false, event.position);
            break;
        case DragMode::none:
            break;
    }
}

void DesktopChannelStripComponent::mouseUp(const juce::MouseEvent& event)
{
    if (insertMouseUp(event))
        return;
    const auto dragged = event.mouseWasDraggedSinceMouseDown();
    if (dragMode != DragMode::none)
    {
        // A press without movement is a click and sets the value at the pointer. After a drag the
        // value is already in place, and setting it from the position would make a relative drag
        // jump at the end.
        if (!dragged)
        {
            if (dragMode == DragMode::pan)
                updatePanFromPosition(event.position);
            else if (dragMode == DragMode::volume)
                updateVolumeFromPosition(event.position);
            else
                updateSendFromPosition(dragMode == DragMode::sendA, event.position);
        }
        dragMode = DragMode::none;
        // Comes after the last value change, so the whole press and drag stays inside one gesture.
        endGestureIfOpen();
        return;
    }
    const auto point = event.getPosition();
    if (!dragged && stored.addInsert.contains(point))
    {
        if (onAddInsertClicked)
            onAddInsertClicked();
        return;
    }
    if (!dragged && handleChannelButtonClick(point))
        return;
    // Unlike the buttons above, this does not ask whether the mouse was dragged; it is enough that
    // the release falls inside the name box.
    if (stored.layout.nameBox.contains(point) && onNameClicked)
        onNameClicked();
}

// JUCE sends this after the second mouseUp, so the clicks have already moved the control to the
// pointer and closed their gesture. The reset that follows is a gesture of its own.
void DesktopChannelStripComponent::mouseDoubleClick(const juce::MouseEvent& event)
{
    dragMode = DragMode::none;
    const auto point = event.getPosition();
    // The readout is tested before the fader bounds, so a double-click on the dB number opens the
    // editor instead of resetting the volume.
    if (stored.layout.nameBox.contains(point) && onNameCommitted)
        beginNameTextEdit();
    else if (stored.readout.contains(point))
        beginVolumeTextEdit();
    else if (stored.layout.pan.contains(point))
        resetPanToDefault();
    else if (faderDragBounds().contains(point))
        resetVolumeToDefault();
    else if (hasSends() && stored.layout.sendA.contains(point))
        resetSendToDefault(true);
    else if (hasSends() && stored.layout.sendB.contains(point))
        resetSendToDefault(false);
}

// A pan that is already centred returns before the gesture opens, so a reset that changes nothing
// leaves no undo step.
void DesktopChannelStripComponent::resetPanToDefault()
{
    if (std::abs(panValue) <= valueTolerance)
        return;
    beginGestureIfNeeded(EditKind::pan);
    setPan(0.0f);
    if (onPanChanged)
        onPanChanged(0.0f);
    endGestureIfOpen();
}

void DesktopChannelStripComponent::resetVolumeToDefault()
{
    if (std::abs(volume) <= valueTolerance)
        return;
    beginGestureIfNeeded(EditKind::volume);
    setVolumeDecibels(0.0f);
    if (onVolumeChanged)
        onVolumeChanged(0.0f);
    endGestureIfOpen();
}

void DesktopChannelStripComponent::resetSendToDefault(bool isSendA)
{
    auto& level = isSendA ? sendA : sendB;
    // Levels never go below 0, so a plain comparison is enough where pan and volume need the
    // absolute value.
    if (level > valueTolerance)
    {
        beginGestureIfNeeded(isSendA ? EditKind::sendA : EditKind::sendB);
        level = 0.0f;
        if (auto& callback = isSendA ? onSendAChanged : onSendBChanged)
            callback(0.0f);
        repaintArea(Area::sendControls, getLocalBounds());
    }
    endGestureIfOpen();
}

// Serves the RESET item of the control menu. Mute and solo have no default to return to here and
// are left as they are.
void DesktopChannelStripComponent::resetControlToDefault(EditKind editKind)
{
    switch (editKind)
    {
        case EditKind::pan:
            resetPanToDefault();
            break;
        case EditKind::volume:
            resetVolumeToDefault();
            break;
        case EditKind::sendA:
            resetSendToDefault(true);
            break;
        case EditKind::sendB:
            resetSendToDefault(false);
            break;
        case EditKind::mute:
        case EditKind::solo:
            break;
    }
}

void DesktopChannelStripComponent::mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    if (stored.insertList.contains(event.getPosition()) && insertCount() > 0)
    {
        const auto step = static_cast<float>(strip::insertMetrics(isCompact()).wheelStep);
        const auto before = scrollOffset;
        // A positive wheel delta lowers the offset and so moves towards the first row. With a step
        // of 40, a delta of -0.25 adds 10 to the offset.
        setScrollOffset(scrollOffset - static_cast<int>(std::lround(wheel.deltaY * step)));
        // An unchanged offset means that the list could not move any further. The event then goes
        // to the base class, which passes it to the parent, so a surrounding view can scroll
        // instead.
        if (scrollOffset != before)
            return;
    }
    juce::Component::mouseWheelMove(event, wheel);
}

bool DesktopChannelStripComponent::showAutomationMenuForControl(juce::Point<int> point)
{
    if (stored.layout.pan.contains(point))
        return showAutomationMenu(EditKind::pan, point);
    if (stored.layout.faderArea.contains(point))
        return showAutomationMenu(EditKind::volume, point);
    if (hasSends() && stored.layout.sendA.contains(point))
        return showAutomationMenu(EditKind::sendA, point);
    if (hasSends() && stored.layout.sendB.contains(point))
        return showAutomationMenu(EditKind::sendB, point);
    return false;
}

namespace
{
// The control context menu's item ids.
enum ControlContextMenuItem : int
{
    // The ids tie automationMenuItems to the handler in showAutomationMenu, so a new item needs an
    // entry in both.
    editAutomationItem = 1,
    removeAutomationItem = 2,
    mapMidiItem = 3,
    resetControlItem = 4,
};
} // namespace

// The four items are always present and in the same order. Only REMOVE AUTOMATION depends on the
// lane, and it is disabled rather than left out.
std::vector<ui::DropdownMenuItem> DesktopChannelStripComponent::automationMenuItems(bool hasLane)
{
    std::vector<ui::DropdownMenuItem> items(4);
    items[0].id = editAutomationItem;
    items[0].text = "EDIT AUTOMATION";
    items[1].id = removeAutomationItem;
    items[1].text = "REMOVE AUTOMATION";
    items[1].enabled = hasLane;
    items[2].id = mapMidiItem;
    items[2].text = "MAP MIDI";
    items[3].id = resetControlItem;
    items[3].text = "RESET";
    return items;
}

// Returns false when there is no overlay, or when the strip has neither a label nor a name that is
// not blank; mouseDown then treats the click as a press. True means that the menu was shown, not
// that anything was chosen.
bool DesktopChannelStripComponent::showAutomationMenu(EditKind editKind, juce::Point<int> point)
{
    if (menuOverlay == nullptr || (label.isEmpty() && name.trim().isEmpty()))
        return false;
    const auto hasLane = hasAutomation ? hasAutomation(editKind) : false;
    // The choice can arrive long after this function has returned, and the strip may have been
    // deleted by then. The handler therefore holds a SafePointer and gives up when it is null.
    juce::Component::SafePointer<DesktopChannelStripComponent> self(this);
    showMenu(point, automationMenuItems(hasLane), [self, editKind](int id) {
        if (self == nullptr)
            return;
        auto& strip = *self;
        if (id == editAutomationItem && strip.onEditAutomation)
            strip.onEditAutomation(editKind);
        else if (id == removeAutomationItem && strip.onRemoveAutomation)
            strip.onRemoveAutomation(editKind);
        else if (id == mapMidiItem && strip.onMapMidi)
            strip.onMapMidi(editKind);
        else if (id == resetControlItem)
            strip.resetControlToDefault(editKind);
    });
    return true;
}

// Uses menuOverlay without a check, so callers must have made sure that it is not null. The point
// is relative to this strip, which is passed along with it.
void DesktopChannelStripComponent::showMenu(juce::Point<int> point, std::vector<ui::DropdownMenuItem> items,
                                            std::function<void(int)> chosen)
{
    ui::DropdownPlacementOptions options;
    options.fixedWidth = 0;
    options.minWidth = 150;
    options.maxWidth = 280;
    options.cornerRadius = 6.0f;
    menuOverlay->showMenuAt(*this, point, std::move(items), std::move(chosen), options, {});
}

} // namespace nolk::desktop
