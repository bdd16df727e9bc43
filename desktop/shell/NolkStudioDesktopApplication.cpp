#include "desktop/shell/NolkStudioDesktopApplication.h"

#include "desktop/controller/DesktopPlayerComponent.h"
#include "desktop/shell/NolkStudioMainWindow.h"
#include "platform/TerminationSignalWatcher.h"

#include <cstdlib>

namespace nolk::desktop
{

NolkStudioDesktopApplication::NolkStudioDesktopApplication() = default;

NolkStudioDesktopApplication::~NolkStudioDesktopApplication()
{
    terminationWatcher.reset();
    mainWindow.reset();
}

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
    // Plug-in workers are further launches of this executable.
    return true;
}

juce::PropertiesFile::Options NolkStudioDesktopApplication::settingsStoreOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Nolk Studio";
    options.filenameSuffix = "settings";
    options.folderName = "Nolk Studio";
    options.osxLibrarySubFolder = "Application Support";
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    return options;
}

void NolkStudioDesktopApplication::initialise(const juce::String&)
{
    // Some plug-in SDK builds abort on their own debug assertions unless told not to.
    ::setenv("SMTG_DEBUG_IGNORE_ASSERT", "1", 0);

    terminationWatcher = std::make_unique<platform::TerminationSignalWatcher>([this] { systemRequestedQuit(); });

    settingsStore.setStorageParameters(settingsStoreOptions());
    mainWindow = std::make_unique<MainWindow>(*this);
}

void NolkStudioDesktopApplication::shutdown()
{
    terminationWatcher.reset();
    mainWindow.reset();
    settingsStore.saveIfNeeded();
}

void NolkStudioDesktopApplication::systemRequestedQuit()
{
    if (mainWindow != nullptr)
    {
        if (auto* controller = mainWindow->controller())
        {
            controller->requestApplicationQuit();
            return;
        }
    }
    quit();
}

} // namespace nolk::desktop
