// The header's tempo and signature hooks in the real controller: typed and stepped values,
// gestures that record one named step or none, and a tempo change that re-stretches the song's
// held-tempo clips (through a stretch body whose renders the test scripts) before its one step
// is recorded. Last, a package on disk edited, undone, redone and saved with the real stretch.
#include "tests/desktop/undo/ProjectUndoControllerFixture.h"

#include "project/ProjectAssetStore.h"
#include "project/ProjectLibraryService.h"
#include "runtime/EngineSessionSequencer.h"
#include "runtime/TimelineAudioStretchJob.h"
#include "sequencer/SequencerArrangementEngine.h"
#include "tests/support/GeneratedAudioFiles.h"
#include "tests/support/MessageLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>

namespace nolk::test
{
namespace
{

using namespace std::chrono_literals;

// The real render, except for the renders the test tells to fail.
class ScriptedStretchJobBody final : public runtime::TimelineAudioStretchJobBody
{
public:
    // Zero-based numbers of the renders that fail without a message.
    std::set<int> failingRenders;

    audio::AudioSampleCropRenderResult render(const runtime::TimelineAudioStretchJobInput& input) override
    {
        // The number is taken before the decision, so failing renders count too: with
        // failingRenders = { 0 } the first call fails and the second is number 1. The empty result
        // returned for a failure carries no message.
        const int number = renders++;
        if (failingRenders.count(number) > 0)
            return {};
        return real.render(input);
    }
    // Not scripted: a render that succeeded is imported for real, so its clip can point to a new
    // asset in the project's store.
    audio::AudioAssetImportResult import(const juce::File& rendered, const project::ProjectAssetStore& store) override
    {
        return real.import(rendered, store);
    }

    // Counts every call, failed ones included. Tests compare it with the number of clips they
    // expect to be stretched.
    std::atomic<int> renders { 0 };

private:
    runtime::RenderingTimelineAudioStretchJobBody real;
};

// Writes 44100 frames of the constant value 0.25. A failed write marks the test as failed but
// still returns the file, so the caller runs on.
juce::File writeTone(const juce::File& file)
{
    GeneratedAudio audio;
    audio.numFrames = 44100;
    audio.sample = GeneratedAudioFiles::constant(0.25f);
    EXPECT_TRUE(GeneratedAudioFiles::writeWav(file, audio));
    return file;
}

class DesktopHeaderTempoEditingTest : public ProjectUndoControllerFixture
{
protected:
    desktop::DesktopHeaderTempoEditor& header() { return Access::headerTempoEditor(impl()); }
    // Read from the sequencer and not from the header's text, so the tests see the tempo that
    // really took effect.
    double tempo() { return sequencer().getSequencerTempoBpm(); }
    sequencer::SequencerArrangementEngine& arrangement() { return sequencer().sequencerArrangement(); }
    // The clip must exist, as the lookup's result is used unchecked. Comparing ids before and
    // after an edit shows whether a clip was given new audio.
    std::uint64_t assetOf(std::uint64_t clipId) { return arrangement().findAudioClip(clipId)->audioAssetId; }

    // A one-second clip on the song timeline that holds its tempo.
    std::uint64_t addHeldTempoClip(const juce::String& name, std::int64_t tick)
    {
        // The name is also the file name, so two clips in one test need different names.
        const auto file = writeTone(folder.file(name + ".wav"));
        const auto clipId = session().importAudioFileToSongTimeline(file, tick, sequencer(), 0, 0, name).audioClipId;
        EXPECT_NE(clipId, 0u);
        EXPECT_TRUE(arrangement().setAudioClipHoldTempo(clipId, true));
        // The hold flag was set straight on the arrangement, past the session, so the session has
        // to be told that the sequencer state changed.
        session().markSequencerStateDirty(sequencer(), false);
        return clipId;
    }

    // Begin, the edit, end: what the header does around a drag or a typed value.
    void gesture(const std::function<void()>& edit)
    {
        impl().beginHeaderTempoUndoGesture();
        edit();
        // Ending the gesture does not always record at once: while held-tempo clips are being
        // stretched the project gesture stays open, and the step follows when they are done.
        impl().finishHeaderTempoUndoGesture();
    }

    // Keeps the message loop running while it waits, for at most 60 seconds. Callers assert the
    // result, so a stretch that never ends stops the test before the later checks.
    bool waitForStretches()
    {
        return dispatchMessagesUntil([this] { return !Access::heldTempoStretches(impl()).isActive(); }, 60s);
    }

    // Has no effect until a test hands it to the session. Shared, so the test can still set
    // failures and read the count after that.
    std::shared_ptr<ScriptedStretchJobBody> stretchBody = std::make_shared<ScriptedStretchJobBody>();
};

TEST_F(DesktopHeaderTempoEditingTest, TypedTempoIsParsedLimitedOrIgnored)
{
    struct Case
    {
        const char* typed;
        double tempo;
        const char* shown;
    };
    // The order matters, because an ignored text must leave the tempo of the case before it. "500"
    // is limited to 320, and the three malformed texts after it therefore expect 320 again.
    const std::vector<Case> cases {
        { "120.50", 120.5, "120.5" }, { "500", 320.0, "320" }, { ".", 320.0, "320" },  { "1.2.3", 320.0, "320" },
        { "12a", 320.0, "320" },      { "97.5", 97.5, "97.5" }, { "133.33", 133.33, "133.33" }, { "120", 120.0, "120" },
    };
    for (const auto& c : cases)
    {
        header().typeTempo(c.typed);
        EXPECT_DOUBLE_EQ(tempo(), c.tempo) << c.typed;
        EXPECT_EQ(header().headerTempoText(), c.shown) << c.typed;
    }
    // Typing outside a begin and end pair changes the tempo but records no step.
    EXPECT_TRUE(undoNames().empty());
}

// The range is 30 to 320. From 31 a step of -5 would give 26 and stops at 30; from 319.5 a step of
// 1 would give 320.5 and stops at 320. At a limit only the direction that leads outwards is
// refused.
TEST_F(DesktopHeaderTempoEditingTest, TempoStepsStopAtTheLimits)
{
    header().typeTempo("31");
    EXPECT_TRUE(header().canStepTempo(-1));
    header().stepTempo(-5);
    EXPECT_DOUBLE_EQ(tempo(), 30.0);
    EXPECT_FALSE(header().canStepTempo(-1));
    EXPECT_TRUE(header().canStepTempo(1));

    header().typeTempo("319.5");
    header().stepTempo(1);
    EXPECT_DOUBLE_EQ(tempo(), 320.0);
    EXPECT_FALSE(header().canStepTempo(1));
    EXPECT_TRUE(header().canStepTempo(-1));
}

TEST_F(DesktopHeaderTempoEditingTest, ADragRecordsOneNamedStepOrNothingWhenItEndsWhereItBegan)
{
    ASSERT_DOUBLE_EQ(tempo(), 120.0);
    // 120 to 121 and back: start and end are equal, so nothing is recorded, yet the gesture must
    // still be closed or the next one could not open.
    gesture([this] {
        header().stepTempo(1);
        header().stepTempo(-1);
    });
    EXPECT_TRUE(undoNames().empty());
    EXPECT_FALSE(Access::projectUndoGesture(impl()).isProjectGestureOpen());

    gesture([this] { header().stepTempo(1); });
    EXPECT_EQ(undoNames(), (std::vector<juce::String> { "Change TEMPO to 121" }));
    controller->undoFromEditMenu();
    EXPECT_DOUBLE_EQ(tempo(), 120.0);
    // The tempo is held by the sequencer and by the project, and undo has to restore both.
    EXPECT_DOUBLE_EQ(session().getProject().tempo(), 120.0);
    controller->redoFromEditMenu();
    EXPECT_DOUBLE_EQ(tempo(), 121.0);
}

TEST_F(DesktopHeaderTempoEditingTest, SignatureStepsCycleAndAChangeIsNamedFromTo)
{
    // The cycle as seen from 4/4; the fifth step wraps round to the start. The loop after it walks
    // the same ring backwards.
    const std::vector<const char*> forward { "3/4", "5/4", "6/8", "7/8", "4/4" };
    ASSERT_EQ(header().headerSignatureText(), "4/4");
    for (const auto* expected : forward)
    {
        header().stepSignature(1);
        EXPECT_EQ(header().headerSignatureText(), expected);
    }
    for (const auto* expected : { "7/8", "6/8", "5/4", "3/4", "4/4" })
    {
        header().stepSignature(-1);
        EXPECT_EQ(header().headerSignatureText(), expected);
    }

    // The first two are well formed but not among the five signatures of the cycle, the third is
    // malformed. All of them leave 4/4 in place.
    for (const auto* ignored : { "12/8", "2/4", "6/8/2" })
    {
        header().typeSignature(ignored);
        EXPECT_EQ(header().headerSignatureText(), "4/4") << ignored;
    }
    // The steps and typed texts above are not under test for undo, so the history starts empty for
    // the gesture.
    undo().clearHistory();
    impl().beginHeaderSignatureUndoGesture();
    // Blanks around the slash are accepted, and the step's name uses the plain form "6/8".
    header().typeSignature("6 / 8");
    impl().finishHeaderSignatureUndoGesture();
    EXPECT_EQ(header().headerSignatureText(), "6/8");
    EXPECT_EQ(undoNames(), (std::vector<juce::String> { "Change SIGNATURE 4/4 to 6/8" }));

    impl().beginHeaderSignatureUndoGesture();
    header().stepSignature(1);
    header().stepSignature(-1);
    impl().finishHeaderSignatureUndoGesture();
    // 6/8 to 7/8 and back adds nothing, so the one step is still the change from 4/4, which the
    // undo below takes back.
    EXPECT_EQ(undoNames().size(), 1u);

    controller->undoFromEditMenu();
    EXPECT_EQ(header().headerSignatureText(), "4/4");
}

TEST_F(DesktopHeaderTempoEditingTest, HeldTempoClipsAreStretchedBeforeTheOneStepIsRecorded)
{
    session().setTimelineAudioStretchJobBody(stretchBody);
    const auto first = addHeldTempoClip("ONE", 0);
    const auto second = addHeldTempoClip("TWO", 1536);
    // Leaves only what the tempo change records, so the list of names can be compared as a whole.
    undo().clearHistory();
    const auto projectBefore = session().getProject();
    const auto sequencerBefore = sequencer().saveSequencerStateJson();
    const auto assetsBefore = std::pair { assetOf(first), assetOf(second) };

    gesture([this] { header().typeTempo("121"); });
    // The gesture has been finished by now but stays open, because the clips' new assets must land
    // in the same step as the tempo. Recorded here, the step would miss them and undo would leave
    // stretched audio at the old tempo.
    EXPECT_TRUE(Access::projectUndoGesture(impl()).isProjectGestureOpen());
    EXPECT_TRUE(undoNames().empty()) << "recorded before the stretches ended";

    ASSERT_TRUE(waitForStretches());
    // One render for each held-tempo clip.
    EXPECT_EQ(stretchBody->renders, 2);
    EXPECT_FALSE(Access::projectUndoGesture(impl()).isProjectGestureOpen());
    EXPECT_EQ(undoNames(), (std::vector<juce::String> { "Change TEMPO to 121" }));
    EXPECT_NE(assetOf(first), assetsBefore.first);
    EXPECT_NE(assetOf(second), assetsBefore.second);
    EXPECT_FALSE(Access::pluginProblemOverlay(impl()).isVisible());

    controller->undoFromEditMenu();
    EXPECT_DOUBLE_EQ(tempo(), 120.0);
    // Comparing the whole saved state catches anything the undo leaves behind, not just the tempo
    // and the two asset ids.
    EXPECT_EQ(sequencer().saveSequencerStateJson(), sequencerBefore);
    EXPECT_DOUBLE_EQ(session().getProject().tempo(), projectBefore.tempo());
    EXPECT_EQ(session().getProject().sequencerStateJson(), projectBefore.sequencerStateJson());
    EXPECT_EQ((std::pair { assetOf(first), assetOf(second) }), assetsBefore);
}

TEST_F(DesktopHeaderTempoEditingTest, AFailedStretchIsShownAndTheNextClipIsStillStretched)
{
    session().setTimelineAudioStretchJobBody(stretchBody);
    // Fails the first render, which belongs to clip ONE; the second, for TWO, goes through.
    stretchBody->failingRenders = { 0 };
    const auto first = addHeldTempoClip("ONE", 0);
    const auto second = addHeldTempoClip("TWO", 1536);
    undo().clearHistory();
    const auto firstAsset = assetOf(first);
    const auto secondAsset = assetOf(second);

    gesture([this] { header().stepTempo(-10); });
    ASSERT_TRUE(waitForStretches());

    const auto& card = Access::pluginProblemOverlay(impl());
    EXPECT_TRUE(card.isVisible());
    EXPECT_EQ(card.shownTitle(), "Audio import failed");
    // The scripted failure has no message of its own, so the card's text names the clip by its id.
    EXPECT_EQ(card.message, "HOLD TEMPO TIMESTRETCH FAILED FOR AUDIO CLIP " + juce::String(first));
    EXPECT_EQ(assetOf(first), firstAsset);
    EXPECT_NE(assetOf(second), secondAsset);
    // A failed clip keeps its old audio but does not hold back the step: 120 - 10 gives "to 110".
    EXPECT_EQ(undoNames(), (std::vector<juce::String> { "Change TEMPO to 110" }));
}

TEST_F(DesktopHeaderTempoEditingTest, ASecondDragWhileClipsStretchLeavesTheFirstStepToItsStretches)
{
    session().setTimelineAudioStretchJobBody(stretchBody);
    addHeldTempoClip("ONE", 0);
    undo().clearHistory();

    gesture([this] { header().typeTempo("121"); });
    // The second drag must fall into the time the stretch is running, otherwise it would simply
    // record a step of its own.
    ASSERT_TRUE(Access::heldTempoStretches(impl()).isActive());
    // The header gesture cannot open while the first one waits; its end must not close it.
    gesture([this] { header().stepTempo(1); });
    EXPECT_TRUE(Access::projectUndoGesture(impl()).isProjectGestureOpen());

    ASSERT_TRUE(waitForStretches());
    // The second drag gets no step, and the first keeps the name it was given for 121. Undoing it
    // leads back to 120, so the second drag's change is taken back with it.
    EXPECT_EQ(undoNames(), (std::vector<juce::String> { "Change TEMPO to 121" }));
    controller->undoFromEditMenu();
    EXPECT_DOUBLE_EQ(tempo(), 120.0);
}

// A package written by a session of its own: one held-tempo clip of a one-second tone.
juce::File writeHeldTempoPackage(const TemporaryFolder& folder, std::uint64_t& clipId)
{
    project::ProjectLibraryOptions options;
    options.libraryDirectory = folder.file("library");
    options.operationsDirectory = folder.file("operations");
    // Declared before the sequencer built on it, so that it is destroyed after it.
    auto engine = std::make_unique<audio::PadAuditionEngine>(audio::PadAuditionEngineOptions {});
    runtime::EngineSessionSequencer sequencer { *engine };
    runtime::ProjectSession writer { domain::createDefaultDesktopProject(), project::ProjectLibraryService { options } };
    const auto file = writeTone(folder.file("held.wav"));
    clipId = writer.importAudioFileToSongTimeline(file, 0, sequencer, 0, 0, "HELD").audioClipId;
    EXPECT_NE(clipId, 0u);
    EXPECT_TRUE(sequencer.sequencerArrangement().setAudioClipHoldTempo(clipId, true));
    writer.markSequencerStateDirty(sequencer, false);
    // Saving under a name creates the package whose location is returned. The clip id goes out
    // through the parameter, as the test looks up the same clip once the package is loaded.
    const auto saved = writer.saveCurrentProjectAs("Held", &sequencer);
    EXPECT_TRUE(saved.ok) << saved.message;
    return writer.getCurrentProjectLocation();
}

TEST_F(DesktopHeaderTempoEditingTest, APackageFromDiskStretchedByATempoChangeUndoesRedoesAndSaves)
{
    std::uint64_t clipId = 0;
    const auto package = writeHeldTempoPackage(folder, clipId);
    ASSERT_TRUE(session().loadProjectFromLocation(package, &sequencer()).ok);
    ASSERT_DOUBLE_EQ(tempo(), 120.0);
    // The clip is found by the id it had in the writing session, so ids and the hold flag both
    // survive saving and loading.
    ASSERT_TRUE(arrangement().findAudioClip(clipId)->holdTempo);
    const auto oldAsset = assetOf(clipId);

    gesture([this] { header().typeTempo("121"); });
    ASSERT_TRUE(waitForStretches());
    ASSERT_EQ(undoNames(), (std::vector<juce::String> { "Change TEMPO to 121" }));
    const auto newAsset = assetOf(clipId);
    ASSERT_NE(newAsset, oldAsset);

    controller->undoFromEditMenu();
    EXPECT_DOUBLE_EQ(tempo(), 120.0);
    EXPECT_EQ(assetOf(clipId), oldAsset);
    controller->redoFromEditMenu();
    EXPECT_DOUBLE_EQ(tempo(), 121.0);
    // Redo must bring back the very asset that was stretched before, with the same id, and not
    // merely one for the same tempo.
    EXPECT_EQ(assetOf(clipId), newAsset);

    const auto saved = session().saveCurrentProject(&sequencer());
    ASSERT_TRUE(saved.ok) << saved.message;
    // Read from the file on disk, so the check does not depend on what the session still holds in
    // memory.
    const auto root = juce::JSON::parse(package.getChildFile("project.json"));
    EXPECT_DOUBLE_EQ(static_cast<double>(root.getProperty("tempo", {})), 121.0);

    sequencer::AudioAssetMetadata metadata;
    ASSERT_TRUE(arrangement().getAudioAssetMetadata(newAsset, metadata));
    // The store is given the staging folder and the package. Finding the file inside the package
    // shows that the save put the stretched audio there and did not leave it in staging.
    const auto stored = project::ProjectAssetStore(session().getStagingRoot(), package).resolveAsset(metadata.asset);
    EXPECT_TRUE(stored.existsAsFile()) << stored.getFullPathName();
    EXPECT_TRUE(stored.isAChildOf(package));
}

} // namespace
} // namespace nolk::test
