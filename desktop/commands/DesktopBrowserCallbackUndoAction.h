#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

namespace nolk::desktop
{

// The BROWSER page's tag and folder-slot edits as undo steps: recorded after the change was
// made, so the first perform only clears that mark; later performs run the perform callback
// and undo runs the undo callback. An empty callback reports false. Message thread only.
class DesktopBrowserCallbackUndoAction final : public juce::UndoableAction
{
public:
    DesktopBrowserCallbackUndoAction(std::function<bool()> undoCallback, std::function<bool()> performCallback);
    ~DesktopBrowserCallbackUndoAction() override;

    bool perform() override;
    bool undo() override;
    int getSizeInUnits() override { return 1; }

private:
    std::function<bool()> undoCallback;
    std::function<bool()> performCallback;
    bool skipFirstPerform { true };
};

} // namespace nolk::desktop
