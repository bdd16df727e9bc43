// Audio clips to MIDI clips from the clip menu with a controllable analysis: the progress
// card's texts, one undo step per clip, the final message and selection, CANCEL mid-batch,
// failed preparations and stale results.
#include "tests/desktop/timeline/TimelineMidiExtractionFixture.h"

#include <gmock/gmock.h>

namespace
{
using namespace nolk;
using desktop::TimelineRowType;
using ::testing::ElementsAre;

// Drives batches that turn audio clips into MIDI clips, once through the clip menu and otherwise
// by calling extractAudioClipsToMidi. The fixture supplies prepare, analyse and commit as plain
// functions, so a test chooses which clip fails, waits or yields notes. The first preparation is
// done before the call returns, while the analysis runs beside the message loop; tests therefore
// pump messages until the card stops running before they read the final result. holdClip has to be
// set before a start, and `held` tells when the analysis has reached that clip.
class TimelineMidiExtractionTest : public nolk::test::TimelineMidiExtractionFixture
{
};

TEST_F(TimelineMidiExtractionTest, ThreeClipsRunOneAfterAnotherEachItsOwnStep)
{
    area->setTimelineSelection({ audioItem(clips[0]), audioItem(clips[1]), audioItem(clips[2]) },
                                       audioItem(clips[0]));
    // The click lands on the second clip, which starts at tick 768 and belongs to the selection,
    // so the batch takes all three clips.
    input->click(at(rowIndexOf(TimelineRowType::audioTrack), 768, 40), juce::ModifierKeys::rightButtonModifier);
    ASSERT_TRUE(chooseItem(52));
    ASSERT_TRUE(chooseItem(602));
    EXPECT_TRUE(card().isVisible());
    EXPECT_EQ(card().titleText(), "EXTRACT MELODY");
    ASSERT_TRUE(waitUntilFinished());

    const auto a = std::to_string(clips[0]), b = std::to_string(clips[1]), c = std::to_string(clips[2]);
    // The texts are gathered inside the commit step because the card has moved on to its final
    // message by the time the wait ends.
    EXPECT_THAT(shownAtCommit, ElementsAre("Analysing CLIP " + a + " (1/3)...", "Analysing CLIP " + b + " (2/3)...",
                                           "Analysing CLIP " + c + " (3/3)..."));
    // Three clips at the fixture's default of four notes each: 3 * 4 = 12.
    EXPECT_EQ(card().messageText(), "Extracted 12 notes from 3 clips.");
    EXPECT_THAT(finishedSteps(), ElementsAre("Extract MELODY from AUDIO CLIP " + a, "Extract MELODY from AUDIO CLIP " + b,
                                             "Extract MELODY from AUDIO CLIP " + c));
    const auto made = midiClipIds();
    ASSERT_EQ(made.size(), 3u);
    ASSERT_EQ(area->getSelectedTimelineItems().size(), 3u);
    // The selection has to follow the arrangement's clip order, since both lists are compared
    // index by index.
    for (std::size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(area->getSelectedTimelineItems()[i].kind, desktop::TimelineItemKind::midiClip);
        EXPECT_EQ(area->getSelectedTimelineItems()[i].midiClipId, made[i]);
    }
    EXPECT_EQ(area->getSelectedTimelineItem().midiClipId, made.back()) << "the last one is primary";
    EXPECT_FALSE(card().isFailed());
    EXPECT_EQ(card().button().getButtonText(), "CLOSE");
    EXPECT_EQ(session.getActivePlaybackTarget().kind(), domain::PlaybackTargetKind::song);
}

TEST_F(TimelineMidiExtractionTest, OneClipWithOneNoteSaysNoteAndTheCardHidesAfter850Ms)
{
    notesPerClip = 1;
    ASSERT_TRUE(area->extractAudioClipsToMidi(ids({ 1 }), Mode::chords));
    // Read before any message is pumped, so the analysis's answer cannot have replaced the text
    // yet.
    EXPECT_EQ(card().messageText(), "Analysing CLIP " + juce::String(clips[1]) + "...") << "no count for one clip";
    ASSERT_TRUE(waitUntilFinished());
    EXPECT_EQ(card().messageText(), "Extracted 1 note.");
    EXPECT_TRUE(card().isVisible());
    // The test clock moves only when advanced: 849 ms leave the card up and one more reaches the
    // limit.
    clock.advance(849);
    EXPECT_TRUE(card().isVisible());
    clock.advance(1);
    EXPECT_FALSE(card().isVisible());
}

TEST_F(TimelineMidiExtractionTest, CancelDuringTheSecondClipKeepsTheFirst)
{
    holdClip = clips[1];
    ASSERT_TRUE(area->extractAudioClipsToMidi(ids({ 0, 1, 2 }), Mode::melody));
    // Once `held` is set the second analysis is running, so the first clip is already committed
    // and the third has not started.
    ASSERT_TRUE(pumpUntil([this] { return held.load(); }));
    EXPECT_EQ(card().messageText(), "Analysing CLIP " + juce::String(clips[1]) + " (2/3)...");
    EXPECT_FALSE(area->extractAudioClipsToMidi(ids({ 2 }), Mode::melody)) << "EXTRACT while one runs does nothing";

    // The click itself, synchronously: the job's answer waits in the message queue meanwhile.
    card().button().onClick();
    // Cancelling is only a request at this point: the card counts as running until the analysis
    // answers, and the disabled button keeps a second click out.
    EXPECT_TRUE(card().isCancelRequested());
    EXPECT_TRUE(card().isRunning());
    EXPECT_FALSE(card().button().isEnabled());
    EXPECT_EQ(card().messageText(), "Cancelling extraction...");
    ASSERT_TRUE(waitUntilFinished());
    EXPECT_EQ(card().messageText(), "Extraction cancelled.");
    EXPECT_FALSE(card().isFailed()) << "the normal look";
    // The commit made before the cancel stays, with its undo step; neither the held clip nor the
    // third adds one.
    EXPECT_EQ(midiClipIds().size(), 1u);
    EXPECT_EQ(finishedSteps().size(), 1u);
    EXPECT_TRUE(area->pendingMidiExtractionBatch().clipIds.empty());

    // CLOSE hides it.
    card().button().triggerClick();
    // triggerClick sends the click through the message queue, so the card hides only after
    // pumping, whereas calling onClick above acts at once.
    ASSERT_TRUE(pumpUntil([this] { return !card().isVisible(); }));
}

TEST_F(TimelineMidiExtractionTest, FailedPreparationsShowTheirReasonInTheFailedLook)
{
    struct Case
    {
        const char* message;
        const char* shown;
    };
    const Case cases[] = { { "Selected audio clip is not available.", "Selected audio clip is not available." },
                           { "", "Could not prepare the audio clip for extraction." } };
    unpreparable = { clips[0] };
    for (const auto& c : cases)
    {
        // The list gathers messages across cases; without clearing it the second check would see
        // two entries.
        messages.clear();
        prepareMessage = c.message;
        // The only clip fails while it is being prepared, so the call itself returns false and no
        // message loop has to run before the card is read.
        EXPECT_FALSE(area->extractAudioClipsToMidi(ids({ 0 }), Mode::melody));
        EXPECT_EQ(card().messageText(), c.shown);
        EXPECT_TRUE(card().isFailed());
        EXPECT_TRUE(card().isVisible()) << "the card shows the reason though no job started";
        EXPECT_EQ(card().button().getButtonText(), "CLOSE");
        EXPECT_THAT(messages, ElementsAre(c.shown));
    }
    // Not even a "restore" is logged: a failure before the first job has no undo gesture to roll
    // back.
    EXPECT_TRUE(projectLog.empty());

    // A failure after the first clip keeps it and says how far the batch came.
    unpreparable = { clips[1] };
    // This returns true because the first clip prepares; the second one's failure comes after the
    // first commit and ends the batch.
    ASSERT_TRUE(area->extractAudioClipsToMidi(ids({ 0, 1 }), Mode::melody));
    ASSERT_TRUE(waitUntilFinished());
    EXPECT_EQ(card().messageText(), "Extracted 1 clip, but could not continue.");
    EXPECT_TRUE(card().isFailed());
    EXPECT_EQ(midiClipIds().size(), 1u);
}

TEST_F(TimelineMidiExtractionTest, AStretchingClipIsLeftOutAndAnOldJobNumberIsIgnored)
{
    // The pending stretch stays in place for the whole test, so clips[0] is left out of both
    // calls.
    desktop::TimelineTrackAreaExtractionProbe::pendStretch(*area, clips[0]);
    EXPECT_FALSE(area->extractAudioClipsToMidi(ids({ 0 }), Mode::melody)) << "the only clip is stretching";
    EXPECT_FALSE(card().isVisible());

    holdClip = clips[1];
    ASSERT_TRUE(area->extractAudioClipsToMidi(ids({ 0, 1 }), Mode::melody));
    EXPECT_EQ(area->pendingMidiExtractionBatch().clipIds, std::vector<std::uint64_t> { clips[1] });
    ASSERT_TRUE(pumpUntil([this] { return held.load(); }));
    runtime::TimelineAudioMidiExtractionSource source;
    source.valid = true;
    source.audioClipId = clips[1];
    runtime::TimelineAudioMidiExtractionAnalysisResult stale;
    stale.success = true;
    stale.notes.push_back({ 0, 96, 69, 100, 1.0 });
    // The hand-made answer is successful and names the right clip, so its job number, one below
    // the current one, is the only reason to drop it.
    area->finishAudioClipToMidiExtraction(area->currentMidiExtractionJobNumber() - 1, source, stale);
    EXPECT_TRUE(card().isRunning());
    EXPECT_TRUE(midiClipIds().empty());
    EXPECT_TRUE(projectLog.empty());
    // The held analysis is still polling its flag; cancelling ends it now instead of after its 60
    // seconds.
    card().button().triggerClick();
    ASSERT_TRUE(waitUntilFinished());
}

TEST_F(TimelineMidiExtractionTest, ClosingTheAreaWaitsOnlyBrieflyForAnAnalysisThatIgnoresItsCancel)
{
    // Everything the analysis touches is its own: it may outlive the area and the test body.
    struct Gate
    {
        std::atomic<bool> entered { false };
        std::atomic<bool> open { false };
        std::atomic<bool> returned { false };
    };
    // The lambdas copy this shared pointer, so the flags live until the analysis, the release
    // thread and the test have all let go.
    const auto gate = std::make_shared<Gate>();
    desktop::TimelineMidiExtractionServices services;
    services.prepare = [](audio::PadAuditionEngine&, std::uint64_t clipId, Mode mode) {
        runtime::TimelineAudioMidiExtractionSource source;
        source.audioClipId = clipId;
        source.mode = mode;
        source.valid = true;
        source.clipName = "CLIP";
        return source;
    };
    services.analyse = [gate](runtime::TimelineAudioMidiExtractionSource source, std::atomic<bool>*) {
        gate->entered = true;
        // A read stuck on a slow disk: the cancel flag is not looked at.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!gate->open && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        runtime::TimelineAudioMidiExtractionAnalysisResult result;
        result.audioClipId = source.audioClipId;
        result.success = true;
        gate->returned = true;
        return result;
    };
    // commit stays unset in these services, as no answer may get as far as a commit here.
    area->setMidiExtractionServices(std::move(services));
    ASSERT_TRUE(area->extractAudioClipsToMidi(ids({ 0 }), Mode::melody));
    // Destroying the area before the analysis has been entered would not test the wait for a
    // running job.
    ASSERT_TRUE(pumpUntil([&] { return gate->entered.load(); }));

    // Only so that a destructor that waits without limit ends at all.
    std::thread release([gate] {
        // After 20 seconds this opens the gate by itself, so a gate still closed after
        // area.reset() proves that the destructor took less than that.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!gate->open && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        gate->open = true;
    });
    area.reset();
    EXPECT_FALSE(gate->open) << "the area waited for the analysis to return";
    EXPECT_FALSE(gate->returned);

    gate->open = true;
    // Only EXPECT checks stand between the thread's start and this join: a failing ASSERT would
    // leave the test at once, and destroying a joinable std::thread terminates the program.
    release.join();
    // The job's answer finds no area and changes nothing.
    ASSERT_TRUE(pumpUntil([&] { return gate->returned.load(); }));
    pumpPendingMessages();
    EXPECT_TRUE(midiClipIds().empty());
    EXPECT_TRUE(projectLog.empty());
}

} // namespace
