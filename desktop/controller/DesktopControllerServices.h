#pragma once

#include "desktop/controller/DesktopBackgroundWorkers.h"
#include "desktop/controller/DesktopDragFileLeases.h"
#include "desktop/controller/DesktopFileChooserSlot.h"
#include "desktop/controller/DesktopMidiOutputPort.h"
#include "desktop/controller/DesktopPadContentLoading.h"
#include "desktop/controller/stems/DesktopStemServiceKeyStore.h"
#include "audio/samples/LalalAiStemSeparationService.h"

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
    // The host the engine plays hosted plug-ins through; by default the desktop plug-in host.
    std::function<std::unique_ptr<audio::ExternalPluginInsertProcessor>()> makePluginHost;
    // Called on the new device manager before anything is opened with it (tests add their own
    // device types here).
    std::function<void(juce::AudioDeviceManager&)> prepareDeviceManager;
    // Opens the MIDI outputs external-instrument pads play through.
    DesktopMidiOutputOpener openMidiOutput = openSystemMidiOutput;
    // Where the core's calls to the window's components go; null: the components themselves.
    DesktopControllerView* view = nullptr;
    // The high-resolution millisecond counter the periodic timer schedules its tasks by.
    std::function<double()> millisecondClock = [] { return juce::Time::getMillisecondCounterHiRes(); };
    // How long quitting waits for a cancelled render or export.
    std::chrono::milliseconds renderExportShutdownLimit = DesktopBackgroundWorkers::defaultRenderExportShutdownLimit;

    // Project lifecycle: how the application quits, and the chooser of Load... (empty: JUCE's
    // own chooser). Tests record the quit and answer the chooser.
    std::function<void()> quitApplication = [] { juce::JUCEApplicationBase::quit(); };
    std::function<void(std::function<void(juce::File)>)> chooseProjectToLoad;

    // The private folder that holds the folder of files dragged out of the window (tests use
    // their own).
    juce::File dragExportsParentFolder = DesktopDragFileLeases::defaultParentFolder();

    // Pads, plug-in windows and the stem service. The file of the stem-service key; the
    // service's address (tests point it at a server on this machine; it is no user setting,
    // so a settings file cannot send the key elsewhere); the plug-in editor windows (null: none
    // can open); the audio file dialog of a pad (empty: the platform's own).
    juce::File stemServiceKeyFile = DesktopStemServiceKeyStore::defaultKeyFile();
    juce::String stemServiceApiBaseUrl = audio::LalalAiStemSeparationService::defaultApiBaseUrl;
    DesktopPluginEditorWindows* pluginEditorWindows = nullptr;

    // The choosers of a pad's BROWSE, of EXPORT, DESTINATION and the VST and MIDI pages (empty:
    // the platform's own) and how a rendered folder is shown (empty: xdg-open).
    DesktopFileChooserLauncher chooseFile;
    std::function<void(const juce::File&)> revealFolder;
};

} // namespace nolk::desktop
