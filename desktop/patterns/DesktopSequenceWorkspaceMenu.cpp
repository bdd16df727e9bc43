// The SEQUENCE page's "..." menu (RENAME, DUPLICATE, DOUBLE, CLEAR) and its rename overlay.
#include "desktop/patterns/DesktopSequenceWorkspace.h"
#include "desktop/patterns/PatternOptionsMenu.h"

#include "audio/engine/PadAuditionEngine.h"
#include "runtime/EngineSessionSequencer.h"
#include "sequencer/Sequence.h"
#include "ui/menu/DropdownMenuOverlay.h"

namespace nolk::desktop
{

// Opens the options menu and the rename overlay, and passes what the user picks to the session's
// sequencer commands. Both answer later through a callback, so each callback holds a SafePointer
// and does nothing once the page is gone. A command runs only with an engine set and after
// ensureSequence(false) succeeds, which may create the first sequence. The page's controls are
// refreshed afterwards, whether or not the command succeeded.
void DesktopSequenceWorkspace::showSequenceOptionsMenu()
{
    if (optionsMenuOverlay == nullptr)
        return;
    closeSequenceControlsPopup();
    repaint();

    juce::Component::SafePointer<DesktopSequenceWorkspace> page(this);
    showPatternOptionsMenu(*optionsMenuOverlay, options, [page](int id) {
        if (page != nullptr)
            page->handleOptionsMenuChoice(id);
    });
}

void DesktopSequenceWorkspace::handleOptionsMenuChoice(int id)
{
    // Other ids, such as 0 or 2, must stop here: ensureSequence() could create a sequence for
    // them, and the final else would clear the selected one.
    if (id != renameMenuId && id != duplicateMenuId && id != doubleMenuId && id != clearMenuId)
        return;
    if (id == renameMenuId)
    {
        showRenameSequenceModal();
        return;
    }
    if (engine != nullptr && ensureSequence(false))
    {
        if (id == duplicateMenuId)
        {
            std::uint8_t copy = 0;
            // The selection moves to the copy only on success; otherwise the original stays
            // selected.
            if (session.duplicateSequencerSequence(*sessionEngine, selectedSequenceNumber, copy))
                selectedSequenceNumber = copy;
        }
        else if (id == doubleMenuId)
        {
            session.doubleSequencerSequence(*sessionEngine, selectedSequenceNumber);
        }
        else
        {
            session.clearSequencerSequenceToDefaults(*sessionEngine, selectedSequenceNumber);
        }
    }
    refreshSequenceControls();
    rebuildPoolItems();
    repaint();
}

void DesktopSequenceWorkspace::showRenameSequenceModal()
{
    if (rename == nullptr || !ensureSequence(false))
        return;
    rename->setBounds(getLocalBounds());
    juce::String text;
    if (const auto* sequence = selectedSequence())
        text = sequence->name.trim();
    // A name that is empty or all spaces opens the overlay with the page's label instead.
    if (text.isEmpty())
        text = sequenceLabel();
    juce::Component::SafePointer<DesktopSequenceWorkspace> page(this);
    rename->open(text, [page](juce::String name) {
        if (page == nullptr)
            return;
        // Engine and sequence are checked again because either may have changed while the overlay
        // was open. The number is read now, not when it opened.
        if (page->engine != nullptr && page->ensureSequence(false))
            page->session.renameSequencerSequence(*page->sessionEngine, page->selectedSequenceNumber, name);
        page->refreshSequenceControls();
        page->repaint();
    });
}

} // namespace nolk::desktop
