#pragma once

#include "desktop/shell/DesktopDiagnosticsService.h"
#include "desktop/shell/DesktopUpdater.h"
#include "platform/FontFallbackLookAndFeel.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace nolk::platform
{
class TerminationSignalWatcher;
class X11QueuedEventWaker;
}

namespace nolk::desktop
{

// The program's one application object. The same executable runs as the plug-in
// scan worker, the plug-in probe worker or the desktop application, chosen from
// the command line. The desktop application starts diagnostics, opens the
// settings store, creates the updater and shows the main window; every request
// to quit goes through the controller.
class NolkStudioDesktopApplication final : public juce::JUCEApplication
{
public:
    class MainWindow;

    // What the normal start creates, and where its files go. Tests substitute
    // their own to watch the start and shutdown order.
    struct Services
    {
        std::function<std::unique_ptr<DesktopUpdater>()> createUpdater;
        std::function<std::unique_ptr<juce::DocumentWindow>(NolkStudioDesktopApplication&, juce::ApplicationProperties&,
                                                            DesktopDiagnosticsService&)>
            createMainWindow;
        juce::PropertiesFile::Options settings;
        DesktopDiagnosticsService::Environment diagnostics;
    };
    static Services defaultServices();

    NolkStudioDesktopApplication();
    explicit NolkStudioDesktopApplication(Services services);
    ~NolkStudioDesktopApplication() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override;
    void initialise(const juce::String& commandLine) override;
    void shutdown() override;
    void systemRequestedQuit() override;

    // The settings file "Nolk Studio.settings" in the per-user application folder.
    static juce::PropertiesFile::Options settingsStoreOptions();

    // None on a system without an update service, and none before the normal
    // start or after shutdown began.
    DesktopUpdater* getUpdater() const noexcept { return updater.get(); }

private:
    Services services;
    juce::ApplicationProperties settingsStore;
    DesktopDiagnosticsService diagnostics;
    // The default look of every window: text in scripts the UI font lacks drawn with fallbacks.
    // Made only for a normal start: a look asks the desktop for its theme, which worker processes,
    // writing nothing but their result file, must not.
    std::unique_ptr<platform::FontFallbackLookAndFeel> lookAndFeel;
    std::unique_ptr<juce::DocumentWindow> mainWindow;
    std::unique_ptr<DesktopUpdater> updater;
    std::unique_ptr<platform::TerminationSignalWatcher> terminationWatcher;
    std::unique_ptr<platform::X11QueuedEventWaker> queuedEventWaker;
};

} // namespace nolk::desktop
