#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace nolk::platform
{
class TerminationSignalWatcher;
}

namespace nolk::desktop
{

// The program's one application object. It opens the settings store, shows
// the main window and routes every request to quit through the controller.
class NolkStudioDesktopApplication final : public juce::JUCEApplication
{
public:
    class MainWindow;

    NolkStudioDesktopApplication();
    ~NolkStudioDesktopApplication() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override;
    void initialise(const juce::String& commandLine) override;
    void shutdown() override;
    void systemRequestedQuit() override;

    static juce::PropertiesFile::Options settingsStoreOptions();

private:
    juce::ApplicationProperties settingsStore;
    std::unique_ptr<MainWindow> mainWindow;
    std::unique_ptr<platform::TerminationSignalWatcher> terminationWatcher;
};

} // namespace nolk::desktop
