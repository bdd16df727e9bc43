#pragma once

#include "audio/samples/AudioAssetImportResult.h"
#include "audio/samples/edit/AudioSampleCropRenderResult.h"
#include "domain/AudioSampleSource.h"
#include "runtime/TimelineAudioStretchCompletion.h"
#include "sequencer/AudioClip.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace nolk::project
{
class ProjectAssetStore;
}

namespace nolk::runtime
{

class SessionSequencerEngine;

enum class TimelineAudioStretchKind
{
    stretch, // the whole source window to targetSamples
    bend,    // the window's head up to bendSample to targetSamples, the tail unchanged
};

// What a job works from, copied on the message thread. A job never reads the session.
struct TimelineAudioStretchJobInput
{
    TimelineAudioStretchKind kind { TimelineAudioStretchKind::stretch };
    juce::File sourceFile;
    std::int64_t sourceStartSample { 0 };
    std::int64_t sourceEndSample { 0 };
    std::int64_t bendSample { 0 };
    std::int64_t targetSamples { 0 };
    // The new audio is stored here, never in the saved package: a save running meanwhile
    // replaces the package folder, and it carries the staging root's audio into the new one.
    juce::File stagingRoot;
    // The display name the new asset keeps: the one of the asset it was made from.
    std::string displayName;
};

// The render and the import of a job, on the session's worker thread. Tests stand in for it.
class TimelineAudioStretchJobBody
{
public:
    virtual ~TimelineAudioStretchJobBody() = default;

    // A temporary WAV of the new audio; the job deletes it once it has been imported.
    virtual audio::AudioSampleCropRenderResult render(const TimelineAudioStretchJobInput& input) = 0;
    virtual audio::AudioAssetImportResult import(const juce::File& rendered, const project::ProjectAssetStore& store) = 0;
};

// The sample services' stretch and bend renderers and the audio asset importer.
class RenderingTimelineAudioStretchJobBody final : public TimelineAudioStretchJobBody
{
public:
    audio::AudioSampleCropRenderResult render(const TimelineAudioStretchJobInput& input) override;
    audio::AudioAssetImportResult import(const juce::File& rendered, const project::ProjectAssetStore& store) override;
};

// What a finished job hands back to the message thread: what its request captured and what
// the job made. The new file stays in the staging root until the finish step takes it.
struct TimelineAudioStretchHandBack
{
    TimelineAudioStretchKind kind { TimelineAudioStretchKind::stretch };
    SessionSequencerEngine* engine { nullptr };
    std::uint32_t requestGeneration { 0 };
    sequencer::AudioClip clip; // as it was at the request
    juce::File stagingRoot;
    juce::File packageRoot;
    std::int64_t newStartTick { 0 };
    std::int64_t newLengthTicks { 0 };
    bool succeeded { false };
    juce::String error;
    domain::AudioSampleSource newSource;
    std::function<void(TimelineAudioStretchCompletion)> completion;
    // Who may hold the result back (ProjectSession::holdTimelineAudioStretchResults), or null.
    const void* holder { nullptr };
};

// "Timeline audio stretch" or "Timeline audio bend".
juce::String timelineAudioStretchJobName(TimelineAudioStretchKind kind);

// "Could not store the stretched sample." or "Could not store the bent sample.".
juce::String timelineAudioStretchStoreFailure(TimelineAudioStretchKind kind);

// Render, import and hand-back, each started only when the job was not asked to stop. A
// stopped job deletes what it wrote and posts nothing; otherwise `post` gets the hand-back on
// the worker thread. The rendered temporary file never outlives the job, nor does the imported
// file unless it was handed back.
std::unique_ptr<juce::ThreadPoolJob> makeTimelineAudioStretchJob(TimelineAudioStretchJobInput input,
                                                                 std::shared_ptr<TimelineAudioStretchJobBody> body,
                                                                 TimelineAudioStretchHandBack handBack,
                                                                 std::function<void(TimelineAudioStretchHandBack)> post);

} // namespace nolk::runtime
