#pragma once

#include "desktop/controller/DesktopBackgroundWorkers.h"
#include "desktop/controller/DesktopMidiOutputPort.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <chrono>
#include <functional>
#include <memory>

namespace nolk::audio
{
class ExternalPluginInsertProcessor;
}

namespace nolk::desktop
{

class DesktopControllerView;

// What the controller takes from outside besides the settings, the status provider and the
// diagnostics. The defaults are the application's own; tests replace single entries.
struct DesktopControllerServices
{
    // The host the engine plays hosted plug-ins through; by default one that loads nothing.
    std::function<std::unique_ptr<audio::ExternalPluginInsertProcessor>()> makePluginHost;
    // Called on the new device manager before anything is opened with it (tests add their own
    // device types here).
    std::function<void(juce::AudioDeviceManager&)> prepareDeviceManager;
    // Opens the MIDI outputs external-instrument pads play through.
    DesktopMidiOutputOpener openMidiOutput = openSystemMidiOutput;
    // Where the core's calls to the window's components go; null: the components themselves.
    DesktopControllerView* view = nullptr;
    // How long quitting waits for a cancelled render or export.
    std::chrono::milliseconds renderExportShutdownLimit = DesktopBackgroundWorkers::defaultRenderExportShutdownLimit;
};

} // namespace nolk::desktop
