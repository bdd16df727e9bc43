/*
 * Lets a change that has already been made join the undo history, with one callback to reverse it
 * and one to repeat it.
 */
#include "desktop/commands/DesktopCallbackUndoAction.h"

#include <utility>

namespace nolk::desktop
{

DesktopCallbackUndoAction::DesktopCallbackUndoAction(std::function<bool()> undoFunction,
                                                     std::function<bool()> redoFunction)
    : undoCallback(std::move(undoFunction)), redoCallback(std::move(redoFunction))
{
}

DesktopCallbackUndoAction::~DesktopCallbackUndoAction() = default;

bool DesktopCallbackUndoAction::perform()
{
    if (alreadyPerformed)
    {
        // undo() does not set the mark again, so the next perform() is a real redo.
        alreadyPerformed = false;
        return true;
    }
    return redoCallback ? redoCallback() : false;
}

bool DesktopCallbackUndoAction::undo()
{
    return undoCallback ? undoCallback() : false;
}

} // namespace nolk::desktop
