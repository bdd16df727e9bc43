#pragma once

#include "audio/samples/AudioAssetImportOptions.h"
#include "ui/theme/ThemePalette.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

namespace nolk::desktop
{

// The undo step of a preference change. The change is applied before the step is recorded,
// so the first perform (the one recording makes) does nothing; later redos hand the new value,
// and undos the old one, to the apply function. Steps never merge.
template <typename Value>
class DesktopSettingUndoAction final : public juce::UndoableAction
{
public:
    using Apply = std::function<bool(const Value&)>;

    DesktopSettingUndoAction(Apply applyToUse, Value oldValueToUse, Value newValueToUse)
        : apply(std::move(applyToUse)), oldValue(std::move(oldValueToUse)), newValue(std::move(newValueToUse))
    {
    }

    bool perform() override
    {
        if (skipNextPerform)
        {
            skipNextPerform = false;
            return true;
        }
        return apply ? apply(newValue) : false;
    }

    bool undo() override { return apply ? apply(oldValue) : false; }
    int getSizeInUnits() override { return 1; }

    const Value& previousValue() const noexcept { return oldValue; }
    const Value& changedValue() const noexcept { return newValue; }

private:
    Apply apply;
    Value oldValue;
    Value newValue;
    bool skipNextPerform = true;
};

using DesktopBooleanSettingUndoAction = DesktopSettingUndoAction<bool>;
using DesktopStringSettingUndoAction = DesktopSettingUndoAction<juce::String>;
using DesktopIntSettingUndoAction = DesktopSettingUndoAction<int>;
using DesktopThemePaletteUndoAction = DesktopSettingUndoAction<ui::ThemePalette>;
using DesktopAudioImportSettingsUndoAction = DesktopSettingUndoAction<audio::AudioAssetImportOptions>;

} // namespace nolk::desktop
