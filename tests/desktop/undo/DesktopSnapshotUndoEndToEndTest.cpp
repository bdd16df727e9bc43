// A project package on disk, loaded into the real controller: a pad edit and a pattern edit
// become undo steps, the Edit menu's undo reverts both, and the saved project.json holds the
// pads and sequencer state of the project as loaded again.
#include "desktop/controller/DesktopPlayerComponent.h"
#include "tests/desktop/DesktopControllerFixture.h"
#include "tests/desktop/DesktopPlayerComponentTestAccess.h"

#include "project/ProjectLibraryService.h"
#include "runtime/EngineSessionSequencer.h"
#include "sequencer/PadEventDefaults.h"
#include "sequencer/SequencerPatternEngine.h"
#include "tests/support/GeneratedSampleFiles.h"

#include <gtest/gtest.h>

namespace nolk::test
{
namespace
{
using desktop::DesktopPlayerComponentTestAccess;

const domain::PadTrackId kickPad { domain::GroupId { 1 }, 1 };

// The pads and sequencer state of a saved project, as text that compares field by field.
struct SavedParts
{
    juce::String groups;
    juce::String sequencerState;
};

SavedParts readSavedParts(const juce::File& package)
{
    const auto root = juce::JSON::parse(package.getChildFile("project.json"));
    return { juce::JSON::toString(root.getProperty("groups", {}), true),
             juce::JSON::toString(root.getProperty("SequencerState", {}), true) };
}

class DesktopSnapshotUndoEndToEndTest : public DesktopControllerFixture
{
protected:
    // A package with a sample on GROUP A PAD 01 and a pattern with one event, written by a
    // session and engine of its own.
    juce::File writePackage()
    {
        project::ProjectLibraryOptions options;
        options.libraryDirectory = folder.file("library");
        options.operationsDirectory = folder.file("operations");
        const auto wav = folder.file("kick.wav");
        EXPECT_TRUE(GeneratedSampleFiles::writeSineWav(wav, 48000.0, 2, 24000));

        auto engine = std::make_unique<audio::PadAuditionEngine>(audio::PadAuditionEngineOptions {});
        runtime::EngineSessionSequencer sequencer { *engine };
        runtime::ProjectSession writer { domain::createDefaultDesktopProject(), project::ProjectLibraryService { options } };
        EXPECT_TRUE(writer.replacePadSampleFromDroppedFile(kickPad, wav, nullptr, {}, true).ok);
        std::uint64_t pattern = 0;
        EXPECT_TRUE(writer.createSequencerPattern(sequencer, "Groove", pattern));
        EXPECT_TRUE(writer.toggleSequencerStep(sequencer, pattern, 0, 0, sequencer::PadEventDefaults {}));
        const auto saved = writer.saveCurrentProjectAs("Groove", &sequencer);
        EXPECT_TRUE(saved.ok) << saved.message;
        return writer.getCurrentProjectLocation();
    }
};

TEST_F(DesktopSnapshotUndoEndToEndTest, EditsOfALoadedProjectUndoneFromTheEditMenuSaveAsTheOriginal)
{
    const auto package = writePackage();
    const auto original = readSavedParts(package);
    ASSERT_TRUE(original.groups.contains("kick")) << original.groups;

    auto controller = makeController({ { "Fake device", {} } });
    auto& core = DesktopPlayerComponentTestAccess::core(*controller);
    auto& impl = DesktopPlayerComponentTestAccess::controllerImpl(*controller);
    auto& session = core.session;
    // On a sequencer page, where the load's own sequencer notification must record nothing.
    DesktopPlayerComponentTestAccess::activeLowerPage(impl) = desktop::Page::STEPS;
    const auto loaded = session.loadProjectFromLocation(package, &core.sessionSequencer);
    ASSERT_TRUE(loaded.ok) << loaded.message;
    EXPECT_FALSE(controller->canUndoFromEditMenu());
    // The STEPS page makes the pattern it shows the one that plays: that choice is no edit,
    // so the baseline is the project as saved right after the load.
    ASSERT_TRUE(session.saveCurrentProject(&core.sessionSequencer).ok);
    const auto asLoaded = readSavedParts(package);
    EXPECT_EQ(asLoaded.groups, original.groups);
    EXPECT_FALSE(controller->canUndoFromEditMenu());

    ASSERT_TRUE(session.setPadSampleRegion(kickPad, { 0.2, 0.8 }));
    const auto pattern = core.engine->sequencerPatternEngine().getPatternIdAt(0);
    impl.beginSequencerUndoGesture("Add steps");
    ASSERT_TRUE(session.toggleSequencerStep(core.sessionSequencer, pattern, 0, 4, sequencer::PadEventDefaults {}));
    ASSERT_TRUE(session.toggleSequencerStep(core.sessionSequencer, pattern, 1, 8, sequencer::PadEventDefaults {}));
    impl.finishSequencerUndoGesture();
    EXPECT_EQ(core.undoService.visibleUndoNames(),
              (std::vector<juce::String> { "Change START/END for GROUP A PAD 01", "Add steps" }));

    ASSERT_TRUE(controller->canUndoFromEditMenu());
    controller->undoFromEditMenu();
    controller->undoFromEditMenu();
    EXPECT_FALSE(controller->canUndoFromEditMenu());
    EXPECT_TRUE(controller->canRedoFromEditMenu());

    const auto saved = session.saveCurrentProject(&core.sessionSequencer);
    ASSERT_TRUE(saved.ok) << saved.message;
    const auto afterUndo = readSavedParts(package);
    EXPECT_EQ(afterUndo.groups, asLoaded.groups);
    EXPECT_EQ(afterUndo.sequencerState, asLoaded.sequencerState);

    // Redo from the menu brings both edits back, and a save keeps them.
    controller->redoFromEditMenu();
    controller->redoFromEditMenu();
    ASSERT_TRUE(session.saveCurrentProject(&core.sessionSequencer).ok);
    const auto afterRedo = readSavedParts(package);
    EXPECT_NE(afterRedo.groups, asLoaded.groups);
    EXPECT_NE(afterRedo.sequencerState, asLoaded.sequencerState);
    EXPECT_EQ(session.findPadTrack(kickPad)->source().audioSample->playback.region.startNormalized, 0.2);
}

} // namespace
} // namespace nolk::test
