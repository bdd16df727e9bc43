/*
 * Holds a page together with the engine and session it works on, and lets tests act on one side
 * and read the result on the other. The engine exists from the start, but the page knows it only
 * after attachEngine, so a test can also look at the page without one. Patterns are created
 * directly in the engine and then announced by marking the session's sequencer state dirty. The
 * undo callbacks append to one list, which keeps their order.
 */
#pragma once

// One STEPS page on the default project with an engine without a device, shown and active,
// counting the undo gestures it opens and closes.
#include "desktop/patterns/DesktopStepsWorkspace.h"

#include "audio/engine/PadAuditionEngine.h"
#include "audio/engine/PadAuditionEngineOptions.h"
#include "domain/ProjectModel.h"
#include "runtime/EngineSessionSequencer.h"
#include "runtime/ProjectSession.h"
#include "sequencer/Pattern.h"
#include "sequencer/SequencerPatternEngine.h"
#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace nolk::test
{

class StepsWorkspaceFixture : public ::testing::Test
{
protected:
    StepsWorkspaceFixture()
    {
        page = std::make_unique<desktop::DesktopStepsWorkspace>(theme, session);
        page->onUndoGestureBegin = [this] { gestures.push_back("begin"); };
        page->onNamedUndoGestureBegin = [this](juce::String name) { gestures.push_back("begin " + name); };
        page->onUndoGestureEnd = [this] { gestures.push_back("end"); };
        page->setSize(1280, 330);
        page->setVisible(true);
        page->setUiActive(true);
    }

    // The page goes first because its callbacks write into the gesture list, which is declared
    // after it and would otherwise be destroyed before it.
    ~StepsWorkspaceFixture() override { page.reset(); }

    void attachEngine() { page->setAuditionEngine(engine.get()); }
    sequencer::SequencerPatternEngine& patterns() { return engine->sequencerPatternEngine(); }
    const sequencer::Pattern* edited() { return page->editedPattern(); }

    // A pattern made straight in the engine, announced as the session would.
    std::uint64_t addPattern(int group, const juce::String& name)
    {
        const auto id = patterns().createPattern(group, name);
        session.markSequencerStateDirty(sequencer, false);
        return id;
    }
    void announce() { session.markSequencerStateDirty(sequencer, false); }

    // Gives pointers into the edited pattern's phrase, so they hold only until the next edit. A
    // pad without a phrase gives an empty list.
    std::vector<const sequencer::PadEvent*> eventsOfPad(int globalPadIndex)
    {
        std::vector<const sequencer::PadEvent*> events;
        if (const auto* phrase = patterns().findPadPhrase(page->getEditedPatternId(), globalPadIndex))
            for (const auto& event : phrase->events)
                events.push_back(&event);
        return events;
    }

    // Indexed by row, then column, for the page shown at the moment.
    std::vector<std::vector<bool>> litCells()
    {
        std::vector<std::vector<bool>> rows;
        for (int row = 0; row < 8; ++row)
        {
            rows.emplace_back();
            for (int column = 0; column < 16; ++column)
                rows.back().push_back(page->stepCell(row, column).active);
        }
        return rows;
    }

    // The order of the members matters: JUCE comes before everything that uses it, the engine
    // before the sequencer that refers to it, and theme and session before the page.
    juce::ScopedJuceInitialiser_GUI juce;
    ui::ThemeSettings theme;
    std::unique_ptr<audio::PadAuditionEngine> engine =
        std::make_unique<audio::PadAuditionEngine>(audio::PadAuditionEngineOptions {});
    runtime::EngineSessionSequencer sequencer { *engine };
    runtime::ProjectSession session { domain::createDefaultDesktopProject() };
    std::unique_ptr<desktop::DesktopStepsWorkspace> page;
    std::vector<juce::String> gestures;
};

} // namespace nolk::test
