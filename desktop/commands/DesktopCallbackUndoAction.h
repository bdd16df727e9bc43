#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

namespace nolk::desktop
{

// An undo step made of two callbacks, for edits that are not project data (a window's pin).
// It is recorded after its change was made: the first perform only clears that mark, later
// performs run the redo callback. An empty callback reports false. Message thread only.
class DesktopCallbackUndoAction final : public juce::UndoableAction
{
public:
    DesktopCallbackUndoAction(std::function<bool()> undoCallback, std::function<bool()> redoCallback);
    ~DesktopCallbackUndoAction() override;

    bool perform() override;
    bool undo() override;
    int getSizeInUnits() override { return 1; }

private:
    std::function<bool()> undoCallback;
    std::function<bool()> redoCallback;
    bool alreadyPerformed { true };
};

} // namespace nolk::desktop
