// A chain of 100 edits of every kind of step (project gestures for the tempo and a pad's level,
// pad steps, sequencer gestures for steps and a clip's place), each one undo step, in the real
// controller: undoing them all gives back the saved package byte for byte, and redoing them all
// the package as it was saved after the edits. Steps share what they did not change with the
// project and with each other, so this is what proves that sharing changed nothing they hold.
#include "tests/desktop/undo/ProjectUndoControllerFixture.h"

#include "runtime/ProjectSession.h"
#include "sequencer/SequencerArrangementEngine.h"
#include "sequencer/SequencerPatternEngine.h"
#include "tests/support/IsolatedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace nolk::test
{
namespace
{

// The library the controller saves into, under a home of the test's own: set up before the
// controller, which finds its library when it is made.
struct UndoChainHome
{
    TemporaryFolder root;
    IsolatedEnvironment environment { root };
};

class UndoChainSavedPackageTest : protected UndoChainHome, public ProjectUndoControllerFixture
{
protected:
    // Every file of the saved package by its path inside it.
    std::map<std::string, juce::MemoryBlock> savedPackage()
    {
        const auto saved = session().saveCurrentProject(&sequencer());
        EXPECT_TRUE(saved.ok) << saved.message;
        const auto package = session().getCurrentProjectLocation();
        std::map<std::string, juce::MemoryBlock> files;
        for (const auto& entry : juce::RangedDirectoryIterator(package, true, "*", juce::File::findFiles))
        {
            juce::MemoryBlock bytes;
            entry.getFile().loadFileAsData(bytes);
            files[entry.getFile().getRelativePathFrom(package).toStdString()] = std::move(bytes);
        }
        return files;
    }

    // Edit `index` of the chain, recorded as one step.
    void edit(int index)
    {
        const auto steps = undoNames().size();
        const auto round = index / 4;
        switch (index % 4)
        {
            case 0:
                impl().beginProjectSnapshotUndoGesture("Change TEMPO");
                ASSERT_TRUE(session().setSequencerTempoBpm(sequencer(), 100.0 + round));
                impl().finishProjectSnapshotUndoGesture({});
                break;
            case 1:
                recordPadStep(round % 2 == 0 ? firstPad : secondPad, 40 + round);
                break;
            case 2:
            {
                impl().beginProjectSnapshotUndoGesture("Change MIXER");
                const domain::PadTrackId pad { domain::GroupId { static_cast<std::uint16_t>(1 + round % 8) },
                                               static_cast<std::uint16_t>(1 + round % 16) };
                auto mix = session().findPadTrack(pad)->mixState();
                mix.levelDecibels = -1.0 - round;
                ASSERT_TRUE(session().setPadMixState(pad, mix));
                impl().finishProjectSnapshotUndoGesture({});
                break;
            }
            default:
            {
                impl().beginSequencerUndoGesture(round % 2 == 0 ? "Edit steps" : "Move CLIP");
                auto& patterns = core().engine->sequencerPatternEngine();
                if (round % 2 == 0)
                    ASSERT_NE(patterns.addEvent(pattern, 3, 24 * (round % 16), sequencer::PadEventDefaults {}), 0u);
                else
                    ASSERT_TRUE(core().engine->sequencerArrangement().moveSequenceBlock(block, 384 * (1 + round)));
                session().markSequencerStateDirty(sequencer(), false);
                impl().finishSequencerUndoGesture();
                break;
            }
        }
        ASSERT_EQ(undoNames().size(), steps + 1) << "edit " << index;
    }

    std::uint64_t pattern = 0;
    std::uint64_t block = 0;
};

TEST_F(UndoChainSavedPackageTest, UndoingAMixedChainOfAHundredStepsGivesBackTheSavedPackageByteForByte)
{
    // A project with a pattern on the song, saved, and its history empty as after a load.
    ASSERT_TRUE(session().createSequencerPattern(sequencer(), "Verse", pattern));
    auto& patterns = core().engine->sequencerPatternEngine();
    ASSERT_NE(patterns.addEvent(pattern, 0, 0, sequencer::PadEventDefaults {}), 0u);
    block = core().engine->sequencerArrangement().createSequenceBlockFromPattern(patterns, pattern, 0);
    ASSERT_NE(block, 0u);
    session().markSequencerStateDirty(sequencer(), false);
    ASSERT_TRUE(session().saveCurrentProjectAs("Chain", &sequencer()).ok);
    ASSERT_TRUE(session().getCurrentProjectLocation().isAChildOf(root.file("home")));
    undo().clearHistory();
    impl().refreshAfterUndoRedo();
    const auto before = savedPackage();
    ASSERT_FALSE(before.empty());

    constexpr int edits = 100;
    for (int index = 0; index < edits; ++index)
        ASSERT_NO_FATAL_FAILURE(edit(index));
    const auto after = savedPackage();
    ASSERT_NE(after, before);

    for (int index = 0; index < edits; ++index)
    {
        ASSERT_TRUE(undo().undo()) << "undo " << index;
        impl().refreshAfterUndoRedo();
    }
    EXPECT_FALSE(undo().canUndo());
    EXPECT_TRUE(savedPackage() == before) << "undoing every step gives back the package saved before them";

    for (int index = 0; index < edits; ++index)
    {
        ASSERT_TRUE(undo().redo()) << "redo " << index;
        impl().refreshAfterUndoRedo();
    }
    EXPECT_TRUE(savedPackage() == after) << "redoing every step gives back the package saved after them";
}

} // namespace
} // namespace nolk::test
