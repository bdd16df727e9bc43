/*
 * Builds the controller's core: a session on the default project, the engine and what works on it,
 * the plug-in host and the devices. The services can replace the plug-in host and prepare the
 * device manager before anything else uses it. The helpers run inside the constructor's
 * initialiser list, so they may use only members declared earlier.
 */
#include "desktop/controller/DesktopControllerCore.h"

#include "desktop/controller/DesktopControllerServices.h"
#include "desktop/pluginhost/DesktopExternalPluginHost.h"
#include "domain/ProjectModel.h"
#include "runtime/PadSampleEditJobBody.h"

namespace nolk::desktop
{

namespace
{
std::unique_ptr<audio::PadAuditionEngine> makeRenderAheadEngine()
{
    audio::PadAuditionEngineOptions options;
    options.mode = audio::PadAuditionEngineOptions::renderAheadMode;
    options.maxVoices = 0;
    return std::make_unique<audio::PadAuditionEngine>(options);
}

std::unique_ptr<audio::ExternalPluginInsertProcessor> makePluginHost(juce::ApplicationProperties& settings,
                                                                     ui::ThemeSettings& theme,
                                                                     const DesktopControllerServices& services)
{
    // Both an unset factory and one that returns null lead to the desktop host, so pluginHost is
    // never null after construction.
    if (services.makePluginHost)
        if (auto host = services.makePluginHost())
            return host;
    return std::make_unique<DesktopExternalPluginHost>(settings, theme);
}

// Returns the manager it was given, so that the preparation can run inside the initialiser list,
// before the device coordinator's constructor receives the manager.
juce::AudioDeviceManager& prepared(juce::AudioDeviceManager& deviceManager, const DesktopControllerServices& services)
{
    if (services.prepareDeviceManager)
        services.prepareDeviceManager(deviceManager);
    return deviceManager;
}
} // namespace

// The sequencer, the sample edits and the recorder get a reference to the object engine points to,
// so that engine must not be replaced while they live.
DesktopControllerCore::DesktopControllerCore(juce::ApplicationProperties& settings, ui::ThemeSettings& theme,
                                             const DesktopControllerServices& services)
    : session(domain::createDefaultDesktopProject()),
      engine(makeRenderAheadEngine()),
      sessionSequencer(*engine),
      padSampleEdits(*engine),
      pluginHost(makePluginHost(settings, theme, services)),
      jobDrain(session),
      stemSeparationService(std::make_shared<audio::LalalAiStemSeparationService>()),
      audioDeviceCoordinator(settings, prepared(deviceManager, services)),
      inputRecorder(*engine, systemAudioCapture)
{
    // The pad editor's TRUNCATE, NORMALIZE, REMOVE, RESAMPLE and stretch run these renderers.
    session.setPadSampleJobBody(std::make_shared<runtime::PadSampleEditJobBody>());
}

DesktopControllerCore::~DesktopControllerCore() = default;

} // namespace nolk::desktop
