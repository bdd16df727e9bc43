#include "desktop/shell/NolkStudioDesktopApplication.h"

#include "desktop/controller/DesktopPlayerComponent.h"
#include "desktop/shell/DesktopApplicationFolder.h"
#include "desktop/shell/DesktopPluginScanWorker.h"
#include "desktop/shell/NolkStudioMainWindow.h"
#include "desktop/shell/Vst3ProbeWorker.h"
#include "platform/TerminationSignalWatcher.h"
#include "platform/X11QueuedEventWaker.h"

#include <cstdlib>

namespace nolk::desktop
{

NolkStudioDesktopApplication::Services NolkStudioDesktopApplication::defaultServices()
{
    Services services;
    services.createUpdater = [] { return DesktopUpdater::createIfConfigured(); };
    services.createMainWindow = [](NolkStudioDesktopApplication& application, juce::ApplicationProperties& settings,
                                   DesktopDiagnosticsService& diagnostics) -> std::unique_ptr<juce::DocumentWindow> {
        return std::make_unique<MainWindow>(application, settings, diagnostics);
    };
    services.settings = settingsStoreOptions();
    services.diagnostics = DesktopDiagnosticsService::defaultEnvironment();
    return services;
}

NolkStudioDesktopApplication::NolkStudioDesktopApplication() : NolkStudioDesktopApplication(defaultServices())
{
}

NolkStudioDesktopApplication::NolkStudioDesktopApplication(Services servicesToUse)
    : services(std::move(servicesToUse)), diagnostics(services.diagnostics)
{
}

// The members go in reverse order: the updater, the window, diagnostics (whose
// second shutdown writes nothing), then the settings store.
NolkStudioDesktopApplication::~NolkStudioDesktopApplication() = default;

const juce::String NolkStudioDesktopApplication::getApplicationName()
{
    return "Nolk Studio";
}

const juce::String NolkStudioDesktopApplication::getApplicationVersion()
{
    return "0.2.1";
}

bool NolkStudioDesktopApplication::moreThanOneInstanceAllowed()
{
    // Plug-in workers are further launches of this executable, and so is a
    // second window opened by the user.
    return true;
}

juce::PropertiesFile::Options NolkStudioDesktopApplication::settingsStoreOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Nolk Studio";
    options.filenameSuffix = "settings";
    // On Linux the framework places the folder name below the home folder; a full
    // path puts the file into the per-user application folder instead.
    options.folderName = desktopApplicationFolder().getFullPathName();
    options.osxLibrarySubFolder = "Application Support";
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    return options;
}

void NolkStudioDesktopApplication::initialise(const juce::String& commandLine)
{
    // Some plug-in SDK builds abort on their own debug assertions unless told not to.
    ::setenv("SMTG_DEBUG_IGNORE_ASSERT", "1", 0);

    // Worker processes touch no settings, logs or windows: they only write their result file.
    if (const auto exitCode = runPluginScanWorker(getCommandLineParameterArray()))
    {
        setApplicationReturnValue(*exitCode);
        quit();
        return;
    }
    if (runVst3ProbeWorker(commandLine))
        return;

    terminationWatcher = std::make_unique<platform::TerminationSignalWatcher>([this] { systemRequestedQuit(); });

    lookAndFeel = std::make_unique<platform::FontFallbackLookAndFeel>();
    juce::LookAndFeel::setDefaultLookAndFeel(lookAndFeel.get());
    diagnostics.start({ getApplicationName(), getApplicationVersion(), "0.2.100", commandLine });
    settingsStore.setStorageParameters(services.settings);
    updater = services.createUpdater ? services.createUpdater() : nullptr;
    mainWindow = services.createMainWindow ? services.createMainWindow(*this, settingsStore, diagnostics)
                                                : nullptr;
    queuedEventWaker = std::make_unique<platform::X11QueuedEventWaker>();
}

void NolkStudioDesktopApplication::shutdown()
{
    queuedEventWaker.reset();
    terminationWatcher.reset();
    updater.reset();
    // The window may store settings as it closes, so they are saved after it.
    mainWindow.reset();
    // A worker process never set the look, and asking for the default one would start the desktop.
    if (lookAndFeel != nullptr)
    {
        juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
        lookAndFeel.reset();
    }
    settingsStore.saveIfNeeded();
    diagnostics.shutdown();
}

void NolkStudioDesktopApplication::systemRequestedQuit()
{
    if (mainWindow != nullptr)
    {
        if (auto* controller = dynamic_cast<DesktopPlayerComponent*>(mainWindow->getContentComponent()))
        {
            controller->requestApplicationQuit();
            return;
        }
    }
    quit();
}

} // namespace nolk::desktop
