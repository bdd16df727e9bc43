#pragma once

#include "desktop/pluginhost/ExternalPluginChoice.h"
#include "domain/AudioSampleSource.h"
#include "ui/padeditor/PadDetailsComponent.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>
#include <vector>

namespace nolk::project
{
class ProjectAssetStore;
}

namespace nolk::desktop
{

// What only the controller knows and the lower workspaces list: the instrument plug-ins, the
// MIDI outputs and audio inputs a MIDI-instrument pad can use, and where a sample's file is.
// Each provider asks its source again at every call, so a device plugged in later or the
// project opened since is what it answers.
struct DesktopChoiceProviders
{
    std::function<std::vector<ExternalPluginChoice>()> instrumentPlugins;
    std::function<juce::Array<juce::MidiDeviceInfo>()> midiOutputs;
    // The input channels the audio device offers (none without a device).
    std::function<juce::StringArray()> inputChannelNames;
    // The open project's store; null without one.
    std::function<const project::ProjectAssetStore*()> assetStore;

    std::function<std::vector<domain::ExternalPluginInsertState>()> instrumentPluginChoicesProvider() const;
    ui::PadDetailsComponent::MidiOutputChoicesProvider midiOutputChoicesProvider() const;
    ui::PadDetailsComponent::AudioInputChoicesProvider audioInputChoicesProvider() const;
    std::function<juce::File(const domain::AudioSampleSource&)> audioAssetResolver() const;
};

// "1/2", "3/4", ... over the input channels, and the last channel alone ("5") when their
// number is odd.
std::vector<juce::String> inputChannelPairLabels(int channelCount);

} // namespace nolk::desktop
