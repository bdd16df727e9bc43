#pragma once

#include "audio/samples/AudioAssetImporter.h"
#include "project/ProjectAssetStore.h"
#include "runtime/ProjectSession.h"
#include "tests/runtime/RecordingSessionListener.h"
#include "tests/runtime/SessionInTemporaryLibrary.h"
#include "tests/support/CapturingLogger.h"
#include "tests/support/GeneratedAudioFiles.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace nolk::runtime::test
{

inline void dispatchMessagesUntil(const std::function<bool()>& done)
{
    for (int i = 0; i < 4000 && ! done(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
}

// Holds the session's one worker until released, so that what is queued behind it waits.
class WorkerBlocker final : public juce::ThreadPoolJob
{
public:
    explicit WorkerBlocker(juce::WaitableEvent& releaseToUse) : juce::ThreadPoolJob("Blocker"), release(releaseToUse) {}

    JobStatus runJob() override
    {
        entered.signal();
        release.wait(20000);
        return jobHasFinished;
    }

    juce::WaitableEvent entered { true };

private:
    juce::WaitableEvent& release;
};

// A session in a temporary library with pads whose samples are real files in its assets.
class SampleJobSessionFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        session = makeSessionInFolder(folder);
        session->addListener(listener);
    }

    void TearDown() override
    {
        releaseWorker.signal();
        session->removeListener(listener);
        session.reset();
    }

    static domain::PadTrackId pad(std::uint16_t group, std::uint16_t number)
    {
        return domain::PadTrackId { domain::GroupId { group }, number };
    }

    project::ProjectAssetStore assetStore() const { return assetStoreOf(*session); }

    juce::File fileOf(const domain::AudioAssetReference& asset) const { return assetStore().resolveAsset(asset); }

    // Imports a generated mono WAV (silence when no generator is given) as the pad's sample.
    domain::AudioSampleSource loadSample(const domain::PadTrackId& id, domain::SampleRegion region = { 0.25, 0.75 },
                                         std::int64_t frames = 44100, nolk::test::SampleGenerator generator = {},
                                         int channels = 1)
    {
        const auto wav = folder.file("source-" + juce::String(id.value()) + "-" + juce::String(++sourceCount) + ".wav");
        nolk::test::GeneratedAudio audio;
        audio.numChannels = channels;
        audio.numFrames = frames;
        audio.bitsPerSample = 32;
        audio.sample = std::move(generator);
        EXPECT_TRUE(nolk::test::GeneratedAudioFiles::writeWav(wav, audio));

        const auto imported = audio::AudioAssetImporter().import(wav, assetStore(), {});
        EXPECT_TRUE(imported.succeeded) << imported.errorMessage;
        auto sample = imported.sampleSource;
        sample.asset.contentHash = "original-" + id.value();
        sample.asset.displayName = "Sample of " + id.value();
        sample.playback.region = region;
        EXPECT_TRUE(session->assignAudioSampleToPad(id, sample));
        return *session->findPadTrack(id)->audioSampleSource();
    }

    const domain::AudioSampleSource* sampleOf(const domain::PadTrackId& id) const
    {
        return session->findPadTrack(id)->audioSampleSource();
    }

    // Everything posted so far has run: messages run in posting order.
    void dispatchPending()
    {
        bool ran = false;
        juce::MessageManager::callAsync([&] { ran = true; });
        dispatchMessagesUntil([&] { return ran; });
    }

    // Waits until the worker has run everything queued so far and its hand-backs have run.
    void finishQueuedJobs()
    {
        juce::WaitableEvent done;
        struct Marker final : juce::ThreadPoolJob
        {
            explicit Marker(juce::WaitableEvent& e) : juce::ThreadPoolJob("Marker"), event(e) {}
            JobStatus runJob() override
            {
                event.signal();
                return jobHasFinished;
            }
            juce::WaitableEvent& event;
        };
        session->addJob(std::make_unique<Marker>(done));
        bool signalled = false;
        dispatchMessagesUntil([&] { return signalled || (signalled = done.wait(0)); });
        dispatchPending();
    }

    WorkerBlocker& blockWorker()
    {
        auto blocker = std::make_unique<WorkerBlocker>(releaseWorker);
        auto& ref = *blocker;
        session->addJob(std::move(blocker));
        EXPECT_TRUE(ref.entered.wait(20000));
        return ref;
    }

    juce::ScopedJuceInitialiser_GUI juceRuntime;
    nolk::test::TemporaryFolder folder;
    std::unique_ptr<ProjectSession> session;
    std::vector<std::string> log;
    RecordingSessionListener listener { log };
    nolk::test::CapturingLogger logger;
    juce::WaitableEvent releaseWorker { true };
    int sourceCount { 0 };
};

} // namespace nolk::runtime::test
