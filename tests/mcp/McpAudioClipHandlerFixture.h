/*
 * Generates audio as a function of channel and frame, writes it as a WAV into a temporary folder
 * and imports that file through the host's session onto the song timeline. Tests then call tools
 * on the host's service and compare the arrangement text, model generation and undo names before
 * and after. Session, sequencer and undo hooks all belong to the one host made for each test. The
 * members at the end are built in declaration order, and that order matters.
 */
#pragma once

// A headless host whose project undo hooks are the controller's own, with generated WAV clips
// placed on the song timeline: the ground the audio-clip tool tests stand on.
#include "McpControllerUndoHooks.h"
#include "host/HeadlessMcpHost.h"
#include "mcp/McpJson.h"
#include "runtime/EngineSessionSequencer.h"
#include "runtime/ProjectSession.h"
#include "sequencer/SequencerArrangementEngine.h"
#include "tests/support/GeneratedAudioFiles.h"
#include "tests/support/IsolatedEnvironment.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace nolk::mcp::test
{

class McpAudioClipHandlerFixture : public ::testing::Test
{
protected:
    static constexpr double rate = 44100.0;

    // The hooks need the host's session and sequencer, so they are made here, after all members
    // exist. The callback passed to the host refers to the pointer itself, which is why the
    // pointer is declared ahead of the host.
    McpAudioClipHandlerFixture() { hooks = std::make_unique<McpControllerUndoHooks>(host.session(), host.sequencer()); }

    // Counts frames at the fixture's own rate, whatever rate a clip is given: seconds(3.0) is
    // 132300. Fractions of a frame are cut off.
    static std::int64_t seconds(double value) { return static_cast<std::int64_t>(value * rate); }

    // A 440 Hz tone where `isTone` holds, zeros elsewhere.
    static nolk::test::GeneratedAudio toneWhere(std::int64_t frames, std::function<bool(std::int64_t)> isTone,
                                                double sampleRate = rate)
    {
        nolk::test::GeneratedAudio audio;
        audio.sampleRate = sampleRate;
        audio.numFrames = frames;
        audio.bitsPerSample = 32;
        const auto sine = nolk::test::GeneratedAudioFiles::sine(440.0, sampleRate, 0.5f);
        // Both functions are captured by value because the returned audio calls them after this
        // method has ended.
        audio.sample = [isTone, sine](int channel, std::int64_t frame) {
            return isTone(frame) ? sine(channel, frame) : 0.0f;
        };
        return audio;
    }

    // Placed at `startTick`; on a new track unless `audioTrackId` names one.
    runtime::TimelineAudioImportResult importClip(const juce::String& name, const nolk::test::GeneratedAudio& audio,
                                                  std::int64_t startTick = 0, std::uint64_t audioTrackId = 0,
                                                  std::uint64_t audioLaneId = 0)
    {
        const auto file = sources.file(name + ".wav");
        EXPECT_TRUE(nolk::test::GeneratedAudioFiles::writeWav(file, audio));
        // The session takes the lane before the track, the reverse of this helper. Both are 64-bit
        // ids, so a swap would compile unnoticed.
        auto imported = host.session().importAudioFileToSongTimeline(file, startTick, host.sequencer(), audioLaneId,
                                                                     audioTrackId, name);
        EXPECT_TRUE(imported.ok) << imported.message;
        return imported;
    }

    // 1 s tone, 2 s zeros, 1 s tone.
    runtime::TimelineAudioImportResult importToneGapTone(std::int64_t startTick = 0, std::uint64_t audioTrackId = 0,
                                                         std::uint64_t audioLaneId = 0)
    {
        // The counter gives each import its own file and clip name: GAP1, GAP2. Frames 44100 to
        // 132299 are the zeros.
        return importClip("GAP" + juce::String(++clipsMade),
                          toneWhere(seconds(4.0),
                                    [](std::int64_t f) { return f < seconds(1.0) || f >= seconds(3.0); }),
                          startTick, audioTrackId, audioLaneId);
    }

    sequencer::SequencerArrangementEngine& arrangement() { return host.sequencer().sequencerArrangement(); }
    std::string arrangementText() { return host.sequencer().saveSequencerStateJson(); }
    int generation() { return static_cast<int>(host.session().getModelGeneration()); }
    std::vector<juce::String> undoNames() { return hooks->undoService.visibleUndoNames(); }

    juce::var withGeneration(juce::var arguments)
    {
        // A copied juce::var shares its object, so the caller's arguments gain the property too.
        // They must hold an object.
        arguments.getDynamicObject()->setProperty("expectedGeneration", generation());
        return arguments;
    }

    // The number the next job id would carry ("job-<n>"); asking takes one.
    int nextJobNumber()
    {
        // If the probe is given "job-7", the answer is 8.
        return host.service().createAsyncJob("probe", "probe").fromLastOccurrenceOf("-", false, false).getIntValue() + 1;
    }

    // The job's record once it has left "running".
    juce::var finishedJob(const juce::String& jobId)
    {
        // Messages are dispatched while waiting. After two minutes the expectation fails, and the
        // record is returned as it stands.
        EXPECT_TRUE(nolk::test::dispatchMessagesUntil(
            [&] { return host.service().asyncJobResult(jobId)["status"].toString() != "running"; },
            std::chrono::minutes(2)));
        return host.service().asyncJobResult(jobId);
    }

    juce::MessageManager* messageManager = juce::MessageManager::getInstance();
    nolk::test::TemporaryFolder environmentRoot;
    // Built before the host and destroyed after it, so the host's whole life falls inside the
    // isolated environment.
    nolk::test::IsolatedEnvironment environment { environmentRoot };
    nolk::test::TemporaryFolder sources;
    std::unique_ptr<McpControllerUndoHooks> hooks;
    HeadlessMcpHost host { {}, [this](auto& callbacks) { McpControllerUndoHooks::install(callbacks, hooks); } };
    int clipsMade = 0;
};

} // namespace nolk::mcp::test
