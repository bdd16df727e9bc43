/*
 * Follows a pad resample from the request to the printed result. The session gathers what the pad
 * sounds like at that moment, namely its sample, insert chain, plug-in states, live effects and
 * tempo, into a render request that the job body then works from. Fakes for the engine and the
 * plug-in host supply recognisable values, and a recording body lets a test look at the input
 * without rendering it. The remaining tests use the real body and check the outcomes: success
 * replaces sample and chain, while failure or a change in the meantime keeps both the pad's sample
 * and its asset untouched.
 */
#include "runtime/PadResampleRenderRequestBuilder.h"

#include "runtime/PadSampleEditEngine.h"
#include "runtime/PadSampleEditJobBody.h"
#include "runtime/ProjectSession.h"
#include "tests/runtime/SampleJobSessionFixture.h"
#include "tests/runtime/SessionPadFixtures.h"
#include "tests/support/IdleExternalPluginHost.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>

namespace nolk::runtime
{
namespace
{

using Call = std::pair<PadSampleJobStatus, juce::String>;

// The plug-in host as the RESAMPLE request asks it: only the current states of its inserts.
class FakePluginProcessor final : public nolk::test::IdleExternalPluginHost
{
public:
    std::map<std::string, domain::ExternalPluginInsertState> currentStates;
    std::vector<std::string> captured;

    std::optional<domain::ExternalPluginInsertState> captureStateForEffectId(const std::string& effectId) override
    {
        // Noted before the lookup, so the list also shows inserts that were asked about but have
        // no current state.
        captured.push_back(effectId);
        const auto found = currentStates.find(effectId);
        // No value tells the caller that the host knows nothing about this insert, and the saved
        // state is then used.
        return found != currentStates.end() ? std::optional(found->second) : std::nullopt;
    }
};

class FakeResampleEngine final : public PadSampleEditEngine
{
public:
    void stopPad(const domain::PadTrackId& id) override { stopped.push_back(id); }
    // An unusual tempo, like the playing transport below, can only reach the request by being read
    // from the engine.
    double getSequencerTempoBpm() const override { return 97.5; }
    bool isSequencerTransportPlaying() const override { return true; }
    audio::live::LiveEffectsSnapshot currentLiveEffectsSnapshot() const override
    {
        audio::live::LiveEffectsSnapshot effects;
        effects.slots[2] = { audio::live::LiveEffectType::DubDelay, 0.25f, 0.75f, true };
        effects.dryWet = 0.5f;
        return effects;
    }
    audio::ExternalPluginInsertProcessor* externalPluginInsertProcessor() const override { return processor; }

    // Null stands for an engine without a plug-in host.
    audio::ExternalPluginInsertProcessor* processor { nullptr };
    std::vector<domain::PadTrackId> stopped;
};

// The real bodies, with each input noted; the render can be refused to look at the input alone.
class InputRecordingBody final : public PadSampleJobBody
{
public:
    // Set this before the request is made: render reads it without taking the lock.
    bool refuseRender { false };

    PadSampleRenderOutcome render(const PadSampleJobInput& input) override
    {
        {
            const std::lock_guard lock(mutex);
            // The input is stored before the render is tried, so it is available even when the
            // render is refused or fails.
            inputs.push_back(input);
        }
        if (refuseRender)
            return { false, true, {}, "refused" };
        return inner.render(input);
    }

    PadSampleStoreOutcome store(const PadSampleJobInput& input, const PadSampleRenderOutcome& rendered) override
    {
        return inner.store(input, rendered);
    }

    std::vector<PadSampleJobInput> received() const
    {
        const std::lock_guard lock(mutex);
        return inputs;
    }

private:
    PadSampleEditJobBody inner;
    mutable std::mutex mutex;
    std::vector<PadSampleJobInput> inputs;
};

// The saved name marks the state kept in the project, so a test can tell it from a current state
// that the host returns.
domain::InsertEffectState hostedInsert(const std::string& id, const std::string& savedName)
{
    domain::InsertEffectState insert;
    insert.id = id;
    insert.kind = domain::InsertEffectKind::externalPlugin;
    insert.plugin = test::pluginState("fx");
    insert.plugin.name = savedName;
    insert.plugin.fileOrIdentifier = "/plugins/fx.vst3";
    return insert;
}

class PadSampleResampleJobTest : public test::SampleJobSessionFixture
{
protected:
    void SetUp() override
    {
        SampleJobSessionFixture::SetUp();
        session->setPadSampleJobBody(body);
    }

    std::function<void(PadResampleCompletion)> record()
    {
        return [this](PadResampleCompletion completion) { calls.emplace_back(completion.status, completion.message); };
    }

    Call waitForCall()
    {
        test::dispatchMessagesUntil([this] { return ! calls.empty(); });
        EXPECT_EQ(calls.size(), 1u);
        // The default Call avoids reading an empty vector when no completion came; the size check
        // above has already failed the test by then.
        return calls.empty() ? Call {} : calls.front();
    }

    // Narrows the log to the resample messages, so that other log output does not disturb the
    // exact comparisons.
    std::vector<juce::String> resampleLines() const { return logger.linesStartingWith("Nolk Studio RESAMPLE "); }

    std::shared_ptr<InputRecordingBody> body = std::make_shared<InputRecordingBody>();
    FakePluginProcessor processor;
    FakeResampleEngine engine;
    std::vector<Call> calls;
};

TEST_F(PadSampleResampleJobTest, TheRenderInputIsThePadAsItSoundsNow)
{
    const auto id = pad(2, 3);
    const auto sample = loadSample(id, { 0.25, 0.75 }, 4410, nolk::test::GeneratedAudioFiles::sine(441.0, 44100.0, 0.5f));
    domain::InsertEffectChain chain;
    chain.effects = { test::internalInsert("delay-1"), hostedInsert("fx-2", "Saved"), hostedInsert("fx-3", "Also saved"),
                      test::internalInsert("bypassed-4", true) };
    ASSERT_TRUE(session->setPadInsertChain(id, chain));
    // Only fx-2 gets a current state. It must replace the saved one in the request, while fx-3 has
    // to fall back to what the project holds.
    processor.currentStates["fx-2"] = hostedInsert("fx-2", "Live").plugin;
    engine.processor = &processor;
    // The render is refused because this test is about the input; that also makes it check the pad
    // after a failure.
    body->refuseRender = true;

    ASSERT_EQ(session->requestPadSampleResample(id, &engine, record()), PadSampleResampleRequestStatus::started);
    EXPECT_EQ(waitForCall(), (Call { PadSampleJobStatus::failed, "refused" }));

    ASSERT_EQ(body->received().size(), 1u);
    const auto input = body->received()[0];
    EXPECT_EQ(input.pluginProcessor, &processor);
    // The request is checked with ASSERT because the next line dereferences it.
    ASSERT_NE(input.resampleRenderRequest, nullptr);
    const auto& request = *input.resampleRenderRequest;

    EXPECT_EQ(request.auditionRequest.padTrackId, id);
    EXPECT_EQ(request.auditionRequest.sampleFile, fileOf(sample.asset));
    EXPECT_EQ(request.auditionRequest.region, sample.playback.region);
    EXPECT_EQ(request.auditionRequest.velocityGain, 1.0f);

    ASSERT_EQ(request.insertChain.count, 3); // the bypassed insert is not printed
    EXPECT_EQ(request.insertChain.inserts[0].effectId, "delay-1");
    EXPECT_EQ(request.insertChain.inserts[1].pluginState.name, "Live");
    EXPECT_EQ(request.insertChain.inserts[2].pluginState.name, "Also saved"); // the host has no state for it
    // Only hosted inserts are asked for their state, in chain order; the internal delay is not.
    EXPECT_EQ(processor.captured, (std::vector<std::string> { "fx-2", "fx-3" }));

    EXPECT_EQ(request.liveEffects.slots[2].type, audio::live::LiveEffectType::DubDelay);
    EXPECT_TRUE(request.liveEffects.slots[2].active);
    EXPECT_EQ(request.liveEffects.dryWet, 0.5f);
    EXPECT_EQ(request.globalPadIndex, 18); // group 2, pad 3
    EXPECT_EQ(request.sampleRate, 44100.0);
    EXPECT_EQ(request.blockSize, 512);
    EXPECT_EQ(request.tempoBpm, 97.5);
    EXPECT_TRUE(request.transportPlaying);

    // Failed: the pad keeps its sample and its chain.
    EXPECT_EQ(*sampleOf(id), sample);
    // All four inserts remain, including the bypassed one that was left out of the request.
    EXPECT_EQ(session->findPadTrack(id)->insertChain().effects.size(), 4u);
}

TEST(PadResampleRenderRequestBuilderTest, SampleRateFallsBackTo44100AndNoHostLeavesStatesAlone)
{
    FakeResampleEngine engine;
    // A rate of zero or below cannot be rendered at, so 44100 is used instead; a valid rate such
    // as 48000 is passed on unchanged.
    for (const auto& [rate, expected] : { std::pair { 0.0, 44100.0 }, std::pair { -1.0, 44100.0 },
                                          std::pair { 48000.0, 48000.0 } })
    {
        PadPlaybackDescriptor descriptor;
        descriptor.metadata.sampleRate = rate;
        domain::InsertEffectChain chain;
        chain.effects = { hostedInsert("fx-1", "Saved") };
        // The engine here has no plug-in host, so there is nobody to ask for a current state and
        // the saved one goes into the request.
        const auto request = buildPadResampleRenderRequest(descriptor, chain, 5, engine);
        EXPECT_EQ(request->sampleRate, expected) << rate;
        EXPECT_EQ(request->globalPadIndex, 5);
        ASSERT_EQ(request->insertChain.count, 1);
        EXPECT_EQ(request->insertChain.inserts[0].pluginState.name, "Saved");
    }
}

TEST(PadSampleEditJobBodyResampleTest, ARenderFailureWithoutAMessageHasTheJobsText)
{
    // Only the kind is set, so the body has no render request to work from and must return a
    // failure with a text of its own.
    PadSampleJobInput input;
    input.kind = PadSampleJobKind::resample;
    const auto outcome = PadSampleEditJobBody().render(input);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.message, "Could not prepare the resampled pad.");
    EXPECT_EQ(PadSampleEditJobBody::storeFailureText(PadSampleJobKind::resample), "Could not store the resampled pad.");
}

TEST_F(PadSampleResampleJobTest, APrintedPadReplacesItsSampleAndChainAndSaysSo)
{
    const auto id = pad(1, 1);
    // Unlike a truncate, a print has no exact expected length here; the test only asks that it is
    // not empty.
    const auto sample = loadSample(id, { 0.0, 1.0 }, 4410, nolk::test::GeneratedAudioFiles::sine(441.0, 44100.0, 0.5f));
    domain::InsertEffectChain chain;
    chain.effects = { test::internalInsert("delay-1") };
    ASSERT_TRUE(session->setPadInsertChain(id, chain));

    ASSERT_EQ(session->requestPadSampleResample(id, &engine, record()), PadSampleResampleRequestStatus::started);
    ASSERT_EQ(waitForCall(), (Call { PadSampleJobStatus::succeeded, {} }));

    const auto& printed = *sampleOf(id);
    EXPECT_NE(printed.asset.assetId, sample.asset.assetId);
    EXPECT_EQ(printed.asset.displayName, sample.asset.displayName);
    EXPECT_GT(printed.metadata.lengthInSamples, 0);
    EXPECT_TRUE(fileOf(printed.asset).existsAsFile());
    // The insert is now part of the audio, so keeping it in the chain would apply it a second
    // time.
    EXPECT_TRUE(session->findPadTrack(id)->insertChain().effects.empty());
    // Comparing the whole list also proves that nothing else was logged between the start and the
    // result, or after it.
    EXPECT_EQ(resampleLines(), (std::vector<juce::String> { "Nolk Studio RESAMPLE start: pad=G1P1",
                                                            "Nolk Studio RESAMPLE succeeded: pad=G1P1" }));
}

TEST_F(PadSampleResampleJobTest, AVanishedAssetFailsWithTheRenderersTextAndKeepsThePad)
{
    const auto id = pad(1, 1);
    const auto sample = loadSample(id, { 0.0, 1.0 }, 4410, nolk::test::GeneratedAudioFiles::sine(441.0, 44100.0, 0.5f));
    domain::InsertEffectChain chain;
    chain.effects = { test::internalInsert("delay-1") };
    ASSERT_TRUE(session->setPadInsertChain(id, chain));

    // The worker is held until the file is gone; otherwise the job could read the sample before it
    // is deleted, and the print would succeed.
    blockWorker();
    ASSERT_EQ(session->requestPadSampleResample(id, &engine, record()), PadSampleResampleRequestStatus::started);
    ASSERT_TRUE(fileOf(sample.asset).deleteFile());
    releaseWorker.signal();

    const auto call = waitForCall();
    EXPECT_EQ(call.first, PadSampleJobStatus::failed);
    ASSERT_TRUE(call.second.isNotEmpty());
    EXPECT_EQ(*sampleOf(id), sample);
    // The chain may only be emptied together with a successful print, or the pad would lose its
    // effects without having them in its audio.
    EXPECT_EQ(session->findPadTrack(id)->insertChain(), chain);
    // The log line and the completion must carry the same error text.
    EXPECT_EQ(resampleLines(), (std::vector<juce::String> { "Nolk Studio RESAMPLE start: pad=G1P1",
                                                            "Nolk Studio RESAMPLE failed: pad=G1P1 error=" + call.second }));
}

TEST_F(PadSampleResampleJobTest, AChangeMeanwhileDiscardsThePrint)
{
    const auto id = pad(1, 1);
    const auto sample = loadSample(id, { 0.0, 1.0 }, 4410, nolk::test::GeneratedAudioFiles::sine(441.0, 44100.0, 0.5f));
    loadSample(pad(1, 2));
    // Counted once both pads are loaded, so any difference later can only come from the job.
    const auto files = assetStore().assetsDirectory().getNumberOfChildFiles(juce::File::findFiles);

    blockWorker();
    ASSERT_EQ(session->requestPadSampleResample(id, &engine, record()), PadSampleResampleRequestStatus::started);
    // The changed pad is not the one being printed: an edit to another pad while the job waits is
    // already enough to discard the result.
    ASSERT_TRUE(session->setPadPitch(pad(1, 2), domain::PitchSemitones { 1 }));
    releaseWorker.signal();

    // Discarded is a status of its own and carries no error text, since nothing went wrong in the
    // render.
    EXPECT_EQ(waitForCall(), (Call { PadSampleJobStatus::discarded, {} }));
    EXPECT_EQ(*sampleOf(id), sample);
    // The folder must end up with as many files as before, so a discarded print leaves no asset
    // behind.
    EXPECT_EQ(assetStore().assetsDirectory().getNumberOfChildFiles(juce::File::findFiles), files);
    EXPECT_EQ(resampleLines(), (std::vector<juce::String> { "Nolk Studio RESAMPLE start: pad=G1P1",
                                                            "Nolk Studio RESAMPLE discarded: pad=G1P1" }));
}

} // namespace
} // namespace nolk::runtime
