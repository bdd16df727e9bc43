/*
 * Gives each test a fresh headless host whose project edits run through recorded undo hooks, and
 * fills pads by the same import path as a dropped file. A test loads samples first, then calls a
 * tool with arguments stamped with the current generation, and reads the outcome back from the
 * session or from the undo names. Member order matters: the folder and the hooks are declared
 * before the host, so they outlive it.
 */
#pragma once

// A headless host on the controller's own project undo gesture with generated WAVs imported as
// pad samples, for the tests of the pad sample tools.
#include "McpControllerUndoHooks.h"
#include "audio/engine/PadAuditionEngine.h"
#include "domain/PadTrackModel.h"
#include "host/HeadlessMcpHost.h"
#include "mcp/McpJson.h"
#include "runtime/EngineSessionSequencer.h"
#include "runtime/ProjectSession.h"
#include "tests/support/GeneratedAudioFiles.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <memory>
#include <vector>

namespace nolk::mcp::test
{

class McpPadSampleFixture : public ::testing::Test
{
protected:
    // The hooks need the host's session and sequencer, so they are created only after every member
    // exists. Until then the pointer is null.
    McpPadSampleFixture() { hooks = std::make_unique<McpControllerUndoHooks>(host.session(), host.sequencer()); }

    static domain::PadTrackId padId(int groupIndex, int padIndex)
    {
        return { domain::GroupId { static_cast<std::uint16_t>(groupIndex) }, static_cast<std::uint16_t>(padIndex) };
    }

    // Imports a mono WAV of `frames` frames (silence without a generator) onto the pad.
    void loadSample(int groupIndex, int padIndex, std::int64_t frames, nolk::test::SampleGenerator generator = {},
                    double sampleRate = 44100.0)
    {
        nolk::test::GeneratedAudio audio;
        audio.sampleRate = sampleRate;
        audio.numChannels = 1;
        audio.numFrames = frames;
        audio.sample = std::move(generator);
        // The running number keeps file names unique when a pad is loaded again: a third import
        // onto group 1, pad 1 writes pad-1-1-3.wav.
        const auto file = folder.file("pad-" + juce::String(groupIndex) + "-" + juce::String(padIndex) + "-"
                                      + juce::String(++files) + ".wav");
        ASSERT_TRUE(nolk::test::GeneratedAudioFiles::writeWav(file, audio));
        const auto replaced = host.session().replacePadSampleFromDroppedFile(
            padId(groupIndex, padIndex), file, &host.audioEngine(), "Generated " + juce::String(files), true);
        ASSERT_TRUE(replaced.ok) << replaced.message;
    }

    // The pad itself must exist, because the lookup result is dereferenced.
    const domain::AudioSampleSource* sampleOf(int groupIndex, int padIndex)
    {
        return host.session().findPadTrack(padId(groupIndex, padIndex))->audioSampleSource();
    }

    // Copies only the first cueCount positions, leaving out unused slots. The pad must have a
    // sample.
    std::vector<double> cuesOf(int groupIndex, int padIndex)
    {
        const auto& chop = sampleOf(groupIndex, padIndex)->chop;
        return { chop.cuePositionsNormalized.begin(), chop.cuePositionsNormalized.begin() + chop.cueCount };
    }

    int generation() { return static_cast<int>(host.session().getModelGeneration()); }
    // Call it right before the tool call, since any later edit outdates the number. Copies of a
    // JUCE object var share one object, so the caller's arguments change too.
    juce::var fresh(juce::var arguments)
    {
        arguments.getDynamicObject()->setProperty("expectedGeneration", generation());
        return arguments;
    }
    std::vector<juce::String> undoNames() { return hooks->undoService.visibleUndoNames(); }

    juce::MessageManager* messageManager = juce::MessageManager::getInstance();
    nolk::test::TemporaryFolder folder;
    int files = 0;
    std::unique_ptr<McpControllerUndoHooks> hooks;
    HeadlessMcpHost host { {}, [this](auto& callbacks) { McpControllerUndoHooks::install(callbacks, hooks); } };
};

} // namespace nolk::mcp::test
