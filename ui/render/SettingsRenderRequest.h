#pragma once

#include "ui/render/SettingsRenderItems.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace nolk::ui
{

// What the user chose in the render dialog; travels by value to the render command.
struct SettingsRenderRequest
{
    // The dialog replaces it with the source's default range when it opens.
    SettingsRenderRange range = SettingsRenderRange::loop;
    SettingsRenderType type = SettingsRenderType::master;
    juce::File destination;
    juce::String destinationLabel;
    // A second text from the destination chooser, kept and copied but never interpreted.
    juce::String destinationDetail;
    // The file name stem: the typed name, else the project name, else "NEW PROJECT".
    juce::String name;
    SettingsRenderFileType fileType = SettingsRenderFileType::wav;
    SettingsRenderSampleRate sampleRate = SettingsRenderSampleRate::hz44100;
    SettingsRenderBitDepth bitDepth = SettingsRenderBitDepth::bits24;        // WAV only
    SettingsRenderMp3BitRate mp3BitRate = SettingsRenderMp3BitRate::kbps320; // MP3 only
    // Copies of the source's lists with the user's selection; read only for stems.
    std::vector<SettingsRenderGroupItem> groups;
    std::vector<SettingsRenderAudioTrackItem> audioTracks;
};

// The folder a render's files go into: the library's "Renders" folder when the destination is
// unset or the library itself, else the destination. Stems go into a folder of the render's name
// inside it.
inline juce::File settingsRenderFolder(const SettingsRenderRequest& request, const juce::File& library)
{
    if (request.destination == juce::File() || request.destination == library)
        return library.getChildFile("Renders");
    return request.destination;
}

} // namespace nolk::ui
