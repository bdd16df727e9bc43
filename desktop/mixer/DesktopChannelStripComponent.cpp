#include "desktop/mixer/DesktopChannelStripComponent.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace nolk::desktop
{
namespace
{

bool differs(float a, float b) noexcept
{
    return std::abs(a - b) > DesktopChannelStripComponent::valueTolerance;
}

float clampUnit(float value) noexcept
{
    return std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
}

} // namespace

DesktopChannelStripComponent::DesktopChannelStripComponent(ui::ThemeSettings& themeSettings)
    : theme(themeSettings)
{
}

DesktopChannelStripComponent::~DesktopChannelStripComponent() = default;

void DesktopChannelStripComponent::setChannelKind(int newKind)
{
    if (kind == newKind)
        return;
    kind = newKind;
    repaintArea(Area::whole);
}

void DesktopChannelStripComponent::setShowsInsertAddButton(bool shows)
{
    if (insertAddButtonShown == shows)
        return;
    insertAddButtonShown = shows;
    repaintArea(Area::whole);
}

void DesktopChannelStripComponent::setHighlighted(bool highlighted)
{
    if (highlightedLook == highlighted)
        return;
    highlightedLook = highlighted;
    repaintArea(Area::whole);
}

void DesktopChannelStripComponent::setDrawsRightDivider(bool draws)
{
    if (rightDivider == draws)
        return;
    rightDivider = draws;
    repaintArea(Area::whole);
}

void DesktopChannelStripComponent::setChannelName(const juce::String& newName)
{
    if (name == newName)
        return;
    name = newName;
    repaintArea(Area::whole);
}

void DesktopChannelStripComponent::setAutomationTargetLabel(const juce::String& label)
{
    targetLabel = label;
    setComponentID(label);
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
    repaintArea(Area::whole);
    return true;
}

void DesktopChannelStripComponent::setSendLevels(float newSendA, float newSendB)
{
    newSendA = clampUnit(newSendA);
    newSendB = clampUnit(newSendB);
    if (!differs(sendA, newSendA) && !differs(sendB, newSendB))
        return;
    sendA = newSendA;
    sendB = newSendB;
    repaintSendControls();
}

void DesktopChannelStripComponent::repaintSendControls()
{
    repaintArea(Area::sendControls);
}

void DesktopChannelStripComponent::setPan(float newPan)
{
    newPan = std::isnan(newPan) ? 0.0f : std::clamp(newPan, -1.0f, 1.0f);
    if (!differs(panValue, newPan))
        return;
    panValue = newPan;
    repaintArea(Area::pan);
}

void DesktopChannelStripComponent::setVolumeDecibels(float decibels)
{
    decibels = std::isnan(decibels) ? minimumVolumeDecibels
                                    : std::clamp(decibels, minimumVolumeDecibels, maximumVolumeDecibels);
    if (!differs(volume, decibels))
        return;
    volume = decibels;
    repaintArea(Area::faderAndMeter);
}

void DesktopChannelStripComponent::setMuteSolo(bool newMuted, bool newSoloed)
{
    if (muted == newMuted && soloed == newSoloed)
        return;
    muted = newMuted;
    soloed = newSoloed;
    repaintArea(Area::muteSoloButtons);
}

void DesktopChannelStripComponent::setMeterLevel(float left, float right)
{
    left = clampUnit(left);
    right = clampUnit(right);
    if (!differs(meterLevelLeft, left) && !differs(meterLevelRight, right))
        return;
    meterLevelLeft = left;
    meterLevelRight = right;
    repaintArea(Area::meter);
}

int DesktopChannelStripComponent::totalRepaintCount() const noexcept
{
    return std::accumulate(repaints.begin(), repaints.end(), 0);
}

void DesktopChannelStripComponent::repaintArea(Area area)
{
    ++repaints[static_cast<std::size_t>(area)];
    repaint();
}

} // namespace nolk::desktop
