// The application's one undo history: every listed step is one whole step of the manager, the
// lists stay short, failures empty them, and nothing is recorded off the message thread.
#include "desktop/controller/DesktopUndoRedoService.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace
{
using nolk::desktop::DesktopUndoRedoService;

// An edit of one number, already applied when it is recorded: the first perform only answers.
class ValueEdit final : public juce::UndoableAction
{
public:
    // The number is held by reference and touched only by perform and undo, so it must last until
    // the final one of those calls. The action itself may outlive it, because the destructor
    // touches nothing but the flag.
    ValueEdit(int& valueToEdit, int beforeValue, int afterValue, bool* destroyed = nullptr)
        : value(valueToEdit), before(beforeValue), after(afterValue), destroyedFlag(destroyed)
    {
    }
    ~ValueEdit() override
    {
        // The flag belongs to the test and must outlive the action. Most edits pass none, hence
        // the null check.
        if (destroyedFlag != nullptr)
            *destroyedFlag = true;
    }

    bool perform() override
    {
        // Recording makes the manager call perform once although the number has already changed.
        // That call uses up the mark and leaves the number alone; each later call is a redo and
        // assigns the new value.
        if (alreadyApplied)
        {
            alreadyApplied = false;
            return true;
        }
        value = after;
        return true;
    }
    bool undo() override
    {
        // The old value is assigned, not subtracted, so the edits of one step must be undone
        // newest first. For 1 to 2, 2 to 3 and 3 to 4, the result is 1 only if the first edit is
        // reverted last.
        value = before;
        return true;
    }
    int getSizeInUnits() override { return 1; }

private:
    int& value;
    int before, after;
    bool* destroyedFlag;
    bool alreadyApplied = true;
};

// Gives each test a fresh service, a number to edit and a count of history notifications. The
// helpers change the number first and record afterwards, as recordAlreadyPerformed expects.
class DesktopUndoRedoServiceTest : public ::testing::Test
{
protected:
    DesktopUndoRedoServiceTest()
    {
        service.historyChangedCallback = [this] { ++historyChanges; };
    }

    // Applies value + 1 and records it as one step of its own.
    bool step(const juce::String& name)
    {
        // The post-increment keeps the old value while the number already holds the new one. With
        // value at 4, before is 4 and the edit is recorded as 4 to 5.
        const int before = value++;
        return service.recordAlreadyPerformed(std::make_unique<ValueEdit>(value, before, value), name,
                                              DesktopUndoRedoService::asNewStep);
    }
    // Applies value + 1 into the open step.
    bool extend(const juce::String& name)
    {
        // Same arithmetic as in step, but the edit joins the transaction that is open instead of
        // starting one. The name may be empty while a gesture is still running.
        const int before = value++;
        return service.recordAlreadyPerformed(std::make_unique<ValueEdit>(value, before, value), name,
                                              DesktopUndoRedoService::intoOpenStep);
    }

    // Declared before the service so that JUCE is running when the service is built and until it
    // is destroyed. It also makes the test's own thread the message thread, the one that may
    // record.
    juce::ScopedJuceInitialiser_GUI juce;
    DesktopUndoRedoService service;
    int value = 0;
    int historyChanges = 0;
};

TEST_F(DesktopUndoRedoServiceTest, KeepsTheNewestHundredNamesAndOffersNoUndoBeyondThem)
{
    // One step more than the list holds, so the oldest name has to drop out and the number ends at
    // 101.
    for (int i = 1; i <= 101; ++i)
        ASSERT_TRUE(step("Step " + juce::String(i)));

    ASSERT_EQ(service.visibleUndoNames().size(), 100u);
    EXPECT_EQ(service.visibleUndoNames().front(), "Step 2");
    EXPECT_EQ(service.visibleUndoNames().back(), "Step 101");
    EXPECT_EQ(service.undoNamesNewestFirst().front(), "Step 101");

    // A hundred undos use up the listed steps and take the number from 101 to 1. The edit from 0
    // to 1 stays in the manager, yet the service refuses it because it has no listed name.
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(service.undo());
    EXPECT_EQ(value, 1) << "the oldest step is still in the manager";
    EXPECT_TRUE(service.undoManager.canUndo());
    EXPECT_FALSE(service.canUndo());
    EXPECT_FALSE(service.undo());
    EXPECT_EQ(value, 1);
    EXPECT_EQ(service.visibleRedoNames().size(), 100u);
}

TEST_F(DesktopUndoRedoServiceTest, RecordingsIntoOneOpenStepAreOneEntryUndoneAtOnce)
{
    // A gesture opens a provisional step, three recordings join it, the last names it.
    ASSERT_TRUE(step("Before"));
    // Opened on the manager directly, so the service learns of the step only through the
    // recordings that follow. The provisional name never reaches the list.
    service.undoManager.beginNewTransaction("Drag");
    ASSERT_TRUE(extend({}));
    ASSERT_TRUE(extend({}));
    ASSERT_TRUE(extend("Change LEVEL from 0 to 3"));

    EXPECT_EQ(service.visibleUndoNames(), (std::vector<juce::String> { "Before", "Change LEVEL from 0 to 3" }));
    EXPECT_EQ(value, 4);

    // One undo reverts three edits, from 4 back to 1, the value that "Before" left.
    ASSERT_TRUE(service.undo());
    EXPECT_EQ(value, 1) << "the whole step is reverted";
    EXPECT_EQ(service.visibleUndoNames(), (std::vector<juce::String> { "Before" }));
    EXPECT_EQ(service.visibleRedoNames(), (std::vector<juce::String> { "Change LEVEL from 0 to 3" }));

    ASSERT_TRUE(service.redo());
    EXPECT_EQ(value, 4);
    EXPECT_EQ(service.visibleUndoNames().back(), "Change LEVEL from 0 to 3");
}

TEST_F(DesktopUndoRedoServiceTest, GoingToARowRevertsThatStepAndEveryNewerOne)
{
    for (int i = 1; i <= 5; ++i)
        ASSERT_TRUE(step("Step " + juce::String(i)));

    // Cleared so that the count below covers the jump alone and not the five recordings.
    historyChanges = 0;
    // Row 0 is step 5, row 2 is step 3: the state before step 3 has value 2.
    ASSERT_TRUE(service.goToUndoStepAt(2));
    EXPECT_EQ(value, 2);
    EXPECT_EQ(historyChanges, 1) << "one notification for the three steps";
    // The redo list grows in the order of undoing, so its last entry is the step to redo next.
    // That is "Step 3", which takes the number from 2 to 3.
    EXPECT_EQ(service.visibleUndoNames(), (std::vector<juce::String> { "Step 1", "Step 2" }));
    EXPECT_EQ(service.visibleRedoNames(), (std::vector<juce::String> { "Step 5", "Step 4", "Step 3" }));

    ASSERT_TRUE(service.redo());
    EXPECT_EQ(value, 3);
}

TEST_F(DesktopUndoRedoServiceTest, RowsOutsideTheListChangeNothing)
{
    for (int i = 1; i <= 3; ++i)
        ASSERT_TRUE(step("Step " + juce::String(i)));
    historyChanges = 0;

    // With three steps the valid rows are 0 to 2. The values tried are one below the range, the
    // first past it and one further on.
    for (const int row : { -1, 3, 4 })
    {
        EXPECT_FALSE(service.goToUndoStepAt(row)) << row;
        EXPECT_EQ(value, 3) << row;
        EXPECT_EQ(service.visibleUndoNames().size(), 3u) << row;
    }
    EXPECT_EQ(historyChanges, 0);

    ASSERT_TRUE(service.goToUndoStepAt(0));
    EXPECT_EQ(value, 2) << "row 0 is one undo";
}

TEST_F(DesktopUndoRedoServiceTest, AStepWithoutAnyNameIsListedUnderTheFallbackName)
{
    ASSERT_TRUE(step({}));
    EXPECT_EQ(service.visibleUndoNames(), (std::vector<juce::String> { DesktopUndoRedoService::unnamedStepName }));
    ASSERT_TRUE(service.undo());
    EXPECT_EQ(value, 0);
}

TEST_F(DesktopUndoRedoServiceTest, ANewStepAfterAnUndoEmptiesTheRedoList)
{
    ASSERT_TRUE(step("One"));
    ASSERT_TRUE(step("Two"));
    ASSERT_TRUE(service.undo());
    ASSERT_TRUE(service.canRedo());

    // "Two" was undone and could be redone until now; recording "Three" discards it, so "One" is
    // followed directly by "Three".
    ASSERT_TRUE(step("Three"));
    EXPECT_TRUE(service.visibleRedoNames().empty());
    EXPECT_FALSE(service.canRedo());
    EXPECT_EQ(service.visibleUndoNames(), (std::vector<juce::String> { "One", "Three" }));
}

TEST_F(DesktopUndoRedoServiceTest, AFailedUndoEmptiesBothLists)
{
    ASSERT_TRUE(step("One"));
    ASSERT_TRUE(step("Two"));
    // Leaves "One" to undo and "Two" to redo, so both lists have something to lose.
    ASSERT_TRUE(service.undo());
    // Something emptied the manager behind the lists' back.
    service.undoManager.clearUndoHistory();
    historyChanges = 0;

    // The list still offers "One" but the manager has nothing left, so the undo fails. Both lists
    // are emptied with a single notification.
    EXPECT_FALSE(service.undoVisibleStep());
    EXPECT_TRUE(service.visibleUndoNames().empty());
    EXPECT_TRUE(service.visibleRedoNames().empty());
    EXPECT_EQ(historyChanges, 1);
    EXPECT_FALSE(service.canUndo());
    EXPECT_FALSE(service.canRedo());
}

TEST_F(DesktopUndoRedoServiceTest, UndoNeedsAVisibleName)
{
    ASSERT_TRUE(step("One"));
    service.clearHistory();
    // The manager can undo again, but nothing is listed.
    int other = 0;
    // The manager takes ownership of the raw pointer. The action outlives the local number, which
    // is harmless here because it is neither undone nor redone.
    ASSERT_TRUE(service.undoManager.perform(new ValueEdit(other, 0, 1)));
    ASSERT_TRUE(service.undoManager.canUndo());
    EXPECT_FALSE(service.undo());
    EXPECT_FALSE(service.canUndo());
}

TEST_F(DesktopUndoRedoServiceTest, RecordingOffTheMessageThreadIsRefused)
{
    // Both flags start at the opposite of the expected result, so the checks cannot pass unless
    // the worker really ran.
    bool destroyed = false;
    bool recorded = true;
    std::thread worker([&] {
        recorded = service.recordAlreadyPerformed(std::make_unique<ValueEdit>(value, 0, 1, &destroyed), "Worker",
                                                  DesktopUndoRedoService::asNewStep);
    });
    // Joining first makes the worker's writes visible and keeps the checks from racing with them.
    worker.join();

    EXPECT_FALSE(recorded);
    EXPECT_TRUE(destroyed) << "the action is destroyed unrecorded";
    EXPECT_FALSE(service.undoManager.canUndo());
    EXPECT_TRUE(service.visibleUndoNames().empty());
    EXPECT_EQ(historyChanges, 0);

    // A null action is refused on the message thread as well.
    EXPECT_FALSE(service.recordAlreadyPerformed(nullptr, "Empty", DesktopUndoRedoService::asNewStep));
}

} // namespace
