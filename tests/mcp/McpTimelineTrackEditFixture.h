#pragma once

// A headless host whose project undo hooks are the controller's own gesture and history, with
// what the timeline track and import tools need around it: WAV files on disk, the project's
// tracks, and a check that a list of refused calls left the project, its generation and the
// history as they were.
#include "McpControllerUndoHooks.h"
#include "ToolErrorMessage.h"
#include "audio/engine/PadAuditionEngine.h"
#include "host/HeadlessMcpHost.h"
#include "mcp/McpJson.h"
#include "runtime/EngineSessionSequencer.h"
#include "runtime/ProjectSession.h"
#include "sequencer/SequencerArrangementEngine.h"
#include "tests/support/GeneratedAudioFiles.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace nolk::mcp::test
{

class McpTimelineTrackEditFixture : public ::testing::Test
{
protected:
    using Names = std::vector<juce::String>;
    // A call that must be refused with exactly this message.
    using Refusal = std::pair<std::function<void()>, std::string>;

    McpTimelineTrackEditFixture()
        : host({}, [this](desktop::DesktopMcpService::Callbacks& callbacks) {
              McpControllerUndoHooks::install(callbacks, hooks);
              callbacks.scannedPlugins = [this] { return scannedPlugins; };
              callbacks.openInstrumentTrackEditor = [this](std::uint64_t trackId) {
                  editorsOpened.push_back(trackId);
                  return editorOpens;
              };
              callbacks.timelineTool = [this](const juce::String& action, const juce::var& arguments) {
                  timelineCalls.emplace_back(action, arguments);
                  return json::object({ { "ok", true }, { "armed", arguments["armed"] } });
              };
          })
    {
        hooks = std::make_unique<McpControllerUndoHooks>(host.session(), host.sequencer());
    }

    // An id as the answers write it.
    static std::uint64_t idValue(const juce::var& value)
    {
        return static_cast<std::uint64_t>(static_cast<juce::int64>(value));
    }

    int generation() { return static_cast<int>(host.session().getModelGeneration()); }
    juce::var fresh() { return json::object({ { "expectedGeneration", generation() } }); }

    juce::var with(juce::var arguments, const juce::Identifier& name, const juce::var& value)
    {
        arguments.getDynamicObject()->setProperty(name, value);
        return arguments;
    }

    const std::vector<domain::AudioTrackModel>& tracks() { return host.session().getProject().audioTracks(); }
    const sequencer::SequencerArrangementEngine& arrangement() { return host.audioEngine().getSequencerArrangement(); }
    const Names& undoNames() { return hooks->undoService.visibleUndoNames(); }

    // A sine WAV of a quarter second at 48 kHz.
    juce::File writeWav(const juce::String& name, int channels)
    {
        const auto file = files.file(name);
        nolk::test::GeneratedAudio audio;
        audio.sampleRate = 48000.0;
        audio.numChannels = channels;
        audio.numFrames = 12000;
        audio.bitsPerSample = 16;
        audio.sample = nolk::test::GeneratedAudioFiles::sine(220.0, 48000.0, 0.5f);
        EXPECT_TRUE(nolk::test::GeneratedAudioFiles::writeWav(file, audio)) << name;
        return file;
    }

    // Every call is refused with its message, and afterwards the project (tracks, lanes, clips,
    // assets), its generation and the history are as they were before the first.
    void expectRefusalsChangeNothing(const std::vector<Refusal>& refusals)
    {
        const auto generationBefore = generation();
        const auto trackCount = tracks().size();
        const auto laneCount = arrangement().getAudioLaneCount();
        const auto clipCount = arrangement().getAudioClipCount();
        const auto assetCount = arrangement().getAudioAssetCount();
        const auto namesBefore = undoNames();

        for (const auto& [call, message] : refusals)
            EXPECT_EQ(messageOf(call), message);

        EXPECT_EQ(generation(), generationBefore);
        EXPECT_EQ(tracks().size(), trackCount);
        EXPECT_EQ(arrangement().getAudioLaneCount(), laneCount);
        EXPECT_EQ(arrangement().getAudioClipCount(), clipCount);
        EXPECT_EQ(arrangement().getAudioAssetCount(), assetCount);
        EXPECT_EQ(undoNames(), namesBefore);
    }

    // The history records only on the message thread: this one, made so when no earlier test
    // of the run did.
    juce::MessageManager* messageManager = juce::MessageManager::getInstance();
    // What the host's plug-in list and editor hook answer, and the editors asked for.
    std::vector<desktop::McpExternalPluginListItem> scannedPlugins;
    bool editorOpens = true;
    std::vector<std::uint64_t> editorsOpened;
    std::vector<std::pair<juce::String, juce::var>> timelineCalls;

    std::unique_ptr<McpControllerUndoHooks> hooks;
    HeadlessMcpHost host;
    nolk::test::TemporaryFolder files;
};

} // namespace nolk::mcp::test
