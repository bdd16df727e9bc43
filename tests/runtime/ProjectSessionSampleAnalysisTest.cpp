/*
 * Tests the analysis of a pad's sample for tempo and key, from the request to the stored and saved
 * result. A request answers at once with a status and marks the pad as busy; the job reads audio
 * through a replaceable reader, and a completion callback later reports success, failure or a
 * discarded result. The fixture swaps in a reader with prepared audio and collects the
 * completions, which arrive while messages are dispatched. The last two tests skip the job and
 * call the setters that write an analysis directly.
 */
#include "runtime/ProjectSession.h"

#include "tests/runtime/PadSampleJobDoubles.h"
#include "tests/runtime/SampleJobSessionFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

namespace nolk::runtime
{
namespace
{

// 44100 / 4, the rate of the audio after decimation.
constexpr double decimatedRate = 11025.0;

// Clicks on every beat at 120 BPM, six seconds of a 44.1 kHz file decimated four times.
SampleAnalysisAudio clickLoopAudio()
{
    SampleAnalysisAudio audio;
    audio.sampleRate = decimatedRate;
    // 6 * 11025 gives 66150 samples of silence, into which the clicks are written.
    audio.samples.assign(static_cast<std::size_t>(6.0 * decimatedRate), 0.0f);
    // A beat is 5512.5 samples, so the position is kept as a double and cut to an index per click;
    // a whole-number step would drift. The twelfth and last click starts at 60637 and its 200
    // samples end well inside the buffer.
    for (double beat = 0.0; beat < static_cast<double>(audio.samples.size()); beat += 0.5 * decimatedRate)
        for (std::size_t i = 0; i < 200; ++i)
            audio.samples[static_cast<std::size_t>(beat) + i] = 0.9f * std::exp(-static_cast<float>(i) / 40.0f)
                                                              * (i % 2 == 0 ? 1.0f : -1.0f);
    audio.analyzedSeconds = audio.sourceSeconds = 6.0;
    // The first sample of a click is the loudest, 0.9 * exp(0), so the peak is known without a
    // scan.
    audio.peak = 0.9f;
    return audio;
}

// Stands in for the analysis reader: answers what it was told and records its calls.
struct FakeAnalysisReader
{
    // Read by the job without the lock, as is the throws flag, so set both before a request and
    // not while a job runs.
    SampleAnalysisAudio answer;
    bool throws { false };
    std::vector<std::pair<juce::File, double>> calls;
    std::mutex mutex;

    // The returned function keeps a pointer to this object, which therefore has to outlive the
    // session's use of the reader.
    SampleAnalysisAudioReader reader()
    {
        return [this](const juce::File& file, std::atomic<bool>* cancel, double maxSeconds)
        {
            // The session is expected to pass no cancel flag for an analysis.
            EXPECT_EQ(cancel, nullptr);
            {
                // The lock covers the recording alone, since the call comes from a job. The call
                // is recorded before the throw, so a failing read is counted as well.
                const std::lock_guard lock(mutex);
                calls.emplace_back(file, maxSeconds);
            }
            if (throws)
                throw std::runtime_error("reader broke");
            return answer;
        };
    }
};

class ProjectSessionSampleAnalysisTest : public test::SampleJobSessionFixture
{
protected:
    void SetUp() override
    {
        // The base set-up has to run first, because the lines below need the session.
        SampleJobSessionFixture::SetUp();
        reader.answer = clickLoopAudio();
        session->setSampleAnalysisAudioReader(reader.reader());
    }

    // Hands out a callback that appends, so a completion delivered twice would show up as a second
    // entry.
    std::function<void(PadAnalyzeCompletion)> record()
    {
        return [this](PadAnalyzeCompletion completion) { completions.push_back(std::move(completion)); };
    }

    // Dispatches messages until a completion is there. Completions from earlier requests are not
    // removed here, so a test that waits more than once must clear the list in between. If none
    // arrived, an empty completion is returned, because front() on an empty vector is undefined.
    PadAnalyzeCompletion waitForCompletion()
    {
        test::dispatchMessagesUntil([this] { return ! completions.empty(); });
        EXPECT_EQ(completions.size(), 1u);
        return completions.empty() ? PadAnalyzeCompletion {} : completions.front();
    }

    FakeAnalysisReader reader;
    std::vector<PadAnalyzeCompletion> completions;
};

TEST_F(ProjectSessionSampleAnalysisTest, AFreshAnalysisIsStoredOnThePad)
{
    const auto id = pad(1, 1);
    const auto sample = loadSample(id);
    const auto generation = session->getModelGeneration();
    log.clear();

    ASSERT_EQ(session->requestPadSampleAnalyze(id, record()), PadSampleAnalyzeRequestStatus::started);
    EXPECT_TRUE(session->isPadDestructiveEditInProgress(id));
    // The start is announced so that a view can show the pad as busy, yet the model generation
    // does not move until the result is stored.
    EXPECT_EQ(log, std::vector<std::string> { "pad " + id.value() });
    EXPECT_EQ(session->getModelGeneration(), generation);

    const auto completion = waitForCompletion();
    ASSERT_EQ(completion.status, PadSampleJobStatus::succeeded);
    EXPECT_TRUE(completion.message.isEmpty());
    ASSERT_TRUE(completion.analysis.has_value());
    // The clicks are 120 BPM, but the expected estimate is one of two values on either side of
    // that, compared exactly.
    EXPECT_TRUE(completion.analysis->bpm == 118.4 || completion.analysis->bpm == 124.0) << completion.analysis->bpm;
    EXPECT_EQ(completion.analysis->analysisVersion, 1);
    // The hash ties the analysis to the content it was made from.
    EXPECT_EQ(completion.analysis->assetContentHash, sample.asset.contentHash);

    ASSERT_TRUE(sampleOf(id)->analysis.has_value());
    EXPECT_EQ(*sampleOf(id)->analysis, *completion.analysis);
    EXPECT_FALSE(session->isPadDestructiveEditInProgress(id));
    EXPECT_EQ(session->getModelGeneration(), generation + 1);
    EXPECT_TRUE(session->isDirty());

    ASSERT_EQ(reader.calls.size(), 1u);
    EXPECT_EQ(reader.calls[0].first, fileOf(sample.asset));
    // The session limits the read to the first 180 seconds it is given.
    EXPECT_EQ(reader.calls[0].second, 180.0);
}

TEST_F(ProjectSessionSampleAnalysisTest, RequestAnswers)
{
    const auto busy = pad(1, 1);
    const auto missingAsset = pad(1, 2);
    loadSample(busy);
    ASSERT_TRUE(fileOf(loadSample(missingAsset).asset).deleteFile());
    auto withoutLength = loadSample(pad(1, 4));
    // A sample whose metadata gives no length is refused even though its file exists.
    withoutLength.metadata.lengthInSamples = 0;
    ASSERT_TRUE(session->assignAudioSampleToPad(pad(1, 4), withoutLength));

    // Keeps the first analysis in progress while the other requests are made.
    blockWorker();
    ASSERT_EQ(session->requestPadSampleAnalyze(busy, record()), PadSampleAnalyzeRequestStatus::started);

    // The edits and a second analysis share one in-progress set.
    EXPECT_EQ(static_cast<int>(session->requestPadSampleAnalyze(busy, record())), 1);
    EXPECT_EQ(session->requestPadSampleTruncate(busy, nullptr, {}), PadSampleEditRequestStatus::alreadyRunning);

    // A deleted file, an empty pad, a zero length and an unknown pad share one answer.
    for (const auto& id : { missingAsset, pad(1, 3), pad(1, 4), pad(9, 1) })
        EXPECT_EQ(static_cast<int>(session->requestPadSampleAnalyze(id, record())), 2) << id.value();

    // Taking the reader away affects later requests; the analysis already started still completes,
    // as the count at the end shows.
    session->setSampleAnalysisAudioReader({});
    EXPECT_EQ(session->requestPadSampleAnalyze(pad(1, 5), record()), PadSampleAnalyzeRequestStatus::unavailable);

    releaseWorker.signal();
    finishQueuedJobs();
    EXPECT_EQ(completions.size(), 1u); // refusals are never completed
}

TEST_F(ProjectSessionSampleAnalysisTest, AnEditOfAnotherPadMeanwhileDiscardsTheResult)
{
    const auto id = pad(1, 1);
    loadSample(id);
    loadSample(pad(1, 2));

    ASSERT_EQ(session->requestPadSampleAnalyze(id, record()), PadSampleAnalyzeRequestStatus::started);
    // The edit leaves the analysed pad alone and still makes the result stale. Unlike a dropped
    // region snap, this is reported to the caller, and the pad is released.
    ASSERT_TRUE(session->setPadPitch(pad(1, 2), domain::PitchSemitones { 3 }));

    const auto completion = waitForCompletion();
    EXPECT_EQ(completion.status, PadSampleJobStatus::discarded);
    EXPECT_FALSE(completion.analysis.has_value());
    EXPECT_FALSE(sampleOf(id)->analysis.has_value());
    EXPECT_FALSE(session->isPadDestructiveEditInProgress(id));
}

TEST_F(ProjectSessionSampleAnalysisTest, FailuresCarryTheReadersTextOrAnalyzeFailed)
{
    struct Case
    {
        const char* name;
        juce::String readerError;
        bool throws;
        juce::String expected;
    };
    // An error text from the reader is passed on word for word, while the text of an exception is
    // replaced by a fixed message.
    const Case cases[] = {
        { "read error", "Could not read sample data for analysis.", false, "Could not read sample data for analysis." },
        { "empty", "Sample is empty.", false, "Sample is empty." },
        { "reader threw", {}, true, "ANALYZE FAILED" },
    };
    const auto id = pad(1, 1);
    loadSample(id);
    for (const auto& c : cases)
    {
        // waitForCompletion expects exactly one entry. Starting again on the same pad also shows
        // that the previous failure released it.
        completions.clear();
        reader.answer = {};
        reader.answer.errorMessage = c.readerError;
        reader.throws = c.throws;
        ASSERT_EQ(session->requestPadSampleAnalyze(id, record()), PadSampleAnalyzeRequestStatus::started);
        const auto completion = waitForCompletion();
        EXPECT_EQ(completion.status, PadSampleJobStatus::failed) << c.name;
        EXPECT_EQ(completion.message, c.expected) << c.name;
        EXPECT_FALSE(completion.analysis.has_value()) << c.name;
        EXPECT_FALSE(sampleOf(id)->analysis.has_value()) << c.name;
        EXPECT_FALSE(session->isPadDestructiveEditInProgress(id)) << c.name;
    }
}

TEST_F(ProjectSessionSampleAnalysisTest, NearSilenceIsAnalysedAsNoTempoAndNoKeyAndSavedThatWay)
{
    const auto id = pad(1, 1);
    loadSample(id);
    reader.answer = clickLoopAudio();
    // Scales 0.9 down to 0.000009. The peak is a separate field and has to be scaled along with
    // the samples.
    for (auto& value : reader.answer.samples)
        value *= 1.0e-5f;
    reader.answer.peak = 0.9e-5f;

    ASSERT_EQ(session->requestPadSampleAnalyze(id, record()), PadSampleAnalyzeRequestStatus::started);
    const auto completion = waitForCompletion();
    ASSERT_EQ(completion.status, PadSampleJobStatus::succeeded);
    ASSERT_TRUE(completion.analysis.has_value());
    // 0 stands for no tempo and -1 for no key, yet the analysis itself counts as a success and is
    // stored.
    EXPECT_EQ(completion.analysis->bpm, 0.0);
    EXPECT_EQ(completion.analysis->keyRoot, -1);
    ASSERT_TRUE(sampleOf(id)->analysis.has_value());

    const auto saved = session->saveCurrentProjectAs("Quiet");
    ASSERT_TRUE(saved.ok) << saved.message;
    const auto text = saved.packageLocation.getChildFile("project.json").loadFileAsString();
    // Whitespace is removed so the check does not depend on the JSON layout. It comes first
    // because the version proves that an analysis was saved; without it, the missing keys below
    // would prove nothing.
    ASSERT_TRUE(text.removeCharacters(" \t\r\n").contains("\"analysisVersion\":1")) << text;
    EXPECT_FALSE(text.contains("\"bpm\""));
    EXPECT_FALSE(text.contains("\"keyRoot\""));
}

TEST_F(ProjectSessionSampleAnalysisTest, BpmSetter)
{
    const auto id = pad(1, 1);
    loadSample(id);
    domain::AudioSampleAnalysis found;
    found.keyRoot = 9;
    found.keyMode = domain::AudioSampleKeyMode::minor;
    found.keyConfidence = 0.7f;
    found.analysisVersion = 1;
    ASSERT_TRUE(session->setPadSampleAnalysis(id, found));

    // 19.9 and 320.5 lie just outside the accepted range, whose lower end, 20.0, is accepted
    // further down. NaN needs its own case because comparisons with it are false.
    for (const double refused : { 19.9, 320.5, std::nan(""), std::numeric_limits<double>::infinity() })
        EXPECT_FALSE(session->setPadSampleAnalysisBpm(id, refused)) << refused;
    EXPECT_FALSE(session->setPadSampleAnalysisBpm(pad(1, 2), 120.0)); // no sample
    EXPECT_FALSE(session->setPadSampleAnalysisBpm(pad(9, 1), 120.0)); // no pad

    const auto generation = session->getModelGeneration();
    // 120.04 is stored as 120.0, so the second call finds the rounded value unchanged, returns
    // false and leaves the model generation alone.
    EXPECT_TRUE(session->setPadSampleAnalysisBpm(id, 120.04));
    EXPECT_FALSE(session->setPadSampleAnalysisBpm(id, 120.04));
    EXPECT_EQ(session->getModelGeneration(), generation + 1);

    const auto& stored = *sampleOf(id)->analysis;
    EXPECT_EQ(stored.bpm, 120.0);
    // A tempo set by hand gets full confidence, while the key found earlier is kept.
    EXPECT_EQ(stored.bpmConfidence, 1.0f);
    EXPECT_EQ(stored.keyRoot, 9);
    EXPECT_EQ(stored.keyMode, domain::AudioSampleKeyMode::minor);
    EXPECT_EQ(stored.keyConfidence, 0.7f);
    EXPECT_EQ(stored.analysisVersion, 1);
    // The analysis passed in above carried no hash; the stored one has that of the pad's sample.
    EXPECT_EQ(stored.assetContentHash, sampleOf(id)->asset.contentHash);

    // Without an earlier analysis the key stays unknown.
    loadSample(pad(1, 2));
    ASSERT_TRUE(session->setPadSampleAnalysisBpm(pad(1, 2), 20.0));
    EXPECT_EQ(sampleOf(pad(1, 2))->analysis->keyRoot, -1);
}

TEST_F(ProjectSessionSampleAnalysisTest, AnalysisSetterRefusesInvalidAnalysesAndUnchangedOnes)
{
    const auto id = pad(1, 1);
    loadSample(id);
    domain::AudioSampleAnalysis unversioned; // version 0 is invalid
    EXPECT_FALSE(session->setPadSampleAnalysis(id, unversioned));
    domain::AudioSampleAnalysis valid;
    // A version is enough to make an analysis valid, even with no tempo or key in it.
    valid.analysisVersion = 1;
    EXPECT_TRUE(session->setPadSampleAnalysis(id, valid));
    EXPECT_FALSE(session->setPadSampleAnalysis(id, valid));
    EXPECT_FALSE(session->setPadSampleAnalysis(pad(1, 2), valid));
}

} // namespace
} // namespace nolk::runtime
