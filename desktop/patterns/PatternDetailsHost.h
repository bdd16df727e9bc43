#pragma once

// What the pattern details column needs from the pattern page it sits on (STEPS or PIANO): the
// engine, the edited pattern and how the page chooses it, the pad whose probability it shows,
// the page's undo gestures and refresh, and hooks around the pattern menu's commands.
#include "desktop/patterns/PatternOptionsMenu.h"

#include <cstdint>

namespace nolk::audio
{
class PadAuditionEngine;
}

namespace nolk::runtime
{
class EngineSessionSequencer;
}

namespace nolk::ui
{
class DropdownMenuOverlay;
}

namespace nolk::desktop
{

class PatternDetailsHost
{
public:
    virtual ~PatternDetailsHost() = default;

    virtual audio::PadAuditionEngine* getAuditionEngine() const noexcept = 0;
    virtual runtime::EngineSessionSequencer* sessionSequencer() const noexcept = 0;
    virtual ui::DropdownMenuOverlay* getOptionsMenuOverlay() const noexcept = 0;
    virtual std::uint64_t getEditedPatternId() const noexcept = 0;
    virtual int selectedGroupIndex() const = 0;
    // The pad whose phrase probability PAD PROP shows and steps.
    virtual int detailsPadIndex() const = 0;
    virtual bool ensurePattern() = 0;
    virtual bool selectPatternForGroupSlot(int groupIndex, int slot, bool createIfMissing) = 0;
    // The copy DUPLICATE made becomes the edited pattern.
    virtual void editPatternCopy(std::uint64_t patternId) = 0;
    virtual void refreshFromModel() = 0;
    virtual void beginDetailsGesture() = 0;
    virtual void endDetailsGesture() = 0;

    // Before the menu opens, before a command writes, and after it wrote successfully.
    virtual void patternMenuOpening() {}
    virtual void patternCommandStarting(PatternOptionsCommand) {}
    virtual void patternCommandDone(PatternOptionsCommand) {}
};

} // namespace nolk::desktop
