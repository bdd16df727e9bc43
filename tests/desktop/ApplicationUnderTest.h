#pragma once

// The real application for end-to-end tests: a fresh home on a private virtual X display,
// optionally with a JACK server of the test's own; packages seeded into its project library
// (with generated WAV assets), opened through File > Load Recent with real pointer events, the
// PADS page's areas in window coordinates, and screenshots kept as test artifacts.
#include "tests/support/ApplicationMenuDriver.h"
#include "JackTestServer.h"
#include "tests/support/GeneratedAudioFiles.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/TestProcesses.h"
#include "tests/support/XDisplayInspection.h"
#include "tests/support/XServerInput.h"

#include "domain/ProjectModel.h"
#include "ui/layout/DesktopPadsWorkspaceLayoutMetrics.h"

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nolk::test
{

// The colour the header paints its band in: what the tests find the controller's area by.
constexpr juce::uint32 applicationHeaderBackground = 0xFF080D10u;

// The controller's area in a screenshot of the main window: the header's first row in the middle
// column is its top, the first header pixel of the row below it its left edge, and the frame is as
// wide on each side. Nothing while no header shows.
std::optional<juce::Rectangle<int>> findApplicationContent(const juce::Image& shot);

class ApplicationUnderTest
{
public:
    struct Options
    {
        std::string screen { "1280x720x24" };
        bool withJack { false };
        int jackPeriodFrames { 128 };
        // Entries added to the application's environment ("NAME=value").
        std::vector<std::string> environment {};
        int jackSampleRate { JackTestServer::sampleRate };
        // The executable to start; empty: this tree's application.
        std::string executable {};
    };

    // An asset file to write into a seeded package: "assets/<assetId>.wav".
    struct SeededWav
    {
        std::string assetId;
        GeneratedAudio audio;
    };

    explicit ApplicationUnderTest(Options options);
    ~ApplicationUnderTest();

    // Empty when the display, the connection, the home or the JACK server could not be had.
    std::string problem() const;

    const juce::File& home() const noexcept { return homeFolder; }
    // Where the application lists its projects: ~/Documents/Nolk Studio Projects.
    juce::File library() const;
    JackTestServer* jack() noexcept { return jackServer.get(); }
    const std::string& displayName() const noexcept { return display.name; }
    const XConnection& connection() const noexcept { return x; }
    Window mainWindow() const noexcept { return window; }
    // The lines the application wrote about its audio device to its current log.
    juce::StringArray audioDeviceLogLines() const;
    // The running application's process id; -1 when it does not run.
    pid_t pid() const noexcept { return application != nullptr ? application->pid() : -1; }

    // The sample source a pad needs to play a seeded WAV (48 kHz stereo of `frames`).
    static domain::AudioSampleSource sampleFor(const SeededWav& wav);
    // Writes `model` as the package "<name>.nolkstudio" in the library with the WAVs as its
    // assets; the package's file. Adds a test failure and returns an empty file when it fails.
    juce::File seedPackage(domain::ProjectModel model, const juce::String& name, const std::vector<SeededWav>& wavs);

    // Starts the executable and waits for its main window with the header painted. A restart
    // whose window opens under a full-window card (the crash recovery one) waits only for the
    // window and keeps the controller's area found at the first start.
    bool start();
    // Starts the executable and waits only for its main window to be mapped, for a test that
    // waits for a first paint of its own (a header in a stored colour, say).
    bool startUntilMapped();
    bool restartUnderACard();
    // Ends the application with SIGKILL, as a crash would; whether it ended.
    bool kill();
    // Ends the application with SIGTERM; its exit code.
    std::optional<int> stop();
    // Sends SIGINT and waits at most `limit` for the exit; its exit code, none when it did not
    // end in time (it is then killed).
    std::optional<int> interrupt(std::chrono::milliseconds limit);
    // Waits at most `limit` for the application to end by itself; its exit code, none while it
    // still runs.
    std::optional<int> waitForExit(std::chrono::milliseconds limit);

    // The main window's menu bar, once the window shows.
    ApplicationMenuDriver menuBar() const { return { x, display.name, window }; }

    // File > Load Recent: points at the row, waits for its list and clicks the list's row
    // `index` (the most recently changed package first).
    bool loadRecent(int index = 0);

    // Ctrl+S in the main window, then Return (accepting the name a first save offers) until
    // `done` holds; whether it did.
    bool saveWithCtrlS(const std::function<bool()>& done) const;
    // Ctrl+S on a project saved before, which saves in place without asking; whether the
    // package was saved again.
    bool saveInPlace(const juce::File& package) const;
    // What tells one save of a package from the next: its project.json's file id, new with every
    // save, which replaces the whole folder (file times here count whole seconds); 0 while the
    // folder is being replaced.
    static juce::uint64 saveMark(const juce::File& package)
    {
        return package.getChildFile("project.json").getFileIdentifier();
    }
    // File > Save, then Return (for the name a first save asks for) until `done` holds; whether
    // it did.
    bool saveFromFileMenu(const std::function<bool()>& done) const;
    // Gives the main window the keyboard focus (no window manager runs here to hand it back once a
    // menu has gone) and presses Return until `done` holds: the application takes the focus
    // change a moment later. Whether it held.
    bool pressReturnUntil(const std::function<bool()>& done) const;

    // Moves the window to the screen's top-left corner and gives it this size; whether it took
    // the size, its content found again there (`content()` and `padsPageLayout()` follow).
    bool resizeWindow(int width, int height);

    // The controller's area inside the window, found from the header's colour.
    juce::Rectangle<int> content() const noexcept { return contentArea; }
    // The PADS page's layout in window coordinates, as the page computes it.
    ui::DesktopPadsWorkspaceLayoutMetrics padsPageLayout() const;
    // Its pad grid's sixteen cells in window coordinates, as the grid places them.
    std::array<juce::Rectangle<int>, 16> padGridCells() const;

    juce::Image capture() const { return x.capture(window); }
    // A capture once `area` (the whole window when empty) has stopped changing.
    juce::Image settledCapture(juce::Rectangle<int> area = {},
                               std::chrono::milliseconds apart = std::chrono::milliseconds(50)) const
    {
        return x.settledCapture(window, area, apart);
    }
    // Captures the window and keeps it under the test-artifacts folder.
    juce::Image screenshot(const juce::String& artifactName) const;

    // Real pointer and key input at points in the main window's coordinates; the most used of it
    // is at hand here too.
    const XServerInput& input() const noexcept { return windowInput; }
    bool xdotool(const std::vector<std::string>& arguments) const { return windowInput.xdotool(arguments); }
    bool moveTo(juce::Point<int> inWindow) const { return windowInput.moveTo(inWindow); }
    bool click(juce::Point<int> inWindow, int button = 1) const { return windowInput.click(inWindow, button); }
    // Gives the main window the keyboard focus and presses the keys ("ctrl+z").
    bool pressInMainWindow(const std::string& keys) const
    {
        return windowInput.focusWindow(window) && windowInput.key(keys);
    }
    // Clicks and waits until `area` of the window looks different from before the click: the
    // application has answered it. Whether it did.
    bool clickAndWaitForChange(juce::Point<int> at, juce::Rectangle<int> area, int button = 1) const;
    // Clicks and, while `done` does not hold, clicks again: a loaded machine may miss a click.
    bool clickUntil(juce::Point<int> inWindow, const std::function<bool()>& done) const
    {
        return windowInput.clickUntil(inWindow, done);
    }

private:
    bool findContent(const juce::Image& shot);
    // Sends the signal and waits at most `limit` for the exit, then kills; the exit code, none when
    // it did not end in time.
    std::optional<int> endWith(int signal, std::chrono::milliseconds limit);

    VirtualDisplay display;
    XConnection x;
    TemporaryFolder folder;
    juce::File homeFolder;
    std::unique_ptr<JackTestServer> jackServer;
    std::vector<std::string> extraEnvironment;
    std::string executable;
    std::unique_ptr<ChildProcess> application;
    Window window = 0;
    XServerInput windowInput;
    juce::Rectangle<int> contentArea;
};

} // namespace nolk::test
