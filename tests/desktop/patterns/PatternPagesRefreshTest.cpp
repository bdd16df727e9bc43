// The STEPS and PIANO pages when the sequencer state they showed is replaced (a load): each shows
// a pattern of the selected group without writing anything, so what a sequence plays, the current
// pattern and the model's generation stay as they were loaded.
#include "desktop/patterns/DesktopPianoWorkspace.h"
#include "desktop/patterns/DesktopStepsWorkspace.h"

#include "audio/engine/PadAuditionEngine.h"
#include "audio/engine/PadAuditionEngineOptions.h"
#include "domain/PlaybackTarget.h"
#include "domain/ProjectModel.h"
#include "runtime/EngineSessionSequencer.h"
#include "runtime/ProjectSession.h"
#include "sequencer/Sequence.h"
#include "sequencer/SequencerPatternEngine.h"
#include "sequencer/SequencerSequenceEngine.h"
#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace nolk::test
{
namespace
{
using Slot = sequencer::SequencePatternSlot;

// A state in which group A has PATTERN 1 (1 bar) and PATTERN 2 (2 bars), and sequence 1's lane A
// holds PATTERN 2 alone; the current pattern is `current` (1 or 2), or none for 0.
struct ReplacedState
{
    std::string json;
    // Pattern ids as the building engine issued them; the test expects the same ids after the JSON
    // is loaded into another engine.
    std::uint64_t first = 0, second = 0;
    std::vector<Slot> slots;
};

// Builds the state in an engine of its own that is gone on return, so it reaches the engine under
// test only as JSON. The checks are EXPECT because ASSERT cannot be used in a function that
// returns a value.
ReplacedState replacedState(int current)
{
    const auto engine = std::make_unique<audio::PadAuditionEngine>(audio::PadAuditionEngineOptions {});
    auto& patterns = engine->sequencerPatternEngine();
    ReplacedState state;
    state.first = patterns.createPattern(0, "PATTERN 1");
    state.second = patterns.createPattern(0, "PATTERN 2");
    EXPECT_TRUE(patterns.setPatternBars(state.first, 1));
    EXPECT_TRUE(patterns.setPatternBars(state.second, 2));
    auto& sequences = engine->sequencerSequenceEngine();
    EXPECT_TRUE(sequences.addPatternClipToGroup(patterns, 1, 0, state.second, 0));
    // A copy, since the sequence it comes from is destroyed with this engine.
    state.slots = sequences.findSequence(1)->patternSlots;
    if (current != 0)
        EXPECT_TRUE(engine->setSequencerActivePatternId(current == 1 ? state.first : state.second));
    runtime::EngineSessionSequencer sequencer { *engine };
    state.json = sequencer.saveSequencerStateJson();
    return state;
}

// Hides the page's type behind two functions so that one loop can run both pages.
struct PatternPageMaker
{
    const char* name;
    std::function<std::unique_ptr<juce::Component>(ui::ThemeSettings&, runtime::ProjectSession&, audio::PadAuditionEngine&)>
        make;
    // Casts the component back to the maker's own page type, so it may only be given a component
    // that the same maker's make returned.
    std::function<std::uint64_t(juce::Component&)> editedPattern;
};

template <typename Page>
PatternPageMaker patternPageMaker(const char* name)
{
    return { name,
             [](ui::ThemeSettings& theme, runtime::ProjectSession& session, audio::PadAuditionEngine& engine) {
                 // The page is sized, visible, active and attached to the engine before it is
                 // handed over, so it is already showing the old state when the test replaces it.
                 auto page = std::make_unique<Page>(theme, session);
                 page->setSize(1280, 400);
                 page->setVisible(true);
                 page->setUiActive(true);
                 page->setAuditionEngine(&engine);
                 return std::unique_ptr<juce::Component>(std::move(page));
             },
             [](juce::Component& page) { return static_cast<Page&>(page).getEditedPatternId(); } };
}

// For each page and case: show the page on an empty default state, load another state beneath it,
// announce the change, then check that the page followed and that nothing else moved.
TEST(PatternPagesRefreshTest, AReplacedStateIsShownWithoutRewritingTheSequenceOrTheCurrentPattern)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    const auto sequenceOne = domain::PlaybackTarget::sequence(*domain::SequenceNumber::from(1));
    struct Case
    {
        const char* name;
        domain::PlaybackTarget target;
        int current;
        int shown;
    };
    // In the first case sequence 1 holds only PATTERN 2 while the page is expected to show PATTERN
    // 1. A page that made its shown pattern current, or put it into the playing sequence, would be
    // caught by the slot and current pattern checks.
    const Case cases[] {
        { "a sequence plays, no current pattern", sequenceOne, 0, 1 },
        { "a sequence plays, PATTERN 2 current", sequenceOne, 2, 2 },
        { "patterns play, no current pattern", domain::PlaybackTarget::pattern(), 0, 1 },
        { "the song plays, PATTERN 2 current", domain::PlaybackTarget::song(), 2, 2 },
    };
    for (const auto& page : { patternPageMaker<desktop::DesktopStepsWorkspace>("STEPS"),
                              patternPageMaker<desktop::DesktopPianoWorkspace>("PIANO") })
        for (const auto& c : cases)
        {
            SCOPED_TRACE(std::string(page.name) + ", " + c.name);
            ui::ThemeSettings theme;
            // Declared before the session and the page, so that it is destroyed after them; the
            // page was given a plain pointer to it.
            const auto engine = std::make_unique<audio::PadAuditionEngine>(audio::PadAuditionEngineOptions {});
            runtime::EngineSessionSequencer sequencer { *engine };
            runtime::ProjectSession session { domain::createDefaultDesktopProject() };
            const auto shownPage = page.make(theme, session, *engine);
            session.setActivePlaybackTarget(c.target);

            const auto state = replacedState(c.current);
            ASSERT_TRUE(sequencer.loadSequencerStateJson(state.json));
            // Both values are read after the load but before the announcement, so the comparisons
            // below measure only what the announcement and the page's response change.
            const auto current = engine->getSequencerPlaybackPatternId();
            const auto generation = session.getModelGeneration();
            // Tells the session that the sequencer state changed. No message loop runs between
            // this and the checks, so the page has to be up to date by the time its edited pattern
            // is asked for.
            session.markSequencerStateDirty();

            EXPECT_EQ(page.editedPattern(*shownPage), c.shown == 1 ? state.first : state.second);
            EXPECT_EQ(engine->sequencerSequenceEngine().findSequence(1)->patternSlots, state.slots);
            EXPECT_EQ(engine->getSequencerPlaybackPatternId(), current);
            EXPECT_EQ(session.getModelGeneration(), generation);
        }
}

} // namespace
} // namespace nolk::test
