/*
 * Gives sample job tests a real session on disk, with a log of its callbacks and control over when
 * its jobs run. SetUp creates the session and attaches the listener; a test then loads generated
 * WAV files into pads, may hold the worker with blockWorker, and lets work through with
 * finishQueuedJobs and dispatchPending. TearDown releases the worker before it destroys the
 * session.
 */
#pragma once

#include "audio/samples/AudioAssetImporter.h"
#include "project/ProjectAssetStore.h"
#include "runtime/ProjectSession.h"
#include "tests/runtime/RecordingSessionListener.h"
#include "tests/runtime/SessionInTemporaryLibrary.h"
#include "tests/runtime/SessionJobSteps.h"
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
        // Has to come before the reset: a blocker that a test left waiting would otherwise still
        // occupy the worker while the session is being destroyed.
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
        // The counter keeps the names distinct, so loading the same pad twice does not overwrite
        // the first source file.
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
        // Replaces the imported hash with a predictable text, so tests can recognise the original
        // sample; it no longer describes the file's content.
        sample.asset.contentHash = "original-" + id.value();
        sample.asset.displayName = "Sample of " + id.value();
        sample.playback.region = region;
        EXPECT_TRUE(session->assignAudioSampleToPad(id, sample));
        // Returns a copy of what the session holds after the assignment. The id has to name a pad
        // of the project, since the lookup is dereferenced directly.
        return *session->findPadTrack(id)->audioSampleSource();
    }

    const domain::AudioSampleSource* sampleOf(const domain::PadTrackId& id) const
    {
        return session->findPadTrack(id)->audioSampleSource();
    }

    void dispatchPending() { dispatchPendingMessages(); }

    void finishQueuedJobs() { finishQueuedSessionJobs(*session); }

    WorkerBlocker& blockWorker()
    {
        auto blocker = std::make_unique<WorkerBlocker>(releaseWorker);
        // Taken before the move, because the session owns the job from addJob on; the reference is
        // good only while the session keeps the job.
        auto& ref = *blocker;
        session->addJob(std::move(blocker));
        // Waits until the job is really running, so that a test does not go on while the worker is
        // still free.
        EXPECT_TRUE(ref.entered.wait(20000));
        return ref;
    }

    juce::ScopedJuceInitialiser_GUI juceRuntime;
    // Declared before the session and so destroyed after it: the session's files keep their folder
    // for as long as it lives.
    nolk::test::TemporaryFolder folder;
    std::unique_ptr<ProjectSession> session;
    std::vector<std::string> log;
    RecordingSessionListener listener { log };
    nolk::test::CapturingLogger logger;
    // Manual reset: once signalled it stays signalled, so a blocker that starts late passes
    // straight through.
    juce::WaitableEvent releaseWorker { true };
    int sourceCount { 0 };
};

} // namespace nolk::runtime::test
