#pragma once

#include "desktop/controller/DesktopMetronomeSettings.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

namespace nolk::desktop
{

// The undo step of a metronome settings change. The change is made before the step is
// recorded, so its first perform does nothing; later redos and undos hand the after or before
// settings to the apply function, which updates the dialog and persists them.
class DesktopMetronomeSettingsUndoAction final : public juce::UndoableAction
{
public:
    using Apply = std::function<bool(const DesktopMetronomeSettings&)>;

    static constexpr const char* defaultName = "Change METRONOME settings";

    DesktopMetronomeSettingsUndoAction(Apply apply, const DesktopMetronomeSettings& before,
                                       const DesktopMetronomeSettings& after);

    bool perform() override;
    bool undo() override;
    int getSizeInUnits() override { return 1; }

private:
    Apply apply;
    DesktopMetronomeSettings before;
    DesktopMetronomeSettings after;
    bool skipFirstPerform = true;
};

// Division, type and count-in equal and every level within 0.0001: no step is worth recording.
bool metronomeSettingsMatch(const DesktopMetronomeSettings& a, const DesktopMetronomeSettings& b);

// Writes every metronome key: the division, type and count-in as their texts ("1/8", "REC",
// "4 BEATS"), the levels with 6 decimals.
void storeMetronomeSettings(juce::PropertySet& settings, const DesktopMetronomeSettings& metronome);

} // namespace nolk::desktop
