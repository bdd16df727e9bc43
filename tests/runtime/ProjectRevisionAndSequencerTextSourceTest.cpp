// The session's counters of how far the project moved, and where the sequencer text a save
// writes comes from when the engine refused the loaded one.
#include "domain/ProjectModel.h"
#include "runtime/SequencerTextSource.h"
#include "runtime/ProjectRevision.h"
#include "tests/runtime/FakeSequencerEngine.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace nolk::runtime
{
namespace
{

// The steps build on one another, so a row's numbers are running totals. Only markChanged both
// dirties the project and advances the generation: markDirty leaves the generation at 1, and the
// final two edits take it from 2 to 4.
TEST(ProjectRevisionTest, EachStepMovesOnlyWhatItNames)
{
    struct Step
    {
        const char* what;
        std::function<void(ProjectRevision&)> apply;
        bool dirty;
        std::uint32_t generation;
        std::uint32_t replacements;
    };
    // One revision through all the steps, each row the state after it.
    const std::vector<Step> steps {
        { "an edit", [](ProjectRevision& r) { r.markChanged(); }, true, 1, 0 },
        { "saved", [](ProjectRevision& r) { r.setDirty(false); }, false, 1, 0 },
        { "a change outside the model", [](ProjectRevision& r) { r.markDirty(); }, true, 1, 0 },
        { "the files moved", [](ProjectRevision& r) { r.advanceGeneration(); }, true, 2, 0 },
        { "a whole project replaced", [](ProjectRevision& r) { r.countWholeProjectReplacement(); }, true, 2, 1 },
        { "loaded clean", [](ProjectRevision& r) { r.setDirty(false); }, false, 2, 1 },
        { "two edits", [](ProjectRevision& r) { r.markChanged(); r.markChanged(); }, true, 4, 1 },
    };
    ProjectRevision revision;
    EXPECT_FALSE(revision.isDirty());
    EXPECT_EQ(revision.modelGeneration(), 0u);
    for (const auto& step : steps)
    {
        // Names the row in a failure message, since the expectations in the loop are the same
        // lines for every step.
        SCOPED_TRACE(step.what);
        step.apply(revision);
        EXPECT_EQ(revision.isDirty(), step.dirty);
        EXPECT_EQ(revision.modelGeneration(), step.generation);
        EXPECT_EQ(revision.wholeProjectReplacementCount(), step.replacements);
    }
}

TEST(SequencerTextSourceTest, ARefusedTextIsSavedUntouchedUntilTheEnginesStateIsStored)
{
    test::FakeSequencerEngine engine;
    engine.state = "{\"patterns\": []}";
    auto project = domain::createDefaultDesktopProject();
    project.setSequencerStateJson("{\"refused\": true}");
    const auto engineText = engine.saveSequencerStateJson();
    // The two texts have to differ, or the checks below could not tell which source textForSaving
    // used.
    ASSERT_NE(engineText, project.sequencerStateJson());

    SequencerTextSource text;
    EXPECT_EQ(text.textForSaving(project, &engine), engineText) << "nothing kept: the engine's state";
    EXPECT_EQ(text.textForSaving(project, nullptr), project.sequencerStateJson()) << "without an engine";

    text.keepRefusedText();
    EXPECT_TRUE(text.isKeptFromLoad());
    // The kept text wins even though an engine is passed, so a save does not overwrite patterns
    // the engine could not read with the engine's own.
    EXPECT_EQ(text.textForSaving(project, &engine), "{\"refused\": true}");

    // Copies the engine's state into the project and ends the keeping. From here the refused text
    // is gone from the project, and both sources agree.
    text.storeEngineState(project, engine);
    EXPECT_FALSE(text.isKeptFromLoad());
    EXPECT_EQ(project.sequencerStateJson(), engineText);
    EXPECT_EQ(text.textForSaving(project, &engine), engineText);

    text.keepRefusedText();
    // Ends the keeping without an engine and without being given the project, so unlike
    // storeEngineState it cannot change the project's text.
    text.forget();
    EXPECT_FALSE(text.isKeptFromLoad());
}

} // namespace
} // namespace nolk::runtime
