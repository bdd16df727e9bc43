#pragma once

#include "audio/samples/AudioAssetImporter.h"
#include "platform/JoiningThreadPool.h"
#include "project/ProjectAssetStore.h"
#include "runtime/PadSampleEditEngine.h"
#include "runtime/PadSampleJobBody.h"
#include "tests/support/GeneratedAudioFiles.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <mutex>
#include <vector>

namespace nolk::runtime::test
{

// Stands in for the job bodies: renders a short generated WAV into the temporary folder and
// stores it through the real asset store, or fails where told to. It can hold a job inside
// its render stage until released. Its settings are made before a job runs.
class FakePadSampleJobBody final : public PadSampleJobBody
{
public:
    bool holdInRender { false };
    bool renderFails { false };
    bool normalizeUnchanged { false };
    bool storeFails { false };
    bool keepContentHash { false };
    // Hold in the render or store stage until the job is asked to stop.
    bool holdRenderUntilStopped { false };
    bool holdStoreUntilStopped { false };

    juce::WaitableEvent enteredRender { true };
    juce::WaitableEvent releaseRender { true };
    std::atomic<int> renders { 0 };
    std::atomic<int> stores { 0 };

    PadSampleRenderOutcome render(const PadSampleJobInput& input) override
    {
        ++renders;
        {
            const std::lock_guard lock(mutex);
            inputs.push_back(input);
        }
        if (holdInRender)
        {
            enteredRender.signal();
            releaseRender.wait(-1);
        }

        if (renderFails)
            return { false, true, {}, "Source sample could not be read." };
        if (input.kind == PadSampleJobKind::normalize && normalizeUnchanged)
            return { true, false, {}, {} };

        const auto file = juce::File::createTempFile("wav");
        nolk::test::GeneratedAudio audio;
        audio.numChannels = 1;
        audio.numFrames = 1000;
        audio.sample = nolk::test::GeneratedAudioFiles::constant(0.25f);
        nolk::test::GeneratedAudioFiles::writeWav(file, audio);
        remember(renderedFiles, file);
        if (holdRenderUntilStopped)
            waitUntilStopRequested();
        return { true, true, file, {} };
    }

    PadSampleStoreOutcome store(const PadSampleJobInput& input, const PadSampleRenderOutcome& rendered) override
    {
        ++stores;
        if (storeFails)
            return { false, {}, {}, "Could not store the truncated sample." };

        const auto imported = audio::AudioAssetImporter().import(
            rendered.renderedFile, project::ProjectAssetStore(input.stagingRoot, input.projectLocation), {});
        if (! imported.succeeded)
            return { false, {}, {}, imported.errorMessage };

        auto edited = input.source;
        edited.asset = imported.sampleSource.asset;
        edited.asset.displayName = input.source.asset.displayName;
        edited.asset.contentHash = keepContentHash ? input.source.asset.contentHash : "hash-" + edited.asset.assetId;
        edited.metadata = imported.sampleSource.metadata;
        remember(storedFiles, imported.storedFile);
        if (holdStoreUntilStopped)
            waitUntilStopRequested();
        return { true, edited, imported.storedFile, {} };
    }

    std::vector<juce::File> rendered() const { return copyOf(renderedFiles); }
    std::vector<PadSampleJobInput> receivedInputs() const
    {
        const std::lock_guard lock(mutex);
        return inputs;
    }

    juce::WaitableEvent enteredStopWait { true };
    std::atomic<bool> sawStopRequest { false };
    std::vector<juce::File> stored() const { return copyOf(storedFiles); }

private:
    // Returns by itself once the running job was asked to stop, as a real stage would.
    void waitUntilStopRequested()
    {
        enteredStopWait.signal();
        auto* job = platform::JoiningThreadPool::currentJob();
        for (int i = 0; i < 20000 && job != nullptr && ! job->shouldExit(); ++i)
            juce::Thread::sleep(1);
        sawStopRequest = job != nullptr && job->shouldExit();
    }

    void remember(std::vector<juce::File>& files, const juce::File& file)
    {
        const std::lock_guard lock(mutex);
        files.push_back(file);
    }

    std::vector<juce::File> copyOf(const std::vector<juce::File>& files) const
    {
        const std::lock_guard lock(mutex);
        return files;
    }

    mutable std::mutex mutex;
    std::vector<juce::File> renderedFiles;
    std::vector<juce::File> storedFiles;
    std::vector<PadSampleJobInput> inputs;
};

// The engine as the edits use it: records which pads it stopped.
class FakePadSampleEditEngine final : public PadSampleEditEngine
{
public:
    explicit FakePadSampleEditEngine(double tempoToReport = 120.0) : tempo(tempoToReport) {}

    void stopPad(const domain::PadTrackId& padTrackId) override { stoppedPads.push_back(padTrackId); }
    double getSequencerTempoBpm() const override { return tempo; }

    double tempo;
    std::vector<domain::PadTrackId> stoppedPads;
};

} // namespace nolk::runtime::test
