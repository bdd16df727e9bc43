#pragma once

#include "audio/effects/live/LiveEffectsSnapshot.h"
#include "audio/engine/AudioEngineHealthSnapshot.h"
#include "audio/engine/ExternalPluginInsertProcessor.h"
#include "audio/engine/MixerRoutingSnapshot.h"
#include "audio/engine/PadAuditionRequest.h"
#include "audio/engine/TimelineAudioClipSnapshotBuilder.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nolk::sequencer
{
class SequencerArrangementEngine;
}

namespace nolk::audio
{

// What the timeline bounce and the song export say and write differently.
struct OfflineArrangementRunTexts
{
    std::string logLabel;          // starts the log line: "Nolk Studio bounce:"
    bool logsDetectedTail { false }; // the line names the detected tail frames
    std::string engineRefused;     // the sequencer state could not be loaded
    std::string playbackRefused;   // the arrangement song could not be played
    std::string fileNotCreated;
    std::string fileNotWritten;
};

// One offline run of the song arrangement on a private engine. It holds its own copies of
// everything it reads, made beforehand on the message thread, so the run may go on on any
// thread while the project is edited and the live engine plays.
struct OfflineArrangementRun
{
    enum class Device
    {
        bounce, // "Offline Bounce"
        render  // "Offline Render"
    };

    static constexpr int blockSize = 512;
    static constexpr std::size_t voiceCount = 512;
    // A range longer than this fails, naming the limit, instead of rendering less of it.
    static constexpr double longestRenderSeconds = 4.0 * 60.0 * 60.0;

    Device device { Device::render };
    OfflineArrangementRunTexts texts;
    // Brought into 8000..384000 as a pad resample is; not a positive finite number: 44100.
    double sampleRate { 44100.0 };
    std::string sequencerStateJson;
    std::int64_t startTick { 0 };
    std::int64_t endTick { 0 }; // exclusive

    // Called with the private engine's arrangement once the state is loaded and the song loop
    // is off, and with the routing before it is published: keeps only the items to render and
    // adjusts the routing. A message it returns ends the run with that message.
    std::function<std::string(sequencer::SequencerArrangementEngine&, MixerRoutingSnapshot&)> selectItems;
    // By global pad index 0..127: what the sequencer plays on that pad; empty clears it.
    std::vector<std::optional<PadAuditionRequest>> sequencerPads;
    std::unique_ptr<MixerRoutingSnapshot> routing; // null: the default routing
    TimelineAudioFileResolver resolveTimelineFile;
    std::optional<live::LiveEffectsSnapshot> liveEffects; // applied after the device starts
    // The run's own plug-in host (ExternalPluginInsertProcessor::createOfflineRenderHost);
    // null: hosted inserts pass the sound unchanged and hosted instruments are silent.
    std::unique_ptr<ExternalPluginInsertProcessor> pluginHost;
    bool detectEffectTail { false };
    // Playback's output safety stage on what is written (RenderedMasterSafety), so that a
    // master file sounds like what was heard; off, the file gets the mix as it is.
    bool masterOutputSafety { false };
    // 0: longestRenderSeconds at the run's rate.
    std::int64_t maximumFrames { 0 };

    // Where the file goes: "<stem>.wav" in the folder, or the first free "<stem>(n).wav".
    juce::File folder;
    juce::String fileStem;
};

// How a run ended. The figures are set once the range was rendered.
struct OfflineArrangementRunResult
{
    bool ok { false };
    juce::File file;
    std::string message; // empty on success
    std::int64_t rangeFrames { 0 };
    std::int64_t frames { 0 }; // written, the tail included
    float peak { 0.0f };        // of the mix, before any output safety stage
    float writtenPeak { 0.0f }; // of what the file holds
    std::int64_t limitedSamples { 0 }; // samples the output safety stage had to limit
    AudioEngineHealthSnapshot health;
    // Wall seconds before the first block (engine, samples, clips, device, file) and after the
    // last one (engine stop, file flush and close).
    double setUpSeconds { 0.0 };
    double finishSeconds { 0.0 };
};

} // namespace nolk::audio
