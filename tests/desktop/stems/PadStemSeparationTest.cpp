// A pad split into two stems by the outside service, through the controller's own parts with
// a service the test answers for: refusals, the import as one undo step, its rejections and
// roll-backs, and the temporary files on every path.
#include "tests/desktop/stems/PadContentControllerFixture.h"

#include "desktop/controller/stems/DesktopPadStemSeparation.h"
#include "desktop/controller/stems/DesktopStemServiceKeyStore.h"
#include "tests/support/GeneratedAudioFiles.h"
#include "tests/support/MessageLoop.h"

#include <gtest/gtest.h>

namespace nolk::test
{
namespace
{
using namespace std::chrono_literals;
using Service = audio::LalalAiStemSeparationService;
using desktop::DesktopPadStemSeparation;
using ui::StemSeparationTarget;

// Keeps the controller's own rendering, import and undo, and records what would go out to the
// service. Some tests start a whole run by a request; others build a finished job and hand it
// straight to the finishing step.
class PadStemSeparationTest : public PadContentControllerFixture
{
protected:
    // Loading the source pad is itself an undo step, so the count that later checks compare with
    // is taken after it.
    PadStemSeparationTest()
    {
        EXPECT_TRUE(desktop::DesktopStemServiceKeyStore(keyFile).storeLicenseKey("sentinel-key-4711"));
        EXPECT_TRUE(impl().replacePadSampleWithUndo(source, wav("Amen Loop.wav", 0.5f), "Amen Loop").ok);
        stepsBefore = undoNames().size();
    }

    juce::File wav(const juce::String& name, float level)
    {
        const auto file = folder.file(name);
        GeneratedAudio audio;
        audio.sample = GeneratedAudioFiles::constant(level);
        EXPECT_TRUE(GeneratedAudioFiles::writeWav(file, audio));
        return file;
    }

    // The controller's separation with the service, overlay, status and remote delete recorded.
    std::unique_ptr<DesktopPadStemSeparation> separation(std::function<Service::Result(const Service::Request&)> answer = {})
    {
        // Starts from the controller's real ports and swaps only those named below, so that all
        // the others behave as in the application.
        auto ports = impl().padStemSeparationPorts();
        // The second progress report has an empty text on purpose, to bring out the default status
        // line. Without an answer function the last call would throw, so tests that give none must
        // not get as far as the service.
        ports.separate = [this, answer](const Service::Request& request, const Service::ProgressCallback& progress) {
            requests.push_back(request);
            progress({ 1, "Uploading...", -1.0, -1 });
            progress({ 2, "", -1.0, -1 });
            return answer(request);
        };
        // The real port is copied into the lambda before it is replaced, so the status still
        // reaches the settings state that other checks read.
        ports.setStatus = [this, shown = ports.setStatus](const juce::String& text, bool isError) {
            statuses.emplace_back(text, isError);
            shown(text, isError);
        };
        ports.finishOverlay = [this](const domain::PadTrackId& pad, std::optional<std::uint64_t>, bool failed,
                                     const juce::String& text) { overlays.push_back({ pad, failed, text }); };
        ports.deleteUploadedSource = [this](const juce::String& key, const juce::String& sourceId) {
            deletedSources.emplace_back(key, sourceId);
        };
        return std::make_unique<DesktopPadStemSeparation>(ports);
    }

    // A finished run's job as the request builds it: a rendered file and a download folder.
    DesktopPadStemSeparation::Job job(StemSeparationTarget target = StemSeparationTarget::vocal)
    {
        DesktopPadStemSeparation::Job made;
        made.pad = source;
        made.target = target;
        // The order counts: the stem goes to the first pad and the rest of the audio to the
        // second.
        made.destinations = { pad2, pad3 };
        made.renderedFile = wav("render.wav", 0.1f);
        made.stemsFolder = folder.file("lalal-pad-stems-1");
        EXPECT_TRUE(made.stemsFolder.createDirectory().wasOk());
        made.sourceName = "Amen Loop";
        made.key = "sentinel-key-4711";
        // Raises the flag as a real request would, so that a test can see the finishing step lower
        // it again.
        Access::stemWorkerBusy(impl()) = true;
        return made;
    }
    // Writes the file as if it were already downloaded. Its name is made of type and label, so two
    // tracks of one job need different pairs: stem with no label gives stem.wav.
    Service::Track track(const DesktopPadStemSeparation::Job& forJob, const char* type, const char* label,
                         float level)
    {
        const auto file = forJob.stemsFolder.getChildFile(juce::String(type) + juce::String(label) + ".wav");
        GeneratedAudio audio;
        audio.sample = GeneratedAudioFiles::constant(level);
        EXPECT_TRUE(GeneratedAudioFiles::writeWav(file, audio));
        return { type, label, "http://127.0.0.1/files", file };
    }
    static Service::Result succeeded(std::vector<Service::Track> tracks)
    {
        Service::Result result;
        result.succeeded = true;
        // The blanks around the id are deliberate: the run test expects them to reach the delete
        // call unchanged.
        result.sourceId = " source-9 ";
        result.tracks = std::move(tracks);
        return result;
    }
    // Gives null when the pad holds something other than an audio sample, or nothing. The pad
    // itself has to exist.
    const domain::AudioSampleSource* sampleOf(const domain::PadTrackId& pad)
    {
        return session().findPadTrack(pad)->audioSampleSource();
    }
    // Holds after success and failure alike: the rendered file and the download folder are
    // separate paths and both must go, the flag must be down, and the buttons must be usable
    // again.
    void expectCleanedUpAndIdle(const DesktopPadStemSeparation::Job& finished)
    {
        EXPECT_FALSE(finished.renderedFile.exists());
        EXPECT_FALSE(finished.stemsFolder.exists());
        EXPECT_FALSE(Access::stemWorkerBusy(impl()).load());
        EXPECT_TRUE(Access::settingsRefreshers(impl()).state().aiStemsButtonsEnabled);
    }
    struct Overlay
    {
        domain::PadTrackId pad;
        bool failed;
        juce::String text;
    };

    const domain::PadTrackId source { domain::GroupId { 1 }, 1 };
    const domain::PadTrackId pad2 { domain::GroupId { 1 }, 2 };
    const domain::PadTrackId pad3 { domain::GroupId { 1 }, 3 };
    // A test that makes an edit of its own has to take this count again before comparing.
    std::size_t stepsBefore = 0;
    std::vector<Service::Request> requests;
    std::vector<std::pair<juce::String, bool>> statuses;
    std::vector<Overlay> overlays;
    std::vector<std::pair<juce::String, juce::String>> deletedSources;
};

TEST_F(PadStemSeparationTest, RequestsThatCannotRunAreRefusedWithTheirReason)
{
    auto separate = separation();
    // Gives the reason only if there was exactly one status, marked as an error, and an overlay
    // with the same text. Otherwise it returns a phrase that matches none of the expected reasons,
    // so the comparison fails.
    const auto refusal = [&](const domain::PadTrackId& pad) {
        statuses.clear();
        overlays.clear();
        separate->requestPadStemSeparation(pad, StemSeparationTarget::vocal);
        EXPECT_TRUE(requests.empty());
        EXPECT_EQ(overlays.size(), 1u);
        return statuses.size() == 1 && statuses[0].second && overlays[0].failed && overlays[0].text == statuses[0].first
                   ? statuses[0].first
                   : juce::String("(not a single refusal)");
    };

    EXPECT_EQ(refusal(pad2), "LOAD SAMPLE FIRST");
    EXPECT_EQ(refusal(domain::PadTrackId(domain::GroupId { 9 }, 1)), "LOAD SAMPLE FIRST");

    // The controller already exists at this point, so the refusal shows that the key is read at
    // the time of the request. A file of blanks counts as no key.
    ASSERT_TRUE(keyFile.replaceWithText("   \r\n  \n"));
    EXPECT_EQ(refusal(source), "ENTER LALAL.AI KEY BEFORE VOCAL");
    ASSERT_TRUE(desktop::DesktopStemServiceKeyStore(keyFile).storeLicenseKey("sentinel-key-4711"));

    Access::stemWorkerBusy(impl()) = true;
    EXPECT_EQ(refusal(source), "LALAL.AI ALREADY RUNNING");
    EXPECT_TRUE(Access::stemWorkerBusy(impl()).load()) << "a refusal leaves the flag to its owner";
    // The refusal did not lower the flag, so the test does; otherwise the next request would be
    // refused as already running.
    Access::stemWorkerBusy(impl()) = false;

    // Only one other empty pad left in the group.
    domain::MidiInstrumentSource external;
    // Pad 1 holds the sample and pads 3 to 16 get a MIDI source, so the search for two free pads
    // finds only pad 2. It returns the shorter list, and the request then refuses.
    for (std::uint16_t pad = 3; pad <= 16; ++pad)
        ASSERT_TRUE(session().setPadSource(domain::PadTrackId(domain::GroupId { 1 }, pad),
                                           domain::PadSource::midiInstrumentSource(external)));
    EXPECT_EQ(separate->firstFreePadsInSourceGroup(source, 2), std::vector<domain::PadTrackId> { pad2 });
    EXPECT_EQ(refusal(source), "FREE TWO PADS TO SEPARATE STEMS");
    EXPECT_FALSE(Access::stemWorkerBusy(impl()).load());
}

TEST_F(PadStemSeparationTest, ARunLoadsTheStemFirstAndTheRestSecondAsOneStepAndCleansUp)
{
    auto separate = separation([](const Service::Request& request) {
        // Written by the "service" on the worker into the folder it was given.
        EXPECT_TRUE(request.outputDirectory.createDirectory().wasOk());
        std::vector<Service::Track> tracks;
        // The rest comes before the stem here, yet the stem has to land on the first pad. Tracks
        // are therefore placed by what they are and not by their position in the result.
        for (const auto* label : { "back", "vocals" })
        {
            const auto file = request.outputDirectory.getChildFile(juce::String(label) + ".wav");
            GeneratedAudio audio;
            // The label is a C string, so it is compared with a juce::String to compare the text
            // and not two pointers.
            audio.sample = GeneratedAudioFiles::constant(label == juce::String("back") ? 0.2f : 0.7f);
            EXPECT_TRUE(GeneratedAudioFiles::writeWav(file, audio));
            tracks.push_back({ "", label, "http://127.0.0.1/" + juce::String(label), file });
        }
        return succeeded(tracks);
    });
    // Selected first, so that the check further down can show that loading the two pads does not
    // move the selection.
    session().selectPadTrack(source);
    separate->requestPadStemSeparation(source, StemSeparationTarget::vocal);
    EXPECT_TRUE(Access::stemWorkerBusy(impl()).load());
    EXPECT_FALSE(Access::settingsRefreshers(impl()).state().aiStemsButtonsEnabled);
    EXPECT_EQ(statuses.front(), std::make_pair(juce::String("Separating VOCAL from Amen Loop..."), false));

    // A second request meanwhile is refused and the run goes on.
    separate->requestPadStemSeparation(source, StemSeparationTarget::drums);
    EXPECT_EQ(statuses.back(), std::make_pair(juce::String("LALAL.AI ALREADY RUNNING"), true));

    // The finish needs the message loop, so the test has to run it while it waits. The requests
    // are recorded on the worker, hence they are read only after the flag is down.
    ASSERT_TRUE(dispatchMessagesUntil([this] { return !Access::stemWorkerBusy(impl()).load(); }, 120s));
    ASSERT_EQ(requests.size(), 1u);
    const auto& request = requests[0];
    EXPECT_EQ(request.apiKey, "sentinel-key-4711");
    // The service receives its own stem id, while the label in capitals is for display.
    EXPECT_EQ(request.stem, "vocals");
    EXPECT_EQ(request.stemLabel, "VOCAL");
    // The download folder lies beside the rendered file and not around it, so each needs its own
    // removal.
    EXPECT_EQ(request.outputDirectory.getParentDirectory(), request.sourceFile.getParentDirectory());
    EXPECT_TRUE(request.outputDirectory.getFileName().startsWith("lalal-pad-stems-"));
    EXPECT_FALSE(request.sourceFile.exists());
    EXPECT_FALSE(request.outputDirectory.exists());

    ASSERT_NE(sampleOf(pad2), nullptr);
    ASSERT_NE(sampleOf(pad3), nullptr);
    EXPECT_EQ(sampleOf(pad2)->asset.displayName, "Amen Loop VOCAL");
    EXPECT_EQ(sampleOf(pad3)->asset.displayName, "Amen Loop NO VOCAL");
    EXPECT_EQ(session().getSelection().padTrackId, source) << "the source pad stays selected";
    // Two pads were loaded but only one step was added.
    ASSERT_EQ(undoNames().size(), stepsBefore + 1);
    EXPECT_EQ(undoNames().back(), "Separate VOCAL for AMEN LOOP");
    // The uploaded source is deleted once both stems are in; the failing runs below expect no such
    // call.
    EXPECT_EQ(deletedSources, (std::vector<std::pair<juce::String, juce::String>> { { "sentinel-key-4711", " source-9 " } }));

    // Skips the first two statuses, the start line and the refused second request. Of the rest,
    // the middle one is the default that stands in for the empty progress text.
    const std::vector<std::pair<juce::String, bool>> progress(statuses.begin() + 2, statuses.end());
    EXPECT_EQ(progress, (std::vector<std::pair<juce::String, bool>> {
                            { "Uploading...", false },
                            { "LALAL.AI pad stem separation is running...", false },
                            { "STEMS LOADED TO TWO PADS", false } }));
    ASSERT_FALSE(overlays.empty());
    EXPECT_FALSE(overlays.back().failed);
    EXPECT_EQ(overlays.back().text, "STEMS LOADED TO TWO PADS");

    // One undo takes both stems away.
    ASSERT_TRUE(impl().undoFromUi());
    EXPECT_EQ(sampleOf(pad2), nullptr);
    EXPECT_EQ(sampleOf(pad3), nullptr);
}

TEST_F(PadStemSeparationTest, ResultsThatCannotBeImportedChangeNoPadAndLeaveNoFiles)
{
    auto separate = separation();
    const auto unchanged = [this] { return sampleOf(pad2) == nullptr && sampleOf(pad3) == nullptr; };
    // Passes a result straight to the finishing step and checks what all failures share: files
    // gone, pads and undo steps unchanged, and no delete sent to the service. It returns the error
    // text for the caller to compare.
    const auto failure = [&](const DesktopPadStemSeparation::Job& finished, const Service::Result& result) {
        statuses.clear();
        separate->finishPadStemSeparation(finished, result);
        expectCleanedUpAndIdle(finished);
        EXPECT_TRUE(unchanged());
        EXPECT_EQ(undoNames().size(), stepsBefore);
        EXPECT_TRUE(deletedSources.empty());
        return statuses.size() == 1 && statuses[0].second ? statuses[0].first : juce::String("(no single error)");
    };

    Service::Result limited;
    limited.rateLimited = true;
    {
        auto finished = job();
        // A track was downloaded although the result is not marked as succeeded. It must not be
        // loaded, and its file has to go with the folder.
        limited.tracks = { track(finished, "stem", "", 0.5f) };
        EXPECT_EQ(failure(finished, limited), "LALAL.AI rate limit reached. Try again in a moment.");
    }
    {
        auto finished = job();
        // A result marked as succeeded but without tracks is reported with the general failure
        // text.
        EXPECT_EQ(failure(finished, succeeded({})), "LALAL.AI stem separation failed.");
    }
    {
        auto finished = job(StemSeparationTarget::drums);
        EXPECT_EQ(failure(finished, succeeded({ track(finished, "", "drum", 0.5f) })),
                  "LALAL.AI did not return two DRUMS tracks.");
    }
    {
        auto finished = job();
        auto stem = track(finished, "stem", "", 0.5f);
        auto rest = track(finished, "", "Instrumental", 0.5f);
        // Both tracks are still listed and recognised, so the count is right and only the check
        // for the file on disk can stop the import.
        rest.file.deleteFile();
        EXPECT_EQ(failure(finished, succeeded({ rest, stem })), "Downloaded LALAL.AI track is missing.");
    }
    {
        // The user filled a chosen pad while the run went on.
        auto finished = job();
        const auto result = succeeded({ track(finished, "stem", "", 0.5f), track(finished, "back", "", 0.5f) });
        // Pad 3 was free when the job was made, so the finish has to look at its pads again. The
        // shared helper does not fit here, because it expects pad 3 to be empty and no new step.
        ASSERT_TRUE(impl().replacePadSampleWithUndo(pad3, wav("hat.wav", 0.3f), "Hat").ok);
        stepsBefore = undoNames().size();
        statuses.clear();
        separate->finishPadStemSeparation(finished, result);
        expectCleanedUpAndIdle(finished);
        EXPECT_EQ(statuses, (std::vector<std::pair<juce::String, bool>> { { "FREE TWO PADS TO SEPARATE STEMS", true } }));
        EXPECT_EQ(sampleOf(pad2), nullptr);
        EXPECT_EQ(sampleOf(pad3)->asset.displayName, "Hat");
        EXPECT_EQ(undoNames().size(), stepsBefore);
    }
}

TEST_F(PadStemSeparationTest, ASecondStemThatFailsRollsTheFirstBackAndKeepsEarlierSteps)
{
    auto separate = separation();
    auto finished = job();
    auto stem = track(finished, "stem", "", 0.5f);
    auto rest = track(finished, "back", "", 0.5f);
    // The file exists, so it passes the check for missing downloads and fails only on loading,
    // after the first stem is already in its pad.
    ASSERT_TRUE(rest.file.replaceWithText("no audio in here"));
    // A copy, not a reference, so that it keeps the names as they were before the roll-back.
    const auto history = undoNames();

    separate->finishPadStemSeparation(finished, succeeded({ stem, rest }));
    expectCleanedUpAndIdle(finished);
    EXPECT_EQ(sampleOf(pad2), nullptr) << "the first stem is taken back";
    EXPECT_EQ(sampleOf(pad3), nullptr);
    EXPECT_EQ(undoNames(), history);
    ASSERT_EQ(statuses.size(), 1u);
    EXPECT_TRUE(statuses[0].second);
    EXPECT_TRUE(statuses[0].first.isNotEmpty());
    EXPECT_NE(statuses[0].first, "STEMS LOADED TO TWO PADS");
    EXPECT_TRUE(deletedSources.empty());
    EXPECT_FALSE(Access::projectUndoGesture(impl()).isProjectGestureOpen());

    // An edit already under way is left alone.
    auto second = job();
    // With this gesture open the import cannot start one of its own. It has to report that and
    // clean up, but must neither close nor cancel the edit it did not begin.
    impl().beginProjectSnapshotUndoGesture("Change TEMPO");
    statuses.clear();
    separate->finishPadStemSeparation(second, succeeded({ track(second, "stem", "", 0.5f), track(second, "back", "", 0.5f) }));
    expectCleanedUpAndIdle(second);
    EXPECT_EQ(statuses, (std::vector<std::pair<juce::String, bool>> { { "A project edit is already active.", true } }));
    EXPECT_TRUE(Access::projectUndoGesture(impl()).isProjectGestureOpen());
    // The test opened this gesture, so the test ends it.
    impl().cancelProjectSnapshotUndoGesture();
}

TEST_F(PadStemSeparationTest, AFailedRenderEndsTheRunAtOnce)
{
    // Takes the ports directly and not through the recording helper, so the outcome is read from
    // the settings state.
    auto ports = impl().padStemSeparationPorts();
    const auto leftover = folder.file("half-render.wav");
    ASSERT_TRUE(leftover.replaceWithText("partial"));
    // Reports failure and still names a file, as a render that stopped half-way would. That file
    // has to be deleted too.
    ports.renderPad = [leftover](const domain::PadTrackId&) {
        return runtime::TimelineAudioClipRenderResult { false, leftover, {}, {} };
    };
    bool separated = false;
    ports.separate = [&separated](const Service::Request&, const Service::ProgressCallback&) {
        separated = true;
        return Service::Result {};
    };
    DesktopPadStemSeparation separate(ports);
    // The failure is dealt with inside this call: the checks follow without running the message
    // loop, and the service is not asked.
    separate.requestPadStemSeparation(source, StemSeparationTarget::vocal);
    EXPECT_FALSE(separated);
    EXPECT_FALSE(leftover.exists());
    EXPECT_FALSE(Access::stemWorkerBusy(impl()).load());
    EXPECT_EQ(Access::settingsRefreshers(impl()).state().aiStemsStatus,
              "Could not render the selected pad for LALAL.AI.");
    EXPECT_TRUE(Access::settingsRefreshers(impl()).state().aiStemsStatusHighlighted);
}

} // namespace
} // namespace nolk::test
