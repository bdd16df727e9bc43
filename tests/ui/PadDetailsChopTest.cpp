// Chop editing in the pad editor: the chop page's TYPE and SLICES/SENS steppers, SPLIT, DETECT on
// its worker, the sensitivity memory and the chop page's RESET rows.
#include "tests/ui/PadEditorSessionFixture.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using namespace nolk;
using ChopType = ui::PadDetailsComponent::ChopCreationType;

// Jobs given to the editor's detection executor pile up in `held`, so a test can look at the page
// between a request and its result. The stored chop, read back through `cues` and `mode`, shows
// what really reached the session, while `value` shows what the page claims.
class PadDetailsChopTest : public test::PadEditorSessionFixture
{
protected:
    // An expanded editor in chop mode on pad 1 (5 manual cues), whose detections wait in `held`.
    void SetUp() override
    {
        PadEditorSessionFixture::SetUp();
        build(true);
        // Has to be set before the first step to DETECT, or that detection would not wait for the
        // test.
        editor->setChopDetectExecutor([this](std::function<void()> job) { held.push_back(std::move(job)); });
        giveSample(pad1, [](domain::AudioSampleSource& source) {
            source.chop.cueCount = 5;
            for (int i = 0; i < 5; ++i)
                source.chop.cuePositionsNormalized[static_cast<std::size_t>(i)] = i * 0.2;
        });
        editor->onActiveChopSliceChanged = [this](domain::PadTrackId, int slice) { activeSlices.push_back(slice); };
        editor->setChopModeActive(true);
        ASSERT_TRUE(editor->isChopParameterPage());
    }

    // Runs the held detections on another thread and waits for their results to be delivered.
    void releaseDetections()
    {
        // The list is moved out before anything runs, so a detection queued meanwhile lands in
        // `held` and does not disturb the loop. The clear gives the moved-from vector a known
        // state.
        auto jobs = std::move(held);
        held.clear();
        // Joining at once runs the jobs one by one in the order they were requested, each away
        // from the test's thread.
        for (auto& job : jobs)
            std::thread(job).join();
        test::InProcessGuiTest::pumpPendingMessages();
    }

    // An invalid id, as in the default argument, stands for pad 1. The result is a copy of the
    // first `cueCount` positions, so a list taken earlier can be compared with the store after a
    // change.
    std::vector<double> cues(const domain::PadTrackId& id = {})
    {
        const auto& chop = stored(id.isValid() ? id : pad1).chop;
        return { chop.cuePositionsNormalized.begin(), chop.cuePositionsNormalized.begin() + chop.cueCount };
    }

    domain::ChopCreationMode mode() { return stored(pad1).chop.creationMode; }

    std::vector<std::function<void()>> held;
    std::vector<int> activeSlices;
};

TEST_F(PadDetailsChopTest, SplitStepsStoreEqualSlicesAndStopAt2And64)
{
    EXPECT_EQ(label(1), "TYPE");
    EXPECT_EQ(value(1), "MANUAL");
    step(1, 1);
    EXPECT_EQ(value(1), "SPLIT");
    EXPECT_EQ(label(2), "SLICES");
    EXPECT_EQ(value(2), "16");
    std::vector<double> sixteen;
    // 1/16 is exact in binary, so the lists can be compared with == and need no tolerance.
    for (int i = 0; i < 16; ++i)
        sixteen.push_back(i * 0.0625);
    EXPECT_EQ(cues(), sixteen);
    EXPECT_EQ(mode(), domain::ChopCreationMode::split);
    EXPECT_EQ(editor->getActiveChopSlice(), std::optional<int>(1));
    EXPECT_EQ(activeSlices.back(), 1);

    // 16 - 20 is below the range and stops at 2; later 2 + 100 stops at 64.
    editor->stepChopDynamicValue(-20);
    EXPECT_EQ(value(2), "2");
    EXPECT_EQ(cues(), (std::vector<double> { 0.0, 0.5 }));
    editor->stepChopDynamicValue(-1);
    EXPECT_EQ(value(2), "2");
    editor->stepChopDynamicValue(100);
    EXPECT_EQ(value(2), "64");
    EXPECT_EQ(cues().size(), 64u);
    // The generation rises with a store, so an equal number afterwards shows that the session was
    // not written, which the unchanged text alone would not prove.
    const auto generation = session.getModelGeneration();
    editor->stepChopDynamicValue(1);
    EXPECT_EQ(value(2), "64");
    EXPECT_EQ(session.getModelGeneration(), generation) << "nothing stored at the bound";
}

TEST_F(PadDetailsChopTest, DetectRunsOnTheWorkerAndStoresOnlyForTheSamePadAndSample)
{
    const auto before = cues();
    // Two places in one call, from MANUAL past SPLIT. The cues staying as they were also shows
    // that no equal slices were stored on the way.
    step(1, 2);
    EXPECT_EQ(value(1), "DETECT");
    EXPECT_EQ(value(2), "50%");
    ASSERT_EQ(held.size(), 1u) << "the detection waits on the worker";
    EXPECT_EQ(cues(), before);
    // The session still holds the manual cues here, so the refresh must not put TYPE back to what
    // the stored chop says.
    editor->refresh();
    EXPECT_EQ(value(1), "DETECT") << "the page keeps DETECT while it waits";

    releaseDetections();
    EXPECT_EQ(mode(), domain::ChopCreationMode::detect);
    // 33 cuts and the cue at the start make 34.
    EXPECT_EQ(cues().size(), 34u) << "a steady square wave: every 124th block up to 33 cuts";
    EXPECT_EQ(editor->getActiveChopSlice(), std::optional<int>(1));

    // Another pad selected before the result arrives: nothing is stored.
    editor->stepChopDynamicValue(-20);
    ASSERT_EQ(held.size(), 1u);
    // Still the 34 cues of the 50 % run: the request for 30 % is queued but has not run.
    const auto detected = cues();
    giveSample(pad2);
    releaseDetections();
    EXPECT_EQ(cues(pad1), detected);
    EXPECT_EQ(stored(pad2).chop.cueCount, 0);

    // The latest of two requests wins.
    ASSERT_TRUE(session.selectPadTrack(pad1));
    // Both are made before either result is delivered, so the result for 1 must be dropped
    // although its job finishes first.
    editor->applyChopDetect(pad1, 1);
    editor->applyChopDetect(pad1, 100);
    releaseDetections();
    EXPECT_EQ(cues().size(), 64u) << "100 % gives 63 cuts on the square wave";
}

TEST_F(PadDetailsChopTest, SensitivityBelow1IsZeroWithoutOpeningTheFileAndFailuresKeepTheCues)
{
    // A successful detection first, so that the failures below have cues to keep.
    step(1, 2);
    releaseDetections();
    editor->setAssetResolver([this](const domain::AudioSampleSource&) { return folder.file("gone.wav"); });
    const auto detected = cues();

    // The missing file is noticed at the request itself: the message is there and no job was
    // queued.
    editor->stepChopDynamicValue(10);
    EXPECT_EQ(editor->visibleStatusText(), "AUDIO FILE MISSING");
    EXPECT_EQ(cues(), detected);
    EXPECT_TRUE(held.empty());

    ASSERT_TRUE(folder.file("bad.wav").replaceWithText("not audio"));
    editor->setAssetResolver([this](const domain::AudioSampleSource&) { return folder.file("bad.wav"); });
    // This file exists, so the request does reach the worker, and the error can show only after
    // the job has run.
    editor->stepChopDynamicValue(1);
    releaseDetections();
    EXPECT_EQ(editor->visibleStatusText(), "AUDIO READ FAILED");
    EXPECT_EQ(cues(), detected);

    // The resolver still names the unreadable file, so any attempt to read it would end in an
    // error. Instead the single cue at the start is stored at once, in detect mode.
    editor->stepChopDynamicValue(-100);
    EXPECT_EQ(value(2), "0%");
    EXPECT_TRUE(held.empty()) << "0 % never reads the file";
    EXPECT_EQ(cues(), std::vector<double> { 0.0 });
    EXPECT_EQ(mode(), domain::ChopCreationMode::detect);

    // DETECT to MANUAL keeps the positions.
    editor->stepChopDynamicValue(30);
    editor->setAssetResolver([this](const domain::AudioSampleSource&) { return folder.file("square.wav"); });
    // The request for bad.wav from the step before is still held. Both are released together and
    // the newer one counts.
    editor->stepChopDynamicValue(1);
    releaseDetections();
    const auto kept = cues();
    // With only the start cue left, keeping the positions would prove little.
    ASSERT_GT(kept.size(), 1u);
    step(1, -2);
    EXPECT_EQ(value(1), "MANUAL");
    EXPECT_EQ(cues(), kept);
    EXPECT_EQ(mode(), domain::ChopCreationMode::manual);
}

TEST_F(PadDetailsChopTest, TheSensitivityMemoryShowsWhatMadeTheCuesUntilOneMoves)
{
    step(1, 2);
    releaseDetections();
    editor->stepChopDynamicValue(-20);
    releaseDetections();
    EXPECT_EQ(value(2), "30%");

    // Leaving and entering chop mode makes the page find the sensitivity again from the pad and
    // its stored cues.
    editor->setChopModeActive(false);
    editor->setChopModeActive(true);
    EXPECT_EQ(editor->getChopDetectSensitivity(), 30);
    EXPECT_EQ(value(2), "30%");

    // A shift of 0.001 is enough for the cues to match no remembered set, so 30 % is not shown
    // again.
    ASSERT_TRUE(session.moveChopCuePoint(pad1, 1, cues()[1] + 0.001));
    editor->setChopModeActive(false);
    editor->setChopModeActive(true);
    EXPECT_EQ(value(2), "50%") << "a moved cue: the current value";

    // 128 sets at most, the oldest dropped first.
    domain::ChopCuePoints set;
    set.cueCount = 2;
    set.creationMode = domain::ChopCreationMode::detect;
    const auto first = editor->getChopDetectSensitivityMemory().front().cuePoints;
    // 128 different sets, from 0.001 to 0.128, fill the whole memory and push out the entries of
    // pad 1. The set at 0.001 was stored with sensitivity 0 and must be the oldest one left.
    for (int i = 0; i < 128; ++i)
    {
        set.cuePositionsNormalized[1] = 0.001 * (i + 1);
        editor->rememberChopDetectSensitivity(pad3, set, i % 100);
    }
    EXPECT_EQ(editor->getChopDetectSensitivityMemory().size(), 128u);
    EXPECT_FALSE(editor->rememberedChopDetectSensitivity(pad1, first).has_value());
    set.cuePositionsNormalized[1] = 0.001;
    EXPECT_EQ(editor->rememberedChopDetectSensitivity(pad3, set), std::optional<int>(0));
    // The same pad and cues replace their entry, so the size stays at 128.
    editor->rememberChopDetectSensitivity(pad3, set, 250);
    EXPECT_EQ(editor->rememberedChopDetectSensitivity(pad3, set), std::optional<int>(100)) << "overwritten, clamped";
    EXPECT_EQ(editor->getChopDetectSensitivityMemory().size(), 128u);
}

TEST_F(PadDetailsChopTest, ChopResetRowsActAsOneGestureEach)
{
    // SLICES: back to 16 as one gesture holding the store.
    step(1, 1);
    editor->stepChopDynamicValue(-10);
    ASSERT_EQ(value(2), "6");
    gestures.clear();
    // Taken after the step to 6 slices, so the difference of 1 below belongs to the reset alone.
    auto generation = session.getModelGeneration();
    editor->resetParameterStepper(editor->stepper(2));
    EXPECT_EQ(gestures, juce::StringArray({ "begin", "end" }));
    EXPECT_EQ(session.getModelGeneration(), generation + 1);
    EXPECT_EQ(value(2), "16");
    EXPECT_EQ(cues().size(), 16u);

    // TYPE: the positions stay, marked manual.
    const auto positions = cues();
    gestures.clear();
    editor->resetParameterStepper(editor->stepper(1));
    EXPECT_EQ(gestures, juce::StringArray({ "begin", "end" }));
    EXPECT_EQ(value(1), "MANUAL");
    EXPECT_EQ(cues(), positions);
    EXPECT_EQ(mode(), domain::ChopCreationMode::manual);
    gestures.clear();
    // A reset that would change nothing must not open a gesture either.
    editor->resetParameterStepper(editor->stepper(1));
    EXPECT_TRUE(gestures.isEmpty()) << "MANUAL already";

    // SENS: detects at 50; the detected cues are stored once, when they arrive.
    step(1, 2);
    releaseDetections();
    editor->stepChopDynamicValue(-40);
    releaseDetections();
    ASSERT_EQ(value(2), "10%");
    // Read once the 10 % result has been delivered; otherwise its store would be counted with that
    // of the reset.
    generation = session.getModelGeneration();
    editor->resetParameterStepper(editor->stepper(2));
    // The text changes at once, while the cues follow with the result.
    EXPECT_EQ(value(2), "50%");
    releaseDetections();
    EXPECT_EQ(session.getModelGeneration(), generation + 1);
    EXPECT_EQ(cues().size(), 34u);
}

} // namespace
