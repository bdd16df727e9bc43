/*
 * Keeps two lists of step names in line with a juce::UndoManager. Recording adds a name to the
 * undo list and drops the redo list; undo and redo move a name from the back of one list to the
 * back of the other, and only after the manager has succeeded. When a manager call returns false,
 * both lists are emptied so that they cannot name steps the manager does not have. A jump over
 * several steps holds the history callback back until the whole run is done.
 */
#include "desktop/controller/DesktopUndoRedoService.h"

#include "desktop/controller/undo/UndoAssetReferences.h"

#include <algorithm>

namespace nolk::desktop
{

DesktopUndoRedoService::DesktopUndoRedoService() : undoManager(maximumStoredUnits, minimumKeptTransactions)
{
}

bool DesktopUndoRedoService::onMessageThread()
{
    // Asking must not create a message manager on whatever thread happens to ask. With none in
    // existence the answer is false.
    const auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    return messageManager != nullptr && messageManager->isThisTheMessageThread();
}

bool DesktopUndoRedoService::recordAlreadyPerformed(std::unique_ptr<juce::UndoableAction> action,
                                                    const juce::String& name, bool startNewTransaction)
{
    if (!onMessageThread() || action == nullptr)
        return false;

    // An action that joins a step already holding actions extends that step: it keeps its one
    // visible entry. Anything else (a new step, or a gesture's provisional one) gets an entry.
    const bool extendsOpenStep = !startNewTransaction && undoManager.getNumActionsInCurrentTransaction() > 0;
    if (startNewTransaction)
        undoManager.beginNewTransaction(name);
    else if (name.isNotEmpty())
        undoManager.setCurrentTransactionName(name);

    // The holder is attached while the action is still owned here: perform takes it over and may
    // destroy it.
    if (auto* holder = dynamic_cast<UndoAssetHolder*>(action.get()))
        holder->attachTo(stepAssets);
    // The manager calls the action's own perform() as it takes it over, although the edit is
    // already applied. An action must therefore tolerate that first call without changing the
    // result.
    const bool recorded = undoManager.perform(action.release());
    if (recorded)
    {
        auto text = undoManager.getUndoDescription();
        if (text.isEmpty())
        {
            // The default name goes to the manager as well, so that its description and the listed
            // name agree.
            text = unnamedStepName;
            undoManager.setCurrentTransactionName(text);
        }
        // With the names A, B, an action that joins B under the name C gives A, C; a new step
        // named C gives A, B, C.
        if (extendsOpenStep && !undoNames.empty())
            undoNames.back() = text;
        else
            undoNames.push_back(text);
        // Performing an action discards the manager's redo steps, so their names have to go too.
        redoNames.clear();
        pruneVisibleHistory();
        notifyHistoryChanged();
    }
    else
    {
        forgetVisibleHistory();
        notifyHistoryChanged();
    }

    // Leaves the step closed: the next action the manager performs starts a transaction of its own
    // instead of growing this one.
    if (startNewTransaction)
        undoManager.beginNewTransaction();
    return recorded;
}

bool DesktopUndoRedoService::undo()
{
    if (!onMessageThread() || !undoManager.canUndo() || undoNames.empty())
        return false;
    return undoVisibleStep();
}

bool DesktopUndoRedoService::undoOneStepWithoutNotifying()
{
    // The list must not be empty here, since back() on an empty vector is undefined; both callers
    // make sure of it.
    const auto name = undoNames.back();
    if (!undoManager.undo())
        return false;
    redoNames.push_back(name);
    undoNames.pop_back();
    pruneVisibleHistory();
    return true;
}

// Checks only the name list. The thread and the manager's state are checked by undo() before it
// comes here.
bool DesktopUndoRedoService::undoVisibleStep()
{
    if (undoNames.empty())
        return false;
    const bool undone = undoOneStepWithoutNotifying();
    if (!undone)
        forgetVisibleHistory();
    notifyHistoryChanged();
    return undone;
}

bool DesktopUndoRedoService::redo()
{
    if (!onMessageThread() || !undoManager.canRedo() || redoNames.empty())
        return false;

    const auto name = redoNames.back();
    if (!undoManager.redo())
    {
        forgetVisibleHistory();
        notifyHistoryChanged();
        return false;
    }
    undoNames.push_back(name);
    redoNames.pop_back();
    pruneVisibleHistory();
    notifyHistoryChanged();
    return true;
}

bool DesktopUndoRedoService::goToUndoStepAt(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= undoNames.size())
        return false;

    // The step at the index is undone as well, hence the extra 1: with 5 names, index 2 leaves 5 -
    // 1 - 2 = 2 names, so three steps are undone.
    const auto targetSize = undoNames.size() - 1 - static_cast<std::size_t>(index);
    bool anyUndone = false;
    while (undoNames.size() > targetSize)
    {
        if (!undoOneStepWithoutNotifying())
        {
            forgetVisibleHistory();
            notifyHistoryChanged();
            // Steps undone before the failure stay undone, and the result tells whether there were
            // any.
            return anyUndone;
        }
        anyUndone = true;
    }
    notifyHistoryChanged();
    return true;
}

bool DesktopUndoRedoService::canUndo() const
{
    return undoManager.canUndo() && !undoNames.empty();
}

bool DesktopUndoRedoService::canRedo() const
{
    return undoManager.canRedo() && !redoNames.empty();
}

void DesktopUndoRedoService::clearHistory()
{
    undoManager.clearUndoHistory();
    forgetVisibleHistory();
    notifyHistoryChanged();
}

void DesktopUndoRedoService::pruneVisibleHistory()
{
    // Both lists keep the step that is next in line at the back, so names are cut from the front:
    // of 103 names the first 3 go and the last 100 stay.
    for (auto* names : { &undoNames, &redoNames })
        if (names->size() > maximumVisibleNames)
            names->erase(names->begin(), names->end() - static_cast<std::ptrdiff_t>(maximumVisibleNames));
}

std::vector<juce::String> DesktopUndoRedoService::undoNamesNewestFirst() const
{
    return { undoNames.rbegin(), undoNames.rend() };
}

void DesktopUndoRedoService::forgetVisibleHistory()
{
    undoNames.clear();
    redoNames.clear();
}

void DesktopUndoRedoService::notifyHistoryChanged()
{
    if (historyChangedCallback)
        historyChangedCallback();
}

} // namespace nolk::desktop
