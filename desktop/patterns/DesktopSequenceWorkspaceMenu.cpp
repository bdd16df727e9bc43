// The SEQUENCE page's "..." menu (RENAME, DUPLICATE, DOUBLE, CLEAR) and its rename overlay.
#include "desktop/patterns/DesktopSequenceWorkspace.h"

#include "audio/engine/PadAuditionEngine.h"
#include "runtime/EngineSessionSequencer.h"
#include "sequencer/Sequence.h"
#include "ui/menu/DropdownMenuOverlay.h"

namespace nolk::desktop
{

void DesktopSequenceWorkspace::showSequenceOptionsMenu()
{
    if (optionsMenuOverlay == nullptr)
        return;
    closeSequenceControlsPopup();
    repaint();

    std::vector<ui::DropdownMenuItem> items;
    for (const auto& [id, text] : { std::pair { renameMenuId, "RENAME" }, std::pair { duplicateMenuId, "DUPLICATE" },
                                    std::pair { doubleMenuId, "DOUBLE" }, std::pair { clearMenuId, "CLEAR" } })
    {
        ui::DropdownMenuItem item;
        item.id = id;
        item.text = text;
        items.push_back(item);
    }
    ui::DropdownPlacementOptions placement;
    placement.verticalPlacement = 0;
    placement.horizontalAlignment = 1;
    placement.fixedWidth = 0;
    placement.minWidth = 128;
    placement.maxWidth = 180;
    placement.gap = 6;
    placement.cornerRadius = 6.0f;
    juce::Component::SafePointer<DesktopSequenceWorkspace> page(this);
    optionsMenuOverlay->showMenu(options, std::move(items), [page](int id) {
        if (page != nullptr)
            page->handleOptionsMenuChoice(id);
    }, placement);
}

void DesktopSequenceWorkspace::handleOptionsMenuChoice(int id)
{
    if (id < renameMenuId || id > clearMenuId || id == 2)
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
    if (text.isEmpty())
        text = sequenceLabel();
    juce::Component::SafePointer<DesktopSequenceWorkspace> page(this);
    rename->open(text, [page](juce::String name) {
        if (page == nullptr)
            return;
        if (page->engine != nullptr && page->ensureSequence(false))
            page->session.renameSequencerSequence(*page->sessionEngine, page->selectedSequenceNumber, name);
        page->refreshSequenceControls();
        page->repaint();
    });
}

} // namespace nolk::desktop
