/*
 * Tests how a session moves a pad's sample region onto whole frames in a background job. A request
 * is checked at once, a job then resolves the region, and its result is handed back to the
 * session, which applies it, logs a line and tells the listeners. Two counters keep these stages
 * apart: the snap generation moves when a request is accepted, the model generation when the
 * region really changes. An accepted request shows its outcome after finishQueuedJobs has run, so
 * edits made before that call can turn the result stale.
 */
#include "runtime/ProjectSession.h"

#include "tests/runtime/SampleJobSessionFixture.h"

#include <gtest/gtest.h>

namespace nolk::runtime
{
namespace
{

class ProjectSessionRegionSnapTest : public test::SampleJobSessionFixture
{
protected:
    std::vector<juce::String> snapLines() const { return logger.linesStartingWith("Nolk Studio sample region snap: "); }

    // Builds the whole expected line, so a comparison with it also pins the order of the fields
    // and the asset id.
    std::string line(const domain::PadTrackId& id, const domain::AudioSampleSource& sample, const std::string& rest)
    {
        return "Nolk Studio sample region snap: pad=" + id.value() + " asset=" + sample.asset.assetId + " " + rest;
    }

    int padNotifications(const domain::PadTrackId& id) const
    {
        return static_cast<int>(std::count(log.begin(), log.end(), "pad " + id.value()));
    }
};

TEST_F(ProjectSessionRegionSnapTest, ARegionOnFramesInSilenceComesBackUnchangedAndIsToldOnce)
{
    const auto id = pad(1, 1);
    const auto sample = loadSample(id, { 0.25, 0.75 });
    const auto generation = session->getModelGeneration();
    const auto snapGeneration = session->getRegionSnapGeneration();
    // Drops what loading the sample logged, so the checks below see the notifications of the
    // request alone.
    log.clear();

    ASSERT_TRUE(session->requestPadSampleRegionSnap(id, { 0.25, 0.75 }));
    EXPECT_EQ(session->getRegionSnapGeneration(), snapGeneration + 1);
    EXPECT_TRUE(log.empty()); // nothing is told when it starts
    finishQueuedJobs();

    // The sample has 44100 frames, so 0.25 and 0.75 fall exactly on frames 11025 and 33075 and
    // both snapped flags stay 0.
    EXPECT_EQ(snapLines(), std::vector<juce::String> { line(id, sample,
                                                            "requested=11025-33075 resolved=11025-33075 snappedStart=0 "
                                                            "snappedEnd=0 fadeStart=0 fadeEnd=0") });
    // One notification is sent although the region is the same, while the model generation stays
    // put because nothing was written.
    EXPECT_EQ(log, std::vector<std::string> { "pad " + id.value() });
    EXPECT_EQ(session->getModelGeneration(), generation);
    EXPECT_EQ(sampleOf(id)->playback.region, (domain::SampleRegion { 0.25, 0.75 }));
}

TEST_F(ProjectSessionRegionSnapTest, ARegionBetweenFramesIsMovedThroughTheRegionSetter)
{
    const auto id = pad(1, 1);
    loadSample(id, { 0.25, 0.75 });
    const auto generation = session->getModelGeneration();

    // 0.1 is frame 4410, but 0.50001 * 44100 is 22050.441, so the end has to move to frame 22050.
    ASSERT_TRUE(session->requestPadSampleRegionSnap(id, { 0.1, 0.50001 }));
    finishQueuedJobs();

    ASSERT_EQ(snapLines().size(), 1u);
    EXPECT_TRUE(snapLines()[0].contains("snappedEnd=1")) << snapLines()[0];
    EXPECT_EQ(sampleOf(id)->playback.region, (domain::SampleRegion { 4410.0 / 44100.0, 22050.0 / 44100.0 }));
    EXPECT_EQ(session->getModelGeneration(), generation + 1);
}

TEST_F(ProjectSessionRegionSnapTest, RefusedRequests)
{
    const auto id = pad(1, 1);
    const auto sample = loadSample(id);
    const auto snapGeneration = session->getRegionSnapGeneration();

    // These five are turned down on their arguments, without a log line: a pad that does not
    // exist, a pad without a sample, an empty region, a start below 0 and an end above 1.
    EXPECT_FALSE(session->requestPadSampleRegionSnap(pad(9, 1), { 0.1, 0.2 }));
    EXPECT_FALSE(session->requestPadSampleRegionSnap(pad(1, 2), { 0.1, 0.2 }));
    EXPECT_FALSE(session->requestPadSampleRegionSnap(id, { 0.5, 0.5 }));
    EXPECT_FALSE(session->requestPadSampleRegionSnap(id, { -0.1, 0.5 }));
    EXPECT_FALSE(session->requestPadSampleRegionSnap(id, { 0.5, 1.1 }));
    EXPECT_TRUE(snapLines().empty());

    // A missing file is refused at once too, but this refusal is logged. The snap generation stays
    // the same through all six refusals.
    ASSERT_TRUE(fileOf(sample.asset).deleteFile());
    EXPECT_FALSE(session->requestPadSampleRegionSnap(id, { 0.1, 0.2 }));
    EXPECT_EQ(snapLines(), std::vector<juce::String> { line(id, sample, "failure=asset-unavailable") });
    EXPECT_EQ(session->getRegionSnapGeneration(), snapGeneration);
}

TEST_F(ProjectSessionRegionSnapTest, AFileDeletedBeforeTheJobRunsIsLoggedAsMissing)
{
    const auto id = pad(1, 1);
    const auto sample = loadSample(id);
    // Holding the worker fixes the order: the request still finds the file, the job does not. That
    // is why the line says missing-asset and not the asset-unavailable of a refused request.
    blockWorker();
    ASSERT_TRUE(session->requestPadSampleRegionSnap(id, { 0.1, 0.2 }));
    ASSERT_TRUE(fileOf(sample.asset).deleteFile());
    const auto region = sampleOf(id)->playback.region;

    releaseWorker.signal();
    finishQueuedJobs();
    EXPECT_EQ(snapLines(), std::vector<juce::String> { line(id, sample, "failure=missing-asset") });
    EXPECT_EQ(sampleOf(id)->playback.region, region);
}

TEST_F(ProjectSessionRegionSnapTest, StaleResultsAreDroppedSilently)
{
    const auto id = pad(1, 1);
    const auto other = pad(1, 2);
    struct Case
    {
        const char* name;
        // Returns void because ASSERT_TRUE leaves its function with a plain return.
        std::function<void(ProjectSession&)> meanwhile;
    };
    // The first case edits a different pad, so a result counts as stale after a change elsewhere
    // in the model too, not just on its own pad.
    const Case cases[] = {
        { "another pad's setting", [&](ProjectSession& s) { ASSERT_TRUE(s.setPadPitch(other, domain::PitchSemitones { 2 })); } },
        { "the pad's own region", [&](ProjectSession& s) { ASSERT_TRUE(s.setPadSampleRegion(id, { 0.3, 0.6 })); } },
        { "the pad's sample replaced", [&](ProjectSession& s) {
              // Edits a copy and changes the content hash alone, so the asset id and the region
              // still match those at the time of the request.
              auto replaced = *s.findPadTrack(id)->audioSampleSource();
              replaced.asset.contentHash = "other";
              ASSERT_TRUE(s.assignAudioSampleToPad(id, replaced));
          } },
    };
    for (const auto& c : cases)
    {
        loadSample(id, { 0.25, 0.75 });
        loadSample(other);
        logger.clear();

        ASSERT_TRUE(session->requestPadSampleRegionSnap(id, { 0.1, 0.50001 }));
        c.meanwhile(*session);
        // The baselines are taken after the edit, and the log is emptied after it, so whatever
        // differs later must come from the stale result.
        const auto region = sampleOf(id)->playback.region;
        const auto generation = session->getModelGeneration();
        log.clear();
        finishQueuedJobs();

        EXPECT_TRUE(snapLines().empty()) << c.name;
        EXPECT_EQ(sampleOf(id)->playback.region, region) << c.name;
        EXPECT_EQ(session->getModelGeneration(), generation) << c.name;
        EXPECT_TRUE(log.empty()) << c.name;
    }
}

TEST_F(ProjectSessionRegionSnapTest, OnlyTheLaterOfTwoRequestsIsApplied)
{
    const auto id = pad(1, 1);
    loadSample(id, { 0.25, 0.75 });

    ASSERT_TRUE(session->requestPadSampleRegionSnap(id, { 0.1, 0.50001 }));
    // 0.60001 * 44100 is 26460.441, so this request resolves to 8820-26460. The earlier one would
    // have given 4410-22050, and it is dropped without a log line.
    ASSERT_TRUE(session->requestPadSampleRegionSnap(id, { 0.2, 0.60001 }));
    finishQueuedJobs();

    ASSERT_EQ(snapLines().size(), 1u);
    EXPECT_TRUE(snapLines()[0].contains("requested=8820-26460")) << snapLines()[0];
    EXPECT_EQ(sampleOf(id)->playback.region, (domain::SampleRegion { 8820.0 / 44100.0, 26460.0 / 44100.0 }));
}

TEST_F(ProjectSessionRegionSnapTest, ADeadSessionIgnoresTheResult)
{
    const auto id = pad(1, 1);
    loadSample(id);
    blockWorker();
    ASSERT_TRUE(session->requestPadSampleRegionSnap(id, { 0.1, 0.50001 }));
    session->removeListener(listener);
    // The worker is let go before the reset, because the reset drains the jobs and would otherwise
    // wait on one that is held.
    releaseWorker.signal();
    session.reset(); // drains: the queued snap is removed or finishes, and its hand-back finds no session
    dispatchPending();
    EXPECT_TRUE(snapLines().empty());
    // Puts a live session with the listener attached back into the fixture, as the test found it.
    session = std::make_unique<ProjectSession>(domain::createDefaultDesktopProject());
    session->addListener(listener);
}

} // namespace
} // namespace nolk::runtime
