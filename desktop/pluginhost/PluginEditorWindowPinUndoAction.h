#pragma once

#include "desktop/pluginhost/PluginEditorWindow.h"

#include <juce_data_structures/juce_data_structures.h>

namespace nolk::desktop
{

// One PIN change of a plug-in window as an undo step. Recorded after the change was made, so
// its first perform does nothing. Once the window is gone, undo and redo change nothing and
// report false. Steps are never merged.
class PluginEditorWindow::PinUndoAction final : public juce::UndoableAction
{
public:
    PinUndoAction(PluginEditorWindow& window, bool pinnedBefore, bool pinnedAfter);
    ~PinUndoAction() override;

    bool perform() override;
    bool undo() override;
    int getSizeInUnits() override;

private:
    bool setPinned(bool shouldBePinned);

    juce::Component::SafePointer<PluginEditorWindow> window;
    bool pinnedBefore;
    bool pinnedAfter;
    bool skipNextPerform { true };
};

} // namespace nolk::desktop
