#pragma once

#include "audio/devices/SafeAudioDeviceCoordinator.h"
#include "audio/devices/SystemAudioDeviceManager.h"
#include "audio/engine/PadAuditionEngine.h"
#include "audio/samples/AudioAssetImporter.h"
#include "audio/samples/LalalAiStemSeparationService.h"
#include "desktop/controller/DesktopUndoRedoService.h"
#include "desktop/recording/DesktopSystemAudioCapture.h"
#include "desktop/recording/DesktopTimelineInputRecorder.h"
#include "runtime/EnginePadSampleEdits.h"
#include "runtime/EngineSessionSequencer.h"
#include "runtime/ProjectSession.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>

namespace nolk::ui
{
class ThemeSettings;
}

namespace nolk::desktop
{

struct DesktopControllerServices;

// Drains the session's background jobs when it goes. Declared between what those jobs may use
// (engine, plug-in host) and what they may not outlive, it makes them end first.
class SessionJobDrain
{
public:
    explicit SessionJobDrain(runtime::ProjectSession& sessionToDrain) : session(sessionToDrain) {}
    ~SessionJobDrain() { session.drainJobs(); }

    SessionJobDrain(const SessionJobDrain&) = delete;
    SessionJobDrain& operator=(const SessionJobDrain&) = delete;

private:
    runtime::ProjectSession& session;
};

// Everything of the controller that is not a component: the project, its undo history, the
// engine and what it plays through, the devices and the recorders. Members are built in this
// order and go in reverse: the recorders, then the devices (so no callback reaches the engine
// any more), then the session's jobs, then the plug-in host and the engine, then the session.
struct DesktopControllerCore
{
    DesktopControllerCore(juce::ApplicationProperties& settings, ui::ThemeSettings& theme,
                          const DesktopControllerServices& services);
    ~DesktopControllerCore();

    DesktopControllerCore(const DesktopControllerCore&) = delete;
    DesktopControllerCore& operator=(const DesktopControllerCore&) = delete;

    runtime::ProjectSession session;
    DesktopUndoRedoService undoService;
    audio::AudioAssetImporter audioAssetImporter;
    // Render-ahead mode; its tables are far too large for a stack, so it lives on the heap.
    std::unique_ptr<audio::PadAuditionEngine> engine;
    runtime::EngineSessionSequencer sessionSequencer;
    runtime::EnginePadSampleEdits padSampleEdits;
    std::unique_ptr<audio::ExternalPluginInsertProcessor> pluginHost;
    SessionJobDrain jobDrain;
    // Shared with the stem workers, which may outlive the controller by a network call.
    std::shared_ptr<audio::LalalAiStemSeparationService> stemSeparationService;
    audio::SystemAudioDeviceManager deviceManager;
    audio::SafeAudioDeviceCoordinator audioDeviceCoordinator;
    DesktopSystemAudioCapture systemAudioCapture;
    DesktopTimelineInputRecorder inputRecorder;
};

} // namespace nolk::desktop
