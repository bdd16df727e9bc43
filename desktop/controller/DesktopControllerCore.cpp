#include "desktop/controller/DesktopControllerCore.h"

#include "audio/engine/IdleExternalPluginHost.h"
#include "desktop/controller/DesktopControllerServices.h"
#include "domain/ProjectModel.h"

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

std::unique_ptr<audio::ExternalPluginInsertProcessor> makePluginHost(const DesktopControllerServices& services)
{
    if (services.makePluginHost)
        if (auto host = services.makePluginHost())
            return host;
    return std::make_unique<audio::IdleExternalPluginHost>();
}

juce::AudioDeviceManager& prepared(juce::AudioDeviceManager& deviceManager, const DesktopControllerServices& services)
{
    if (services.prepareDeviceManager)
        services.prepareDeviceManager(deviceManager);
    return deviceManager;
}
} // namespace

DesktopControllerCore::DesktopControllerCore(juce::ApplicationProperties& settings,
                                             const DesktopControllerServices& services)
    : session(domain::createDefaultDesktopProject()),
      engine(makeRenderAheadEngine()),
      sessionSequencer(*engine),
      padSampleEdits(*engine),
      pluginHost(makePluginHost(services)),
      jobDrain(session),
      stemSeparationService(std::make_shared<audio::LalalAiStemSeparationService>()),
      audioDeviceCoordinator(settings, prepared(deviceManager, services)),
      inputRecorder(*engine, systemAudioCapture)
{
}

DesktopControllerCore::~DesktopControllerCore() = default;

} // namespace nolk::desktop
