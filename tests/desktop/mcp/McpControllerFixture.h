/*
 * Starts the real desktop controller on a fake audio device, so tests can call its MCP hooks
 * without hardware. The constructor passes in a callback that registers the device type, then
 * builds the controller from it. The helpers reach through the test access class to the
 * controller's session and undo history, and read the stored settings back, so a test can compare
 * a hook's answer with its effect.
 */
#pragma once

// The real controller in-process on a scripted four-input fake device (buffer sizes 128 and
// 256), for the MCP hooks it answers.
#include "../DesktopControllerFixture.h"
#include "../DesktopPlayerComponentTestAccess.h"

#include "mcp/McpJson.h"

namespace nolk::test
{

class McpControllerFixture : public DesktopControllerFixture
{
protected:
    McpControllerFixture()
    {
        desktop::DesktopControllerServices services;
        services.prepareDeviceManager = [this](juce::AudioDeviceManager& deviceManager) {
            FakeScriptedDevice device { "Fake duplex", { "In 1", "In 2", "In 3", "In 4" }, { "Out 1", "Out 2" } };
            device.bufferSizes = { 128, 256 };
            device.defaultBufferSize = 256;
            auto type = std::make_unique<FakeAudioIODeviceType>("Fake", std::vector<FakeScriptedDevice> { device });
            // The raw pointer has to be taken before the move below, which leaves `type` empty.
            deviceType = type.get();
            deviceManager.addAudioDeviceType(std::move(type));
        };
        controller = makeControllerWithSystemDevices(std::move(services));
    }

    using Access = desktop::DesktopPlayerComponentTestAccess;
    // decltype(auto) passes on exactly what the access function returns, so a reference is not
    // turned into a copy.
    decltype(auto) impl() { return desktop::DesktopPlayerComponentTestAccess::controllerImpl(*controller); }
    desktop::DesktopUndoRedoService& history() { return Access::core(impl()).undoService; }
    const std::vector<juce::String>& steps() { return history().visibleUndoNames(); }
    // The fallback text tells a key that was never written from one stored with an empty value.
    juce::String stored(const char* key) { return readBack()->getValue(key, "<absent>"); }
    juce::String settingsText() { return settingsFile.loadFileAsString(); }

    std::uint64_t addAudioTrack()
    {
        // Filled in by the session through the reference parameter; the test gets it back to
        // address the new track.
        std::uint64_t id = 0;
        EXPECT_TRUE(Access::core(impl()).session.createAudioTrackForSongTimeline(
            Access::core(impl()).sessionSequencer, id, domain::AudioTrackChannelMode::stereo));
        return id;
    }
    std::uint64_t addInstrumentTrack()
    {
        std::uint64_t id = 0;
        EXPECT_TRUE(Access::core(impl()).session.createInstrumentTrackForSongTimeline(
            Access::core(impl()).sessionSequencer, id));
        return id;
    }

    static juce::String text(const juce::var& value) { return mcp::json::toOneLineText(value); }

    // Owned by the controller's device manager.
    FakeAudioIODeviceType* deviceType = nullptr;
    std::unique_ptr<desktop::DesktopPlayerComponent> controller;
};

} // namespace nolk::test
