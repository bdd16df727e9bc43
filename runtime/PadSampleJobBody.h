#pragma once

#include "domain/AudioSampleSource.h"
#include "domain/PadTrackId.h"
#include "runtime/PadPlaybackDescriptor.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <optional>

namespace nolk::audio
{
class ExternalPluginInsertProcessor;
struct PadResampleRenderRequest;
} // namespace nolk::audio

namespace nolk::runtime
{

enum class PadSampleJobKind
{
    truncate,
    normalize,
    remove,
    resample,
    stretch,
};

// Everything a job works from, copied on the message thread when it was requested. A job
// never reads the session.
struct PadSampleJobInput
{
    PadSampleJobKind kind { PadSampleJobKind::truncate };
    domain::PadTrackId padTrackId;
    juce::File sourceFile; // the pad's resolved sample file (not for RESAMPLE)
    domain::AudioSampleSource source;
    juce::File stagingRoot;
    juce::File projectLocation;
    // The stretch's frame range of the source and its wanted length.
    std::int64_t startSample { 0 };
    std::int64_t endSample { 0 };
    std::int64_t targetSamples { 0 };
    // RESAMPLE: how the pad plays, and its place among the 128 pads.
    std::optional<PadPlaybackDescriptor> playbackDescriptor;
    int globalPadIndex { -1 };
    // RESAMPLE: the render input built on the message thread, and the live plug-in host, which
    // makes the job a host of its own to print the pad's plug-in inserts (not owned; it
    // outlives the session's jobs).
    std::shared_ptr<const audio::PadResampleRenderRequest> resampleRenderRequest;
    audio::ExternalPluginInsertProcessor* pluginProcessor { nullptr };
};

// The render stage: a temporary audio file owned by the job. changed false (normalize only)
// means the region needed no change and no file was written.
struct PadSampleRenderOutcome
{
    bool ok { false };
    bool changed { true };
    juce::File renderedFile;
    juce::String message;
};

// The store stage: the rendered file as a new project asset and the pad's edited source.
struct PadSampleStoreOutcome
{
    bool ok { false };
    domain::AudioSampleSource editedSource;
    juce::File storedFile;
    juce::String message;
};

// What the five edits compute on the session's worker thread, one stage at a time, so that
// a job asked to stop can end between them. Called only from that one thread.
class PadSampleJobBody
{
public:
    virtual ~PadSampleJobBody() = default;

    virtual PadSampleRenderOutcome render(const PadSampleJobInput& input) = 0;
    // Imports the rendered file; the job deletes the rendered file afterwards either way.
    virtual PadSampleStoreOutcome store(const PadSampleJobInput& input, const PadSampleRenderOutcome& rendered) = 0;
};

} // namespace nolk::runtime
