#pragma once

// One SEQUENCE page on the default project with an engine without a device, shown and active,
// recording the undo gestures it opens and closes; with short ways to make patterns and to press,
// drag and release on the page.
#include "desktop/patterns/DesktopSequenceWorkspace.h"

#include "audio/engine/PadAuditionEngine.h"
#include "audio/engine/PadAuditionEngineOptions.h"
#include "domain/ProjectModel.h"
#include "runtime/EngineSessionSequencer.h"
#include "runtime/ProjectSession.h"
#include "sequencer/Sequence.h"
#include "sequencer/SequencerPatternEngine.h"
#include "sequencer/SequencerSequenceEngine.h"
#include "tests/ui/sequencer/PianoRollTestSupport.h"
#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace nolk::test
{

// Everything a page needs, so that a table of cases can start each case afresh.
struct SequencePageRig
{
    explicit SequencePageRig(bool withEngine = true)
    {
        page = std::make_unique<desktop::DesktopSequenceWorkspace>(theme, session);
        page->onUndoGestureBegin = [this] { gestures.push_back("begin"); };
        page->onUndoGestureEnd = [this] { gestures.push_back("end"); };
        page->setSize(1280, 330);
        page->setVisible(true);
        page->setUiActive(true);
        if (withEngine)
            page->setAuditionEngine(engine.get());
    }

    ~SequencePageRig() { page.reset(); }

    // The engine starts with "SEQUENCE 1"; a project can still end up with none (its sequences
    // deleted), which is what the page's creation rules are about.
    void removeAllSequences()
    {
        while (sequences().getSequenceCount() > 0)
            sequences().deleteSequence(sequences().getSequenceNumberAt(0));
        session.markSequencerStateDirty(sequencer, false);
    }

    sequencer::SequencerPatternEngine& patterns() { return engine->sequencerPatternEngine(); }
    sequencer::SequencerSequenceEngine& sequences() { return engine->sequencerSequenceEngine(); }
    const sequencer::Sequence* sequence(std::uint8_t number) { return sequences().findSequence(number); }

    // A pattern of the group with this many bars, announced as any edit is.
    std::uint64_t addPattern(int group, const juce::String& name, int bars = 2)
    {
        const auto id = patterns().createPattern(group, name);
        patterns().setPatternBars(id, bars);
        session.markSequencerStateDirty(sequencer, false);
        return id;
    }

    const desktop::DesktopSequenceWorkspace::PoolItem* poolItem(std::uint64_t patternId)
    {
        for (const auto& item : page->getPoolItems())
            if (item.patternId == patternId)
                return &item;
        return nullptr;
    }

    const desktop::DesktopSequenceWorkspace::SlotItem* slotItem(std::uint64_t patternId)
    {
        page->rebuildSlotItems();
        for (const auto& item : page->getSlotItems())
            if (item.patternId == patternId)
                return &item;
        return nullptr;
    }

    // A point on the time axis at a fraction of its width, in a lane.
    juce::Point<int> timelinePoint(double fraction, int lane)
    {
        const auto t = page->getTimelineArea();
        const auto width = desktop::sequenceAxisWidth(t);
        return { t.getX() + desktop::sequenceAxisInset + static_cast<int>(width * fraction),
                 desktop::sequenceLaneBounds(t, lane).getCentreY() };
    }

    void press(juce::Point<int> p)
    {
        down = p;
        page->mouseDown(mouseEventOn(*page, p, p));
    }
    void dragTo(juce::Point<int> p) { page->mouseDrag(mouseEventOn(*page, p, down)); }
    void release(juce::Point<int> p) { page->mouseUp(mouseEventOn(*page, p, down)); }
    void dragAndRelease(juce::Point<int> from, juce::Point<int> to)
    {
        press(from);
        dragTo(to);
        release(to);
    }

    std::vector<sequencer::SequencePatternSlot> slots(std::uint8_t number)
    {
        const auto* s = sequence(number);
        return s != nullptr ? s->patternSlots : std::vector<sequencer::SequencePatternSlot> {};
    }

    juce::ScopedJuceInitialiser_GUI juce;
    ui::ThemeSettings theme;
    std::unique_ptr<audio::PadAuditionEngine> engine =
        std::make_unique<audio::PadAuditionEngine>(audio::PadAuditionEngineOptions {});
    runtime::EngineSessionSequencer sequencer { *engine };
    runtime::ProjectSession session { domain::createDefaultDesktopProject() };
    std::unique_ptr<desktop::DesktopSequenceWorkspace> page;
    std::vector<juce::String> gestures;
    juce::Point<int> down;
};

class SequenceWorkspaceFixture : public ::testing::Test, protected SequencePageRig
{
};

} // namespace nolk::test
