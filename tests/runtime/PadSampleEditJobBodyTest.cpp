/*
 * Runs the sample edits end to end through a project session: a request starts a job, the job body
 * renders a temporary file and stores it as an asset, and a completion reports back while the test
 * pumps messages. A recording wrapper around the real body keeps the rendered files, so the tests
 * can check that the temporary ones are gone afterwards. On success the pad must hold a new asset
 * with its old name; on failure it must keep its old sample and the asset folder must not grow.
 * Tests that run several jobs clear the recorded calls before each one, because the wait accepts
 * exactly one.
 */
#include "runtime/PadSampleEditJobBody.h"

#include "audio/samples/AudioAssetImporter.h"
#include "runtime/ProjectSession.h"
#include "tests/runtime/PadSampleJobDoubles.h"
#include "tests/runtime/SampleJobSessionFixture.h"

#include <gtest/gtest.h>

#include <mutex>

namespace nolk::runtime
{
namespace
{

using Call = std::pair<PadSampleJobStatus, juce::String>;

// The real bodies, with every rendered file and import noted on the way through.
class RecordingJobBody final : public PadSampleJobBody
{
public:
    // An empty importer selects the body's default constructor; otherwise the given function takes
    // the place of the import step.
    explicit RecordingJobBody(PadSampleEditJobBody::Importer importer = {})
        : inner(importer ? std::make_unique<PadSampleEditJobBody>(std::move(importer))
                         : std::make_unique<PadSampleEditJobBody>())
    {
    }

    PadSampleRenderOutcome render(const PadSampleJobInput& input) override
    {
        auto outcome = inner->render(input);
        // The lock is taken after the render, so it guards only the list and is not held through
        // slow work. Failed renders are noted as well, with whatever file their outcome carries.
        const std::lock_guard lock(mutex);
        renderedFiles.push_back(outcome.renderedFile);
        return outcome;
    }

    PadSampleStoreOutcome store(const PadSampleJobInput& input, const PadSampleRenderOutcome& rendered) override
    {
        return inner->store(input, rendered);
    }

    // Returns a copy made under the lock, so a caller can go through it while a job may still be
    // adding files.
    std::vector<juce::File> rendered() const
    {
        const std::lock_guard lock(mutex);
        return renderedFiles;
    }

private:
    std::unique_ptr<PadSampleEditJobBody> inner;
    mutable std::mutex mutex;
    std::vector<juce::File> renderedFiles;
};

class PadSampleEditJobBodyTest : public test::SampleJobSessionFixture
{
protected:
    void SetUp() override
    {
        // The base set-up has to come first, since the calls below already use the session.
        SampleJobSessionFixture::SetUp();
        session->setPadSampleJobBody(body);
        // The edits store their renders as they are, whatever the session imports at.
        session->setAudioAssetImportOptions({ 22050.0, 1 });
    }

    // Completion cannot be deduced from the empty argument list, so callers name it; the type only
    // needs a status and a message. The callback captures the fixture, which must therefore
    // outlive the job.
    template <typename Completion>
    std::function<void(Completion)> record()
    {
        return [this](Completion completion) { calls.emplace_back(completion.status, completion.message); };
    }

    Call waitForCall()
    {
        // Completions arrive through the message loop, so the test has to pump it; simply blocking
        // here would hold them up.
        test::dispatchMessagesUntil([this] { return ! calls.empty(); });
        // The ASSERT macros cannot be used in a function that returns a value. A missing call is
        // therefore reported here, and an empty Call is returned instead of reading the front of
        // an empty vector.
        EXPECT_EQ(calls.size(), 1u);
        return calls.empty() ? Call {} : calls.front();
    }

    // A 0.5-amplitude sine with a loop, cues and an analysis, playing 0.25..0.75.
    domain::AudioSampleSource loadRichSample(const domain::PadTrackId& id)
    {
        loadSample(id, { 0.25, 0.75 }, 44100, nolk::test::GeneratedAudioFiles::sine(441.0, 44100.0, 0.5f));
        EXPECT_TRUE(session->setPadLoopSettings(id, { true, 0.3, 0.7, 0.0, 0.7 }));
        domain::ChopCuePoints cues;
        cues.cueCount = 2;
        cues.cuePositionsNormalized[1] = 0.5;
        EXPECT_TRUE(session->setPadChopCuePoints(id, cues));
        domain::AudioSampleAnalysis analysis;
        analysis.bpm = 100.0;
        analysis.analysisVersion = 1;
        EXPECT_TRUE(session->setPadSampleAnalysis(id, analysis));
        // Returned by value, so the test keeps the state from before the edit even after the
        // session replaces the pad's sample.
        return *sampleOf(id);
    }

    int assetFileCount() const
    {
        // Counts only files directly in the folder, not those in subfolders.
        return assetStore().assetsDirectory().getNumberOfChildFiles(juce::File::findFiles);
    }

    std::shared_ptr<RecordingJobBody> body = std::make_shared<RecordingJobBody>();
    test::FakePadSampleEditEngine engine { 120.0 };
    std::vector<Call> calls;
};

TEST_F(PadSampleEditJobBodyTest, TruncatingHalfOfALoopedPadGivesAHalfLengthSampleOfItsOwnFormat)
{
    const auto id = pad(1, 1);
    const auto before = loadRichSample(id);

    ASSERT_EQ(session->requestPadSampleTruncate(id, &engine, record<PadTruncateCompletion>()),
              PadSampleEditRequestStatus::started);
    ASSERT_EQ(waitForCall(), (Call { PadSampleJobStatus::succeeded, {} }));

    const auto& after = *sampleOf(id);
    EXPECT_NE(after.asset.assetId, before.asset.assetId);
    EXPECT_EQ(after.asset.displayName, before.asset.displayName);
    // Half of 44100 frames, from the region 0.25..0.75.
    EXPECT_EQ(after.metadata.lengthInSamples, 22050);
    EXPECT_EQ(after.metadata.sampleRate, 44100.0); // not converted to the session's 22050 Hz
    EXPECT_EQ(after.playback.region, (domain::SampleRegion { 0.0, 1.0 }));
    EXPECT_TRUE(after.playback.loop.loopActive);
    EXPECT_NEAR(after.playback.loop.loopStartNormalized, 0.1, 1e-12);
    EXPECT_NEAR(after.playback.loop.loopEndNormalized, 0.9, 1e-12);
    EXPECT_EQ(after.chop.cueCount, 0);
    EXPECT_FALSE(after.analysis.has_value());

    EXPECT_TRUE(fileOf(after.asset).existsAsFile());
    ASSERT_EQ(body->rendered().size(), 1u);
    // The stored asset above exists while the file it was rendered to is gone, so the temporary
    // file does not outlive the job.
    EXPECT_FALSE(body->rendered()[0].exists());
}

TEST_F(PadSampleEditJobBodyTest, EveryEditKeepsTheSampleNameAndDropsTheAnalysis)
{
    struct Case
    {
        const char* name;
        // Remove reports its own status type, so each case reduces its request to a bool that
        // means "started".
        std::function<bool(const domain::PadTrackId&)> request;
        std::int64_t expectedLength;
    };
    const Case cases[] = {
        { "truncate", [&](const auto& id) {
              return session->requestPadSampleTruncate(id, &engine, record<PadTruncateCompletion>())
                  == PadSampleEditRequestStatus::started; }, 22050 },
        { "normalize", [&](const auto& id) {
              return session->requestPadSampleNormalize(id, &engine, record<PadNormalizeCompletion>())
                  == PadSampleEditRequestStatus::started; }, 44100 },
        { "remove", [&](const auto& id) {
              return session->requestPadSampleRemove(id, &engine, record<PadRemoveCompletion>())
                  == PadSampleRemoveRequestStatus::started; }, 22050 },
        { "stretch", [&](const auto& id) {
              // Two beats at 120 BPM last one second, which is 44100 frames at the sample's own
              // rate, although the region being stretched holds only 22050.
              return session->requestPadSampleStretch(id, &engine, { 2.0 }, record<PadStretchCompletion>())
                  == PadSampleEditRequestStatus::started; }, 44100 }, // two beats at 120 BPM
    };
    std::uint16_t number = 1;
    for (const auto& c : cases)
    {
        // Each case gets a pad of its own, so no edit works on the result of the one before.
        const auto id = pad(1, number++);
        const auto before = loadRichSample(id);
        calls.clear();
        ASSERT_TRUE(c.request(id)) << c.name;
        ASSERT_EQ(waitForCall(), (Call { PadSampleJobStatus::succeeded, {} })) << c.name;

        const auto& after = *sampleOf(id);
        EXPECT_EQ(after.asset.displayName, before.asset.displayName) << c.name;
        EXPECT_NE(after.asset.assetId, before.asset.assetId) << c.name;
        EXPECT_EQ(after.metadata.lengthInSamples, c.expectedLength) << c.name;
        EXPECT_FALSE(after.analysis.has_value()) << c.name;
    }
    for (const auto& file : body->rendered())
        EXPECT_FALSE(file.exists()) << file.getFullPathName();
}

TEST_F(PadSampleEditJobBodyTest, RemoveMapsTheLoopAndTheCuesThroughTheCut)
{
    const auto id = pad(1, 1);
    loadSample(id, { 0.4, 0.6 }, 44100, nolk::test::GeneratedAudioFiles::sine(441.0, 44100.0, 0.5f));
    ASSERT_TRUE(session->setPadLoopSettings(id, { true, 0.45, 0.55, 0.0, 0.55 })); // inside the cut
    domain::ChopCuePoints cues;
    cues.cueCount = 4;
    cues.cuePositionsNormalized = { 0.0, 0.25, 0.5, 0.75 };
    ASSERT_TRUE(session->setPadChopCuePoints(id, cues));

    ASSERT_EQ(session->requestPadSampleRemove(id, &engine, record<PadRemoveCompletion>()),
              PadSampleRemoveRequestStatus::started);
    ASSERT_EQ(waitForCall(), (Call { PadSampleJobStatus::succeeded, {} }));

    const auto& after = *sampleOf(id);
    EXPECT_EQ(after.metadata.lengthInSamples, 35280);
    // Both loop points lie in the removed 0.4..0.6, so nothing of the loop is left and it falls
    // back to an inactive one over the whole sample.
    EXPECT_EQ(after.playback.loop, (domain::LoopSettings { false, 0.0, 1.0, 0.0, 1.0 }));
    ASSERT_EQ(after.chop.cueCount, 3);
    EXPECT_EQ(after.chop.cuePositionsNormalized[1], 0.3125);
    EXPECT_EQ(after.chop.cuePositionsNormalized[2], 0.6875);
}

TEST_F(PadSampleEditJobBodyTest, ANormalizeThatChangesNothingStoresNoAsset)
{
    const auto id = pad(1, 1);
    loadSample(id, { 0.25, 0.75 }); // silence
    // Counted after loading, so the pad's own asset is included and any further file would show.
    const auto files = assetFileCount();

    ASSERT_EQ(session->requestPadSampleNormalize(id, &engine, record<PadNormalizeCompletion>()),
              PadSampleEditRequestStatus::started);
    // Leaving the audio unchanged ends as a failure with a text for the user, not as a silent
    // success.
    EXPECT_EQ(waitForCall(), (Call { PadSampleJobStatus::failed, "NOTHING TO NORMALIZE" }));
    EXPECT_EQ(assetFileCount(), files);
}

TEST_F(PadSampleEditJobBodyTest, AnImportWithoutATextOfItsOwnFailsWithTheJobsText)
{
    std::vector<audio::AudioAssetImportOptions> options;
    body = std::make_shared<RecordingJobBody>(
        [&options](const juce::File&, const audio::AudioAssetStore&, audio::AudioAssetImportOptions given)
        {
            // The vector is captured by reference, so every job must have finished before the test
            // returns; waiting for each call ensures that.
            options.push_back(given);
            return audio::AudioAssetImportResult {};
        });
    // SetUp already handed the earlier body to the session, so replacing the member alone would
    // have no effect.
    session->setPadSampleJobBody(body);

    struct Case
    {
        const char* name;
        std::function<void(ProjectSession&, const domain::PadTrackId&)> request;
        juce::String expected;
    };
    const Case cases[] = {
        { "truncate", [&](auto& s, auto& id) { s.requestPadSampleTruncate(id, &engine, record<PadTruncateCompletion>()); },
          "Could not store the truncated sample." },
        { "normalize", [&](auto& s, auto& id) { s.requestPadSampleNormalize(id, &engine, record<PadNormalizeCompletion>()); },
          "Could not store the normalized sample." },
        { "remove", [&](auto& s, auto& id) { s.requestPadSampleRemove(id, &engine, record<PadRemoveCompletion>()); },
          "Could not store the removed sample." },
        { "stretch", [&](auto& s, auto& id) { s.requestPadSampleStretch(id, &engine, { 2.0 }, record<PadStretchCompletion>()); },
          "Could not store the stretched sample." },
    };
    const auto id = pad(1, 1);
    // One pad serves all four cases because a failed edit leaves it untouched, which the
    // comparison after the loop confirms.
    const auto before = loadRichSample(id);
    const auto files = assetFileCount();
    for (const auto& c : cases)
    {
        calls.clear();
        c.request(*session, id);
        EXPECT_EQ(waitForCall(), (Call { PadSampleJobStatus::failed, c.expected })) << c.name;
    }

    EXPECT_EQ(*sampleOf(id), before);
    EXPECT_EQ(assetFileCount(), files);
    ASSERT_EQ(options.size(), 4u);
    for (const auto& given : options)
    {
        // Zero rate and depth instead of the session's 22050 Hz and 1 show that the edits do not
        // pass on the session's import options.
        EXPECT_EQ(given.sampleRate, 0.0);
        EXPECT_EQ(given.bitDepth, 0);
    }
    for (const auto& file : body->rendered())
        EXPECT_FALSE(file.exists());
}

TEST_F(PadSampleEditJobBodyTest, ARenderFailurePassesTheRenderersTextThrough)
{
    const auto id = pad(1, 1);
    const auto before = loadRichSample(id);
    // Holding the worker makes the order certain: the request is accepted while the file exists,
    // and the render starts only after it has been deleted.
    blockWorker();
    ASSERT_EQ(session->requestPadSampleTruncate(id, &engine, record<PadTruncateCompletion>()),
              PadSampleEditRequestStatus::started);
    ASSERT_TRUE(fileOf(before.asset).deleteFile());
    releaseWorker.signal();

    const auto call = waitForCall();
    EXPECT_EQ(call.first, PadSampleJobStatus::failed);
    // The exact wording belongs to the renderer, so only its presence is checked.
    EXPECT_TRUE(call.second.isNotEmpty());
    EXPECT_EQ(*sampleOf(id), before);
}

} // namespace
} // namespace nolk::runtime
