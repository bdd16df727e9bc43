/*
 * Builds a piano page on a project session and an audition engine, so that a test can act on one
 * side and check the other. Input goes in through clickRoll or directly through patterns(), and
 * eventsOfPad reads what the engine stored while shownIds reads what the roll holds. Both the page
 * and the tests work on the same engine, which the fixture owns.
 */
#pragma once

// One PIANO page on the default project with an engine without a device, shown and active,
// counting the undo gestures it opens and closes.
#include "desktop/patterns/DesktopPianoWorkspace.h"

#include "audio/engine/PadAuditionEngine.h"
#include "audio/engine/PadAuditionEngineOptions.h"
#include "domain/ProjectModel.h"
#include "runtime/EngineSessionSequencer.h"
#include "runtime/ProjectSession.h"
#include "sequencer/Pattern.h"
#include "sequencer/SequencerPatternEngine.h"
#include "tests/ui/sequencer/PianoRollTestSupport.h"
#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace nolk::test
{

class PianoWorkspaceFixture : public ::testing::Test
{
protected:
    // The gesture callbacks are in place before the page gets its engine. They append to one list,
    // so a test can check the order of begins and ends as well as their number.
    PianoWorkspaceFixture()
    {
        page = std::make_unique<desktop::DesktopPianoWorkspace>(theme, session);
        page->onUndoGestureBegin = [this] { gestures.push_back("begin"); };
        page->onUndoGestureEnd = [this] { gestures.push_back("end"); };
        page->setSize(1280, 500);
        page->setVisible(true);
        page->setUiActive(true);
        page->setAuditionEngine(engine.get());
    }

    // Members are destroyed in reverse order, which would take gestures before the page whose
    // callbacks write to it. Resetting the page here ends it while the list still exists.
    ~PianoWorkspaceFixture() override { page.reset(); }

    sequencer::SequencerPatternEngine& patterns() { return engine->sequencerPatternEngine(); }
    ui::sequencer::PianoRollComponent& roll() { return page->pianoRoll(); }

    std::uint64_t addPattern(int group, const juce::String& name)
    {
        const auto id = patterns().createPattern(group, name);
        // The pattern was created past the page, so the session is told that the sequencer state
        // changed.
        session.markSequencerStateDirty(sequencer, false);
        return id;
    }

    // Takes the index counted from 0 and returns a copy, empty when the edited pattern has no
    // phrase for that pad.
    std::vector<sequencer::PadEvent> eventsOfPad(int globalPadIndex)
    {
        if (const auto* phrase = patterns().findPadPhrase(page->getEditedPatternId(), globalPadIndex))
            return phrase->events;
        return {};
    }

    std::vector<std::uint64_t> shownIds()
    {
        std::vector<std::uint64_t> ids;
        for (const auto& note : roll().getNotes())
            ids.push_back(note.id);
        return ids;
    }

    // A press and release on the roll at a tick's x and a key's row.
    void clickRoll(std::int64_t tick, int key)
    {
        // Truncating and adding 1 lands just right of the tick: an x of 80.4 becomes 81.
        const juce::Point<int> p { static_cast<int>(roll().xForTick(static_cast<double>(tick))) + 1,
                                   roll().rowTop(key) + 9 };
        roll().mouseDown(mouseEventOn(roll(), p, p));
        roll().mouseUp(mouseEventOn(roll(), p, p));
    }

    // Declared first, so JUCE is set up before the members below and shut down after them.
    juce::ScopedJuceInitialiser_GUI juce;
    ui::ThemeSettings theme;
    std::unique_ptr<audio::PadAuditionEngine> engine =
        std::make_unique<audio::PadAuditionEngine>(audio::PadAuditionEngineOptions {});
    // Holds on to the engine by reference, so the engine has to be declared above it.
    runtime::EngineSessionSequencer sequencer { *engine };
    runtime::ProjectSession session { domain::createDefaultDesktopProject() };
    std::unique_ptr<desktop::DesktopPianoWorkspace> page;
    std::vector<juce::String> gestures;
};

} // namespace nolk::test
