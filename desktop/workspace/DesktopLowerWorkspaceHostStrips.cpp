#include "desktop/workspace/DesktopLowerWorkspaceHost.h"

#include "desktop/controller/undo/DesktopUndoTargetLabels.h"

#include <cmath>

namespace nolk::desktop
{
namespace
{
float clampedPeak(float value)
{
    return std::isnan(value) ? 0.0f : juce::jlimit(0.0f, 1.0f, value);
}

// A rise shows at once; a fall closes 18 % of the distance per update.
float smoothedPeak(float stored, float fresh)
{
    const auto next = clampedPeak(fresh);
    const auto previous = clampedPeak(stored);
    return next >= previous ? next : previous * 0.82f + next * 0.18f;
}
} // namespace

void DesktopLowerWorkspaceHost::configurePadsMixerStrips()
{
    groupChannelStrip.setMouseCursor(juce::MouseCursor::NormalCursor);
    padChannelStrip.setMouseCursor(juce::MouseCursor::NormalCursor);
}

void DesktopLowerWorkspaceHost::refreshPadsMixerStrips()
{
    const auto onPadsPage = currentPage == Page::PADS;
    groupChannelStrip.setVisible(onPadsPage);
    padChannelStrip.setVisible(onPadsPage);
    if (!onPadsPage || applyingStripEdit)
        return;
    // The strips have no controls to bring up to date yet.
}

void DesktopLowerWorkspaceHost::smoothMeterSnapshot(const audio::MixerMeterSnapshot& snapshot)
{
    const auto smooth = [](audio::MixerStereoPeak& stored, const audio::MixerStereoPeak& fresh) {
        stored.left = smoothedPeak(stored.left, fresh.left);
        stored.right = smoothedPeak(stored.right, fresh.right);
    };
    for (std::size_t pad = 0; pad < snapshot.pads.size() && pad < 128; ++pad)
        smooth(stripMeterLevels[pad], snapshot.pads[pad]);
    for (std::size_t group = 0; group < snapshot.groups.size() && 128 + group < stripMeterCount; ++group)
        smooth(stripMeterLevels[128 + group], snapshot.groups[group]);
}

juce::String DesktopLowerWorkspaceHost::selectedPadTargetLabel() const
{
    const auto* pad = session.selectedPadTrack();
    if (pad == nullptr)
        return "PAD";
    const auto padLabel = "PAD " + twoDigitNumber(pad->slotIndex());
    if (const auto* group = session.findGroupForPad(pad->id()))
        return "GROUP " + groupLetter(group->groupIndex()) + " " + padLabel;
    return padLabel;
}

} // namespace nolk::desktop
