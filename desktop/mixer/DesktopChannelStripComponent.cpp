/*
 * Holds the displayed state of one mixer channel strip and asks for repaints when it changes. The
 * setters for sends, pan, volume, mute and solo return early if nothing changed; otherwise they
 * store the value and repaint just their control's area, or the whole strip while that area is
 * empty. Requests made through repaintArea are counted per Area. Meter levels go to a child
 * component instead but are counted in the same array.
 */
#include "desktop/mixer/DesktopChannelStripComponent.h"

#include "desktop/mixer/DesktopChannelStripValueChange.h"
#include "ui/drawing/MonoFont.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace nolk::desktop
{
namespace
{

// NaN needs its own test: comparisons with it are false, so std::clamp would hand it straight
// back.
float clampUnit(float value) noexcept
{
    return std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
}

// Leaves the editor as a hidden child, since addChildComponent, unlike addAndMakeVisible, does not
// show it. The listener stays registered until its owner removes it.
void configureEditor(juce::TextEditor& editor, juce::TextEditor::Listener& listener, juce::Component& parent)
{
    editor.addListener(&listener);
    editor.setMultiLine(false);
    editor.setReturnKeyStartsNewLine(false);
    editor.setScrollbarsShown(false);
    editor.setSelectAllWhenFocused(true);
    editor.setJustification(juce::Justification::centred);
    editor.setFont(monoFont(10.0f, juce::Font::bold));
    editor.setPopupMenuEnabled(false);
    editor.setVisible(false);
    parent.addChildComponent(editor);
}

} // namespace

juce::String DesktopChannelStripComponent::editKindText(EditKind editKind)
{
    switch (editKind)
    {
        case EditKind::pan:
            return "PAN";
        case EditKind::volume:
            return "VOLUME";
        case EditKind::sendA:
            return "SEND A";
        case EditKind::sendB:
            return "SEND B";
        case EditKind::mute:
            return "MUTE";
        case EditKind::solo:
            return "SOLO";
    }
    // Reached only by a value outside the cases above. With no default label, a compiler can warn
    // when a new enumerator has no case.
    return "MIX";
}

DesktopChannelStripComponent::DesktopChannelStripComponent(ui::ThemeSettings& themeSettings)
    : theme(themeSettings), meterStrip(themeSettings)
{
    theme.addListener(*this);
    getProperties().set("viewportIgnoreDragFlag", true);
    addAndMakeVisible(meterStrip);
    configureEditor(volumeEditor, *this, *this);
    // At most eight characters; the minus allows negative decibels, and either decimal separator
    // can be typed.
    volumeEditor.setInputRestrictions(8, "0123456789.,-");
    configureEditor(nameEditor, *this, *this);
    nameEditor.setInputRestrictions(48);
    refreshEditorColours(volumeEditor);
    refreshEditorColours(nameEditor);
}

DesktopChannelStripComponent::~DesktopChannelStripComponent()
{
    // Members are destroyed after this body, so the editors still exist here. The theme must
    // outlive the strip, and without the removal it would go on calling a destroyed listener.
    volumeEditor.removeListener(this);
    nameEditor.removeListener(this);
    theme.removeListener(*this);
}

void DesktopChannelStripComponent::themeChanged()
{
    refreshEditorColours(volumeEditor);
    refreshEditorColours(nameEditor);
    meterStrip.repaint();
    repaint();
}

void DesktopChannelStripComponent::refreshEditorColours(juce::TextEditor& editor)
{
    using Role = ui::ThemeColourRole;
    editor.setColour(juce::TextEditor::backgroundColourId, theme.colour(Role::inactiveControlBackground));
    editor.setColour(juce::TextEditor::outlineColourId, theme.colour(Role::accent));
    editor.setColour(juce::TextEditor::focusedOutlineColourId, theme.colour(Role::accent));
    editor.setColour(juce::TextEditor::textColourId, theme.colour(Role::primaryText));
    editor.setColour(juce::TextEditor::highlightedTextColourId, theme.colour(Role::primaryText));
    editor.setColour(juce::TextEditor::highlightColourId, theme.colour(Role::accent).withAlpha(0.35f));
    // The text colour set above applies to text added later; what the editor already holds has to
    // be recoloured separately.
    editor.applyColourToAllText(theme.colour(Role::primaryText));
}

void DesktopChannelStripComponent::setChannelKind(ChannelKind newKind)
{
    kind = newKind;
    // Drops the rectangles left from a kind that had sends. Changing back does not restore them
    // here, so the layout has to be computed again.
    if (!hasSends())
    {
        stored.layout.sendA = {};
        stored.layout.sendB = {};
    }
    setMouseCursor(juce::MouseCursor::NormalCursor);
    repaintArea(Area::whole, getLocalBounds());
}

void DesktopChannelStripComponent::setChannelName(const juce::String& newName)
{
    if (name == newName)
        return;
    name = newName;
    repaintArea(Area::whole, getLocalBounds());
}

void DesktopChannelStripComponent::setTargetLabel(const juce::String& newLabel)
{
    label = newLabel;
    // The label doubles as the component ID, so a parent can find the strip with findChildWithID.
    setComponentID(newLabel);
}

void DesktopChannelStripComponent::setInsertTarget(std::optional<runtime::MixerInsertTarget> newTarget)
{
    target = std::move(newTarget);
}

bool DesktopChannelStripComponent::setInsertEffects(std::vector<InsertRowState> newRows)
{
    if (newRows == rows)
        return false;
    rows = std::move(newRows);
    activeInserts = static_cast<int>(std::count_if(rows.begin(), rows.end(), [](const auto& row) { return !row.bypassed; }));
    // A shorter list can leave the old offset past its end, so the offset is pulled back into the
    // new range. This comes after rows is replaced, so that it follows the new list.
    scrollOffset = std::clamp(scrollOffset, 0,
                              channelstrip::maximumInsertScroll(insertCount(), stored.insertList.getHeight(), isCompact()));
    repaintArea(Area::whole, getLocalBounds());
    return true;
}

void DesktopChannelStripComponent::setInsertLabels(const std::array<juce::String, 4>& labels)
{
    std::vector<InsertRowState> labelRows;
    // Empty and NONE labels are skipped and the rest close up: EQ, NONE, an empty label and DELAY
    // become two rows, EQ and DELAY.
    for (const auto& text : labels)
        if (text.isNotEmpty() && !text.equalsIgnoreCase("NONE"))
            labelRows.push_back({ text, false, {} });
    setInsertEffects(std::move(labelRows));
}

void DesktopChannelStripComponent::setAddInsertEnabled(bool enabled)
{
    if (addInsertEnabled == enabled)
        return;
    addInsertEnabled = enabled;
    repaintArea(Area::whole, getLocalBounds());
}

void DesktopChannelStripComponent::setSendLevels(float newSendA, float newSendB)
{
    newSendA = clampUnit(newSendA);
    newSendB = clampUnit(newSendB);
    // Either send differing stores both. A change that detail::differs does not report is not
    // stored, so the next call still compares with the last accepted levels.
    if (!detail::differs(sendA, newSendA) && !detail::differs(sendB, newSendB))
        return;
    sendA = newSendA;
    sendB = newSendB;
    repaintSendControls();
}

void DesktopChannelStripComponent::repaintSendControls()
{
    // getUnion passes over an empty rectangle, so one send with a layout is enough for a partial
    // repaint.
    const auto sends = stored.layout.sendA.getUnion(stored.layout.sendB);
    repaintArea(Area::sendControls, sends.isEmpty() ? getLocalBounds() : sends.expanded(3));
}

void DesktopChannelStripComponent::setPan(float newPan)
{
    // NaN becomes the centre position, and values past either end stick there: 1.4 becomes 1.
    newPan = std::isnan(newPan) ? 0.0f : std::clamp(newPan, -1.0f, 1.0f);
    if (!detail::differs(panValue, newPan))
        return;
    panValue = newPan;
    repaintArea(Area::pan, stored.layout.pan.isEmpty() ? getLocalBounds() : stored.layout.pan.expanded(3));
}

void DesktopChannelStripComponent::setVolumeDecibels(float decibels)
{
    // NaN falls to the bottom of the range and not to 0, which in decibels would mean unity gain.
    decibels = std::isnan(decibels) ? minimumVolumeDecibels
                                    : std::clamp(decibels, minimumVolumeDecibels, maximumVolumeDecibels);
    if (!detail::differs(volume, decibels))
        return;
    volume = decibels;
    const auto area = stored.layout.faderArea;
    repaintArea(Area::faderAndMeter, area.isEmpty() ? getLocalBounds() : area.expanded(3));
}

void DesktopChannelStripComponent::setMuteSolo(bool newMuted, bool newSoloed)
{
    if (muted == newMuted && soloed == newSoloed)
        return;
    muted = newMuted;
    soloed = newSoloed;
    const auto buttons = stored.mute.getUnion(stored.solo);
    repaintArea(Area::muteSoloButtons, buttons.isEmpty() ? getLocalBounds() : buttons.expanded(3));
}

void DesktopChannelStripComponent::setMeterLevels(float left, float right)
{
    left = clampUnit(left);
    right = clampUnit(right);
    if (!detail::differs(meterLevelLeft, left) && !detail::differs(meterLevelRight, right))
        return;
    meterLevelLeft = left;
    meterLevelRight = right;
    // Counted by hand because this update bypasses repaintArea: the levels go to meterStrip, and
    // no repaint of the strip itself is requested here.
    ++repaints[static_cast<std::size_t>(Area::meter)];
    meterStrip.setLevels(left, right);
}

void DesktopChannelStripComponent::setMonoMeter(bool mono)
{
    meterStrip.setMono(mono);
}

void DesktopChannelStripComponent::setSelected(bool newSelected)
{
    if (selected == newSelected)
        return;
    selected = newSelected;
    repaintArea(Area::whole, getLocalBounds());
}

// Unlike setSelected, this does not filter out repeats: calling it with the same value still
// repaints the whole strip and raises the count. setShowsDivider works the same way.
void DesktopChannelStripComponent::setGroupExpanded(bool expanded)
{
    groupExpanded = expanded;
    repaintArea(Area::whole, getLocalBounds());
}

void DesktopChannelStripComponent::setShowsDivider(bool shows)
{
    divider = shows;
    repaintArea(Area::whole, getLocalBounds());
}

// Adds up the counters of all areas. Theme changes call repaint directly and so do not appear in
// the sum.
int DesktopChannelStripComponent::totalRepaintCount() const noexcept
{
    return std::accumulate(repaints.begin(), repaints.end(), 0);
}

void DesktopChannelStripComponent::repaintArea(Area area, juce::Rectangle<int> bounds)
{
    // The enum value is the index, so repaints needs a slot for each Area.
    ++repaints[static_cast<std::size_t>(area)];
    repaint(bounds);
}

juce::Rectangle<int> DesktopChannelStripComponent::faderDragBounds() const
{
    auto area = stored.layout.faderArea;
    // Keeps the volume readout out of the drag area: a fader from 100 to 300 with a readout ending
    // at 120 leaves 120 to 300. The min stops the top from passing the bottom, so a readout that
    // covers the fader leaves an empty area.
    if (!stored.readout.isEmpty())
        area = area.withTop(std::min(area.getBottom(), stored.readout.getBottom()));
    return area;
}

} // namespace nolk::desktop
