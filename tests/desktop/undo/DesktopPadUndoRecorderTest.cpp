// Pad edits become undo steps by comparing each reported pad with its baseline, against a real
// session and the real undo history.
#include "desktop/controller/DesktopUndoRedoService.h"
#include "desktop/controller/undo/DesktopPadUndoRecorder.h"
#include "project/ProjectLibraryService.h"
#include "runtime/ProjectSession.h"

#include "tests/support/GeneratedSampleFiles.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <limits>

namespace nolk::desktop
{
namespace
{

domain::AudioSampleSource sampleAt(const std::string& path)
{
    domain::AudioSampleSource sample;
    sample.asset = { "asset-" + path, path, "", "wav", "hash-" + path };
    sample.metadata = { 48000.0, 2, 48000, 1.0 };
    return sample;
}

domain::InsertEffectChain oneInsert()
{
    domain::InsertEffectState insert;
    insert.id = "fx-1";
    insert.type = domain::InsertEffectType::delay;
    return { { insert } };
}

// What the controller does on the session's notifications, without the rest of it.
class RecorderWiring final : public runtime::ProjectSession::Listener
{
public:
    explicit RecorderWiring(DesktopPadUndoRecorder& recorderToFeed) : recorder(recorderToFeed) {}
    void projectPadTrackChanged(runtime::ProjectSession&, domain::PadTrackId id) override
    {
        recorder.capturePadUndoSnapshotChange(id);
    }
    void projectMixerParametersChanged(runtime::ProjectSession&) override { recorder.refreshPadUndoSnapshots(); }

private:
    DesktopPadUndoRecorder& recorder;
};

class DesktopPadUndoRecorderTest : public ::testing::Test
{
protected:
    DesktopPadUndoRecorderTest()
    {
        session.addListener(wiring);
        EXPECT_TRUE(session.assignAudioSampleToPad(padA, sampleAt("assets/kick.wav")));
        EXPECT_TRUE(session.assignAudioSampleToPad(padB, sampleAt("assets/snare.wav")));
        recorder.refreshPadUndoSnapshots();
    }
    ~DesktopPadUndoRecorderTest() override { session.removeListener(wiring); }

    const domain::AudioSampleSource& sampleOf(const domain::PadTrackId& id) const
    {
        return *session.findPadTrack(id)->source().audioSample;
    }
    double regionStart(const domain::PadTrackId& id) const { return sampleOf(id).playback.region.startNormalized; }
    bool setRegionStart(const domain::PadTrackId& id, double start)
    {
        return session.setPadSampleRegion(id, { start, 1.0 });
    }

    juce::ScopedJuceInitialiser_GUI juce;
    runtime::ProjectSession session { domain::createDefaultDesktopProject() };
    DesktopUndoRedoService undo;
    DesktopPadUndoRecorder recorder { session, undo };
    RecorderWiring wiring { recorder };
    const domain::PadTrackId padA { domain::GroupId { 1 }, 1 };
    const domain::PadTrackId padB { domain::GroupId { 1 }, 2 };
};

TEST_F(DesktopPadUndoRecorderTest, AChangeOutsideAGestureIsOneStepThatUndoesAndRedoesThePad)
{
    const auto original = *session.findPadTrack(padA);
    ASSERT_TRUE(setRegionStart(padA, 0.25));
    ASSERT_EQ(undo.visibleUndoNames(), std::vector<juce::String> { "Change START/END for GROUP A PAD 01" });
    ASSERT_TRUE(session.setPadInsertChain(padA, oneInsert()));
    EXPECT_EQ(undo.visibleUndoNames().back(), "Change PAD INSERTS for GROUP A PAD 01");
    // A mix change alone moves the baselines without a step of its own...
    auto mix = original.mixState();
    mix.levelDecibels = -9.0;
    ASSERT_TRUE(session.setPadMixState(padA, mix));
    EXPECT_EQ(undo.visibleUndoNames().size(), 2u);

    // ...and undoing a step restores the whole pad as it was before that step: sample,
    // region, inserts and mix.
    ASSERT_TRUE(undo.undo());
    EXPECT_TRUE(session.findPadTrack(padA)->insertChain().effects.empty());
    EXPECT_EQ(session.findPadTrack(padA)->mixState(), original.mixState());
    EXPECT_EQ(regionStart(padA), 0.25);
    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(sampleOf(padA), *original.source().audioSample);

    ASSERT_TRUE(undo.redo());
    EXPECT_EQ(regionStart(padA), 0.25);
    ASSERT_TRUE(undo.redo());
    EXPECT_EQ(session.findPadTrack(padA)->insertChain(), oneInsert());
    // Undo and redo recorded nothing of their own.
    EXPECT_EQ(undo.visibleUndoNames().size(), 2u);
    EXPECT_TRUE(undo.visibleRedoNames().empty());
}

TEST_F(DesktopPadUndoRecorderTest, AGestureMergesAdjacentChangesOfOnePadIntoOneListedStep)
{
    recorder.beginPadUndoGesture();
    for (int step = 1; step <= 20; ++step)
        ASSERT_TRUE(setRegionStart(padA, step * 0.01));
    recorder.endPadUndoGesture();

    ASSERT_EQ(undo.visibleUndoNames(), std::vector<juce::String> { "Change START/END for GROUP A PAD 01" });
    EXPECT_EQ(undo.undoManager.getNumActionsInCurrentTransaction(), 0);
    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(regionStart(padA), 0.0);
    EXPECT_FALSE(undo.canUndo());
}

TEST_F(DesktopPadUndoRecorderTest, AGestureOverTwoPadsKeepsEachRunAsItsOwnActionInOneStep)
{
    recorder.beginPadUndoGesture();
    ASSERT_TRUE(setRegionStart(padA, 0.1));
    ASSERT_TRUE(setRegionStart(padB, 0.2));
    ASSERT_TRUE(session.setPadPitch(padA, { 3 }));
    // Still open: the step holds one action per run of one pad.
    EXPECT_EQ(undo.undoManager.getNumActionsInCurrentTransaction(), 3);
    recorder.endPadUndoGesture();

    ASSERT_EQ(undo.visibleUndoNames(), std::vector<juce::String> { "Change PITCH 0 to +3 for GROUP A PAD 01" });
    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(regionStart(padA), 0.0);
    EXPECT_EQ(regionStart(padB), 0.0);
    EXPECT_EQ(sampleOf(padA).playback.pitchSemitones, 0);
}

// GO TO STEP on a gesture's entry reverts exactly that gesture and what came after it.
TEST_F(DesktopPadUndoRecorderTest, GoingBackToAGesturesEntryRevertsExactlyItsTransactions)
{
    ASSERT_TRUE(session.setPadPitch(padB, { -2 }));
    recorder.beginPadUndoGesture();
    for (int step = 1; step <= 5; ++step)
        ASSERT_TRUE(setRegionStart(padA, step * 0.1));
    recorder.endPadUndoGesture();
    ASSERT_TRUE(session.setPadReverse(padA, true));

    ASSERT_EQ(undo.visibleUndoNames().size(), 3u);
    ASSERT_TRUE(undo.goToUndoStepAt(1));
    EXPECT_EQ(regionStart(padA), 0.0);
    EXPECT_FALSE(sampleOf(padA).playback.reverse);
    EXPECT_EQ(sampleOf(padB).playback.pitchSemitones, -2);
    EXPECT_EQ(undo.visibleUndoNames(), std::vector<juce::String> { "Change PITCH 0 to -2 for GROUP A PAD 02" });
}

TEST_F(DesktopPadUndoRecorderTest, ChangesThatAreNotComparedMoveTheBaselineWithoutAStep)
{
    // Chop positions beyond the cue count are leftovers nothing plays.
    auto* pad = session.findMutablePadTrack(padA);
    auto sample = *pad->source().audioSample;
    sample.chop.cuePositionsNormalized[40] = 0.5;
    pad->setAudioSampleSource(sample);
    session.notifyPadTrackChanged(padA);
    EXPECT_TRUE(undo.visibleUndoNames().empty());

    // The baseline took that value: the next real change is compared with it, and undoing it
    // keeps the leftover.
    ASSERT_TRUE(setRegionStart(padA, 0.5));
    ASSERT_EQ(undo.visibleUndoNames().size(), 1u);
    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(sampleOf(padA).chop.cuePositionsNormalized[40], 0.5);
}

TEST_F(DesktopPadUndoRecorderTest, ANaNNeverEqualsItsBaseline)
{
    auto* pad = session.findMutablePadTrack(padA);
    auto sample = *pad->source().audioSample;
    sample.metadata.durationSeconds = std::numeric_limits<double>::quiet_NaN();
    pad->setAudioSampleSource(sample);
    session.notifyPadTrackChanged(padA);
    session.notifyPadTrackChanged(padA);
    EXPECT_EQ(undo.visibleUndoNames(), (std::vector<juce::String> { "Change PAD for GROUP A PAD 01",
                                                                     "Change PAD for GROUP A PAD 01" }));
}

TEST_F(DesktopPadUndoRecorderTest, NotificationsDuringAnUndoRecordNothing)
{
    ASSERT_TRUE(setRegionStart(padA, 0.3));
    ASSERT_TRUE(setRegionStart(padA, 0.6));
    ASSERT_TRUE(undo.undo());
    // The undo's own pad notification moved the baseline: it is the restored state now.
    EXPECT_EQ(undo.visibleUndoNames().size(), 1u);
    EXPECT_EQ(undo.visibleRedoNames().size(), 1u);
    ASSERT_TRUE(setRegionStart(padA, 0.4));
    EXPECT_EQ(undo.visibleUndoNames().size(), 2u);
    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(regionStart(padA), 0.3);
}

TEST_F(DesktopPadUndoRecorderTest, UndoingAStepOfARemovedPadFailsAndClearsTheHistory)
{
    ASSERT_TRUE(setRegionStart(padA, 0.3));
    auto model = session.getProject();
    model.groups().erase(model.groups().begin());
    session.replaceProject(model, {}, true);
    ASSERT_EQ(session.findPadTrack(padA), nullptr);

    undo.undo();
    EXPECT_FALSE(undo.canUndo());
    EXPECT_FALSE(undo.canRedo());
    // A notification for the vanished pad forgets its baseline and records nothing.
    session.notifyPadTrackChanged(padA);
    EXPECT_TRUE(undo.visibleUndoNames().empty());
}

TEST_F(DesktopPadUndoRecorderTest, AGestureIsNamedAfterTheSelectedPadUntilAChangeNamesIt)
{
    ASSERT_TRUE(session.selectPadTrack(padB));
    EXPECT_EQ(recorder.pendingGestureName(), "Edit waveform for GROUP A PAD 02");

    // A step recorded into the gesture without a name of its own shows the pending name.
    recorder.beginPadUndoGesture();
    class Unnamed final : public juce::UndoableAction
    {
    public:
        bool perform() override { return true; }
        bool undo() override { return true; }
    };
    ASSERT_TRUE(undo.recordAlreadyPerformed(std::make_unique<Unnamed>(), {}, DesktopUndoRedoService::intoOpenStep));
    recorder.endPadUndoGesture();
    EXPECT_EQ(undo.visibleUndoNames(), std::vector<juce::String> { "Edit waveform for GROUP A PAD 02" });

    // A project without pads has no selected pad.
    auto model = session.getProject();
    model.groups().clear();
    session.replaceProject(model, {}, true);
    EXPECT_EQ(recorder.pendingGestureName(), "Edit pad waveform");
}

// A sample replaced without keeping the old file is left out of the package at the next save,
// unless an undo step would put it back on the pad.
TEST(DesktopPadUndoRecorderAssets, ASaveKeepsTheSamplesThatUndoStepsName)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const nolk::test::TemporaryFolder folder;
    project::ProjectLibraryOptions options;
    options.libraryDirectory = folder.file("library");
    options.operationsDirectory = folder.file("operations");
    runtime::ProjectSession session { domain::createDefaultDesktopProject(), project::ProjectLibraryService { options } };
    DesktopUndoRedoService undo;
    DesktopPadUndoRecorder recorder { session, undo };
    RecorderWiring wiring { recorder };
    session.addListener(wiring);
    recorder.refreshPadUndoSnapshots();
    const domain::PadTrackId pad { domain::GroupId { 1 }, 1 };
    // Two different recordings: a package keeps one stored copy per content.
    ASSERT_TRUE(nolk::test::GeneratedSampleFiles::writeSineWav(folder.file("first.wav"), 48000.0, 1, 4800));
    ASSERT_TRUE(nolk::test::GeneratedSampleFiles::writeSineWav(folder.file("second.wav"), 48000.0, 1, 9600));

    ASSERT_TRUE(session.replacePadSampleFromDroppedFile(pad, folder.file("first.wav"), nullptr, {}, false).ok);
    ASSERT_TRUE(session.saveCurrentProjectAs("Kept", nullptr).ok);
    const auto package = session.getCurrentProjectLocation();
    const auto first = session.findPadTrack(pad)->source().audioSample->asset;
    ASSERT_TRUE(package.getChildFile(first.packageRelativeAssetPath).existsAsFile());

    ASSERT_TRUE(session.replacePadSampleFromDroppedFile(pad, folder.file("second.wav"), nullptr, {}, false).ok);
    ASSERT_EQ(undo.visibleUndoNames().back(), "Replace sample with second for GROUP A PAD 01");
    ASSERT_TRUE(session.saveCurrentProject(nullptr).ok);
    EXPECT_TRUE(package.getChildFile(first.packageRelativeAssetPath).existsAsFile());

    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(session.findPadTrack(pad)->source().audioSample->asset, first);

    // Once no step names it and the pad has moved on, the next save leaves it out.
    ASSERT_TRUE(undo.redo());
    undo.clearHistory();
    ASSERT_TRUE(session.saveCurrentProject(nullptr).ok);
    EXPECT_FALSE(package.getChildFile(first.packageRelativeAssetPath).existsAsFile());
    session.removeListener(wiring);
}

} // namespace
} // namespace nolk::desktop
