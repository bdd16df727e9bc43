#pragma once

#include "desktop/controller/undo/UndoAssetReferences.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <memory>
#include <vector>

namespace nolk::desktop
{

// The application's one undo history: a juce::UndoManager plus the names the Edit menu, the
// shortcuts and the HISTORY modal show. Every edit is already applied when it arrives here;
// the service only records it. Each visible name stands for exactly one transaction of the
// manager, so undoing a listed step always reverts that whole step and nothing more.
//
// Message thread only.
class DesktopUndoRedoService
{
public:
    static constexpr int maximumStoredUnits = 30000;
    static constexpr int minimumKeptTransactions = 100;
    static constexpr std::size_t maximumVisibleNames = 100;
    // The name of a step recorded without any name, so that it can still be listed and undone.
    static constexpr const char* unnamedStepName = "Edit";

    DesktopUndoRedoService();

    DesktopUndoRedoService(const DesktopUndoRedoService&) = delete;
    DesktopUndoRedoService& operator=(const DesktopUndoRedoService&) = delete;

    // Called after every change of the visible lists.
    std::function<void()> historyChangedCallback;
    // Gestures open and close transactions on it directly; nothing else should perform on it.
    juce::UndoManager undoManager;

    // The audio files the live steps name. A recorded step that is an UndoAssetHolder counts
    // in here until the manager destroys it.
    const std::shared_ptr<UndoAssetReferences>& assetReferences() const noexcept { return stepAssets; }

    // Adds an already applied action. With startNewTransaction it becomes a step of its own;
    // otherwise it joins the open step (a gesture's provisional one or the newest), whose name
    // a non-empty `name` replaces. False, with the action destroyed unrecorded, off the message
    // thread, for an empty action, or when the manager refuses it (both lists are then emptied).
    bool recordAlreadyPerformed(std::unique_ptr<juce::UndoableAction> action, const juce::String& name,
                                bool startNewTransaction);
    // The values of startNewTransaction.
    static constexpr bool asNewStep = true;
    static constexpr bool intoOpenStep = false;

    bool undo();
    bool undoVisibleStep();
    bool redo();
    // Undoes the listed step at `index` (0 = newest) and every newer one.
    bool goToUndoStepAt(int index);
    bool canUndo() const;
    bool canRedo() const;
    void clearHistory();
    void pruneVisibleHistory();

    // Oldest first; the last entry is what the next undo (or redo) reverts (or re-applies).
    const std::vector<juce::String>& visibleUndoNames() const noexcept { return undoNames; }
    const std::vector<juce::String>& visibleRedoNames() const noexcept { return redoNames; }
    // The undo names as the HISTORY modal lists them: newest first.
    std::vector<juce::String> undoNamesNewestFirst() const;

    // The manager is touched on the message thread only; gestures check before they open or
    // close a step on it.
    static bool onMessageThread();

private:
    // One manager undo with the names moved along; false (lists untouched) when it failed.
    bool undoOneStepWithoutNotifying();
    void forgetVisibleHistory();
    void notifyHistoryChanged();

    std::vector<juce::String> undoNames;
    std::vector<juce::String> redoNames;
    // Shared with the steps: the manager destroys them after this member has gone.
    std::shared_ptr<UndoAssetReferences> stepAssets = std::make_shared<UndoAssetReferences>();
};

} // namespace nolk::desktop
