/*
 * Undoes and redoes a metronome settings change by handing a whole settings value to a callback,
 * with two helpers beside the action: one compares settings, the other writes them to a property
 * set. The action and the writer clamp what they are given; the comparison takes the values as
 * passed.
 */
#include "desktop/controller/undo/DesktopMetronomeSettingsUndoAction.h"

#include <cmath>

namespace nolk::desktop
{

DesktopMetronomeSettingsUndoAction::DesktopMetronomeSettingsUndoAction(Apply applyToUse,
                                                                       const DesktopMetronomeSettings& beforeChange,
                                                                       const DesktopMetronomeSettings& afterChange)
    : apply(std::move(applyToUse)), before(beforeChange.clamped()), after(afterChange.clamped())
{
}

bool DesktopMetronomeSettingsUndoAction::perform()
{
    // Tested before the callback, so the first perform succeeds even when the callback is empty;
    // undo and later performs then return false.
    if (skipFirstPerform)
    {
        skipFirstPerform = false;
        return true;
    }
    return apply ? apply(after) : false;
}

bool DesktopMetronomeSettingsUndoAction::undo()
{
    return apply ? apply(before) : false;
}

bool metronomeSettingsMatch(const DesktopMetronomeSettings& a, const DesktopMetronomeSettings& b)
{
    // Levels are floats: 1.0 and 0.9999 lie 0.000100017 apart in float arithmetic, so the
    // difference is taken in double and allowed the floats' own rounding above 0.0001.
    const auto near = [](float x, float y) {
        // 1.0 against 0.9999 gives 0.000100017, under the limit of 0.000101, so they match; 1.0
        // against 0.9998 does not. A NaN level matches nothing, itself included.
        return std::abs(static_cast<double>(x) - static_cast<double>(y)) <= 0.0001 + 1.0e-6;
    };
    return a.division == b.division && a.type == b.type && a.countIn == b.countIn && near(a.barAccent, b.barAccent)
           && near(a.quarterAccent, b.quarterAccent) && near(a.eighthAccent, b.eighthAccent)
           && near(a.sixteenthAccent, b.sixteenthAccent);
}

void storeMetronomeSettings(juce::PropertySet& settings, const DesktopMetronomeSettings& metronome)
{
    using Settings = DesktopMetronomeSettings;
    const auto clamped = metronome.clamped();
    // Rounding to six decimals shifts a level by at most 0.0000005, far below the matching
    // tolerance; 0.75 is written as 0.750000.
    const auto level = [](float value) { return juce::String(static_cast<double>(value), 6); };
    settings.setValue(Settings::divisionKey, metronomeDivisionText(clamped.division));
    settings.setValue(Settings::typeKey, metronomeTypeText(clamped.type));
    settings.setValue(Settings::countInKey, metronomeCountInText(clamped.countIn));
    settings.setValue(Settings::barAccentKey, level(clamped.barAccent));
    settings.setValue(Settings::quarterAccentKey, level(clamped.quarterAccent));
    settings.setValue(Settings::eighthAccentKey, level(clamped.eighthAccent));
    settings.setValue(Settings::sixteenthAccentKey, level(clamped.sixteenthAccent));
}

} // namespace nolk::desktop
