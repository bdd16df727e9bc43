#pragma once

// The engine playing through the real plug-in host at 48000/256: the offline driver renders its
// blocks on whichever thread calls it, a routing snapshot carries the hosted inserts, and a sine
// auditioned on the first pad gives them something to play.
#include "audio/engine/MixerInsertDescriptor.h"
#include "audio/engine/MixerRoutingSnapshot.h"
#include "audio/engine/PadAuditionEngine.h"
#include "desktop/pluginhost/DesktopExternalPluginHost.h"
#include "tests/support/FakeAudioIODevice.h"
#include "tests/support/GeneratedAudioFiles.h"
#include "tests/support/OfflineAudioDriver.h"
#include "tests/support/PadAuditionEngineTestAccess.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace nolk::test
{

class HostedPluginEngine
{
public:
    static constexpr double rate = 48000.0;
    static constexpr int block = 256;

    explicit HostedPluginEngine(desktop::DesktopExternalPluginHost& pluginHost)
    {
        audio::PadAuditionEngineTestAccess::drainAudioCommands(*engine, true);
        engine->setExternalPluginInsertProcessor(&pluginHost);
        driver.start();
    }

    ~HostedPluginEngine()
    {
        driver.stop();
        engine->setExternalPluginInsertProcessor(nullptr);
    }

    HostedPluginEngine(const HostedPluginEngine&) = delete;
    HostedPluginEngine& operator=(const HostedPluginEngine&) = delete;

    // Appends a hosted insert to the route's chain of the routing snapshot.
    static void addInsert(audio::MixerChannelRoute& route, const std::string& effectId,
                          const domain::ExternalPluginInsertState& state)
    {
        auto& chain = route.inserts;
        auto& insert = chain.inserts[static_cast<std::size_t>(chain.count)];
        insert.active = 1;
        insert.externalPlugin = 1;
        insert.effectId = effectId;
        insert.pluginState = state;
        insert.processorIndex = chain.count;
        insert.identityKey = audio::mixerInsertIdentityKey(effectId, true, state);
        ++chain.count;
    }

    // Writes a mono 1 kHz sine at 0.5 of that many frames and auditions it on the first pad.
    bool auditionSine(const juce::File& file, std::int64_t frames)
    {
        GeneratedAudio audio;
        audio.sampleRate = rate;
        audio.numChannels = 1;
        audio.numFrames = frames;
        audio.bitsPerSample = 32;
        audio.sample = GeneratedAudioFiles::sine(1000.0, rate, 0.5f);
        if (! GeneratedAudioFiles::writeWav(file, audio))
            return false;
        audio::PadAuditionRequest request;
        request.padTrackId = domain::PadTrackId("pad-track-1-1");
        request.sampleFile = file;
        request.sampleMetadata.lengthInSamples = audio.numFrames;
        request.sampleMetadata.sampleRate = rate;
        return engine->audition(request) == audio::PadAuditionEngine::auditionPosted;
    }

    std::unique_ptr<audio::PadAuditionEngine> engine
        = std::make_unique<audio::PadAuditionEngine>(audio::PadAuditionEngineOptions {});
    FakeAudioIODevice device { FakeAudioDeviceSetup { rate, block, 2, 0 } };
    OfflineAudioDriver driver { *engine, device, { 2, 0, block } };
    std::unique_ptr<audio::MixerRoutingSnapshot> routing = std::make_unique<audio::MixerRoutingSnapshot>();
};

} // namespace nolk::test
