#include "desktop/patterns/DesktopPatternDetailsColumn.h"

#include "audio/engine/PadAuditionEngine.h"
#include "desktop/patterns/PatternPageSelection.h"
#include "runtime/EngineSessionSequencer.h"
#include "runtime/ProjectSession.h"
#include "sequencer/Pattern.h"
#include "ui/menu/DropdownMenuOverlay.h"

// The pattern menu: RENAME opens the rename panel, DUPLICATE edits a copy, DOUBLE and CLEAR
// change the edited pattern. None opens an undo gesture: the controller records each sequencer
// change made while a pattern page is shown as its own undo step.

namespace nolk::desktop
{

void DesktopPatternDetailsColumn::showPatternOptions()
{
    auto* overlay = host.getOptionsMenuOverlay();
    if (overlay == nullptr)
        return;
    host.patternMenuOpening();
    showPatternOptionsMenu(*overlay, options, [this](int id) { runPatternCommand(id); });
}

void DesktopPatternDetailsColumn::runPatternCommand(int id)
{
    switch (id)
    {
    case static_cast<int>(PatternOptionsCommand::rename):
        showRenamePatternModal();
        return;
    case static_cast<int>(PatternOptionsCommand::duplicate):
        duplicatePattern();
        return;
    case static_cast<int>(PatternOptionsCommand::doubleLength):
    case static_cast<int>(PatternOptionsCommand::clear):
        break;
    default:
        return;
    }
    if (host.getAuditionEngine() == nullptr || !host.ensurePattern())
        return;
    const auto command = static_cast<PatternOptionsCommand>(id);
    host.patternCommandStarting(command);
    auto& sequencer = *host.sessionSequencer();
    const bool done = command == PatternOptionsCommand::doubleLength
                          ? session.doubleSequencerPattern(sequencer, host.getEditedPatternId())
                          : session.clearSequencerPatternToDefaults(sequencer, host.getEditedPatternId());
    if (!done)
        return;
    host.patternCommandDone(command);
    host.refreshFromModel();
}

void DesktopPatternDetailsColumn::duplicatePattern()
{
    if (host.getAuditionEngine() == nullptr || !host.ensurePattern())
        return;
    auto& sequencer = *host.sessionSequencer();
    std::uint64_t copy = 0;
    if (!session.duplicateSequencerPattern(sequencer, host.getEditedPatternId(), copy) || copy == 0)
        return;
    // The page records its choice before the session's notification refreshes it.
    host.editPatternCopy(copy);
    playOrActivateChosenPattern(session, sequencer, copy);
    host.patternCommandDone(PatternOptionsCommand::duplicate);
    host.refreshFromModel();
}

void DesktopPatternDetailsColumn::showRenamePatternModal()
{
    if (host.getAuditionEngine() == nullptr || !host.ensurePattern())
        return;
    const auto* pattern = editedPattern();
    auto initial = pattern != nullptr ? pattern->name.trim() : juce::String();
    if (initial.isEmpty())
        initial = patternTitleText();
    rename.setBounds(page.getLocalBounds());
    rename.open(initial, [this](juce::String name) {
        if (host.getAuditionEngine() == nullptr)
            return;
        // The pattern edited when the name is confirmed is the one renamed.
        session.renameSequencerPattern(*host.sessionSequencer(), host.getEditedPatternId(), name);
        host.refreshFromModel();
    });
}

} // namespace nolk::desktop
