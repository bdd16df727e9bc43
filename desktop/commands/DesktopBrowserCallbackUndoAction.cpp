/*
 * Adapts two callbacks to juce::UndoManager, which calls perform() as soon as an action is handed
 * to it; that first call must not repeat an edit already made.
 */
#include "desktop/commands/DesktopBrowserCallbackUndoAction.h"

#include <utility>

namespace nolk::desktop
{

DesktopBrowserCallbackUndoAction::DesktopBrowserCallbackUndoAction(std::function<bool()> undoFunction,
                                                                   std::function<bool()> performFunction)
    : undoCallback(std::move(undoFunction)), performCallback(std::move(performFunction))
{
}

DesktopBrowserCallbackUndoAction::~DesktopBrowserCallbackUndoAction() = default;

bool DesktopBrowserCallbackUndoAction::perform()
{
    if (skipFirstPerform)
    {
        // Cleared once and never set again, so a redo after an undo does run the callback.
        skipFirstPerform = false;
        return true;
    }
    return performCallback ? performCallback() : false;
}

bool DesktopBrowserCallbackUndoAction::undo()
{
    return undoCallback ? undoCallback() : false;
}

} // namespace nolk::desktop
