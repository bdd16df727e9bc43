// The application object's normal start and shutdown in this process, with an
// updater and a window that record when they go.
#include "DiagnosticsTestFiles.h"
#include "desktop/shell/NolkStudioDesktopApplication.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace
{
using nolk::desktop::DesktopDiagnosticsService;
using nolk::desktop::DesktopUpdater;
using nolk::desktop::NolkStudioDesktopApplication;
using namespace nolk::test;

// Collects what happens while the application shuts down. The test owns it, and the updater and
// window below hold a reference to it and write from their destructors, so it must outlive the
// application that destroys them. The order of the entries in steps is therefore the order of
// destruction.
struct ShutdownTrace
{
    juce::StringArray steps;
    // Empty until the window's destructor fills it, so a window that never went cannot pass for
    // "running".
    juce::String markerStatusWhenWindowWent;
};

class RecordingUpdater final : public DesktopUpdater
{
public:
    explicit RecordingUpdater(ShutdownTrace& traceToUse) : trace(traceToUse) {}
    ~RecordingUpdater() override { trace.steps.add("updater"); }

    void checkForUpdates() override {}
    // With no check on offer and an empty checkForUpdates, the destructor is the one place where
    // this updater touches the trace.
    bool canCheckForUpdates() const override { return false; }

private:
    ShutdownTrace& trace;
};

// Stores a setting as it goes, as the real window stores its bounds.
class RecordingWindow final : public juce::DocumentWindow
{
public:
    RecordingWindow(ShutdownTrace& traceToUse, juce::ApplicationProperties& settingsToUse,
                    DesktopDiagnosticsService& diagnosticsToUse)
        : juce::DocumentWindow("Nolk Studio", juce::Colours::black, 0, false),
          trace(traceToUse),
          settings(settingsToUse),
          diagnostics(diagnosticsToUse)
    {
    }

    // Uses the settings and the diagnostics through references, so both must still exist when the
    // window goes.
    ~RecordingWindow() override
    {
        trace.steps.add("window");
        settings.getUserSettings()->setValue("test.windowClosed", true);
        // Reads the marker from disk at this moment: "running" here shows that diagnostics had not
        // yet written their end.
        trace.markerStatusWhenWindowWent = readMarker(diagnostics.currentSessionMarkerFile())["status"].toString();
    }

private:
    ShutdownTrace& trace;
    juce::ApplicationProperties& settings;
    DesktopDiagnosticsService& diagnostics;
};

// JUCE takes a non-null createInstance as the sign of a standalone application, so the pointer
// matters here and not its result. The test builds the application itself.
juce::JUCEApplicationBase* noApplicationFactory()
{
    return nullptr;
}

TEST(ApplicationLifecycleTest, ShutdownEndsUpdaterWindowSettingsThenDiagnostics)
{
    // Declared first so that it is destroyed last, after the application and the trace, on an
    // early return too.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    TemporaryFolder folder;
    ShutdownTrace trace;

    // The framework expects one application object per process, made by its factory.
    const auto previousFactory = juce::JUCEApplicationBase::createInstance;
    juce::JUCEApplicationBase::createInstance = &noApplicationFactory;

    auto services = NolkStudioDesktopApplication::defaultServices();
    services.createUpdater = [&trace] { return std::make_unique<RecordingUpdater>(trace); };
    services.createMainWindow = [&trace](NolkStudioDesktopApplication&, juce::ApplicationProperties& settings,
                                         DesktopDiagnosticsService& diagnostics) {
        return std::make_unique<RecordingWindow>(trace, settings, diagnostics);
    };
    // An absolute folder name replaces the per-user location, which keeps the settings inside the
    // temporary folder.
    services.settings.folderName = folder.file("settings").getFullPathName();
    services.diagnostics = { folder.file("logs"), folder.file("support"), [] { return juce::Time::getCurrentTime(); } };
    // Taken before services is moved into the application below.
    const auto settingsFile = services.settings.getDefaultFile();
    const auto marker = folder.file("support/sessions/current-session.json");
    const auto log = folder.file("logs/nolkstudio-current.log");

    auto application = std::make_unique<NolkStudioDesktopApplication>(std::move(services));
    application->initialise({});
    // Start-up must not destroy and rebuild the updater or the window, since either would leave an
    // entry here.
    EXPECT_TRUE(trace.steps.isEmpty());
    EXPECT_EQ(readMarker(marker)["status"].toString(), "running");

    application->shutdown();
    EXPECT_EQ(trace.steps, juce::StringArray({ "updater", "window" }));
    EXPECT_EQ(trace.markerStatusWhenWindowWent, "running") << "diagnostics end after the window";
    ASSERT_TRUE(settingsFile.existsAsFile()) << "the settings were saved after the window stored its value";
    // The value was set only in the window's destructor, so finding its key proves that the save
    // came later.
    EXPECT_TRUE(settingsFile.loadFileAsString().contains("test.windowClosed"));
    EXPECT_EQ(readMarker(marker)["status"].toString(), "clean-shutdown");
    EXPECT_EQ(lastLogLine(log), "Nolk Studio diagnostics: shutdown");

    // Destroying the application shuts diagnostics down once more: that writes nothing.
    const auto markerBytes = fileBytes(marker);
    const auto logBytes = fileBytes(log);
    application.reset();
    // Whole bytes are compared because a second write could leave the status at "clean-shutdown"
    // and still change the file.
    EXPECT_EQ(fileBytes(marker), markerBytes);
    EXPECT_EQ(fileBytes(log), logBytes);

    // The factory pointer is global to the process, so later tests would otherwise inherit this
    // one.
    juce::JUCEApplicationBase::createInstance = previousFactory;
}

TEST(ApplicationLifecycleTest, SettingsLiveInThePerUserApplicationFolder)
{
    const auto previous = juce::SystemStats::getEnvironmentVariable("XDG_CONFIG_HOME", {});
    // The call above gives an empty string both for an unset variable and for one set to nothing;
    // this flag tells them apart for the restore at the end.
    const bool hadPrevious = std::getenv("XDG_CONFIG_HOME") != nullptr;

    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(NolkStudioDesktopApplication::settingsStoreOptions().getDefaultFile(),
              juce::File("~/.config/Nolk Studio/Nolk Studio.settings"));
    EXPECT_EQ(DesktopDiagnosticsService::defaultEnvironment().supportDirectory,
              juce::File("~/.config/Nolk Studio/Diagnostics"));

    ::setenv("XDG_CONFIG_HOME", "/srv/config", 1);
    EXPECT_EQ(NolkStudioDesktopApplication::settingsStoreOptions().getDefaultFile(),
              juce::File("/srv/config/Nolk Studio/Nolk Studio.settings"));
    // Logs go straight into the application's folder, while support files get a Diagnostics folder
    // beneath it.
    EXPECT_EQ(DesktopDiagnosticsService::defaultEnvironment().logsDirectory, juce::File("/srv/config/Nolk Studio"));

    ::setenv("XDG_CONFIG_HOME", "relative/config", 1);
    EXPECT_EQ(NolkStudioDesktopApplication::settingsStoreOptions().getDefaultFile(),
              juce::File("~/.config/Nolk Studio/Nolk Studio.settings"))
        << "a relative value is ignored";

    if (hadPrevious)
        ::setenv("XDG_CONFIG_HOME", previous.toRawUTF8(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
}

TEST(ApplicationLifecycleTest, ThereIsNoUpdaterOnLinux)
{
    // Null stands for having no updater, so callers must check the result before using it.
    EXPECT_EQ(DesktopUpdater::createIfConfigured(), nullptr);
}

} // namespace
