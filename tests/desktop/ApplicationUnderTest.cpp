/*
 * Runs the application as a child process on a virtual display and drives it through X input,
 * menus, captures and its files under a temporary home. The constructor prepares the surroundings,
 * problem() reports what is lacking, seedPackage() fills the library, and start() launches the
 * process and finds the content area. The window id and that area are shared state: input and
 * captures go to the window, and the pad layout is shifted by the area, so both depend on a start
 * that succeeded. Waits poll a condition up to a limit and report failure by their result. Endings
 * by signal release the process object, after which another start is possible.
 */
#include "ApplicationUnderTest.h"
#include "tests/support/BuildPaths.h"

#include "ApplicationSettingsFile.h"
#include "DesktopTestProcesses.h"
#include "tests/support/ImageComparison.h"

#include "desktop/shell/DesktopMainWindowPlacement.h"
#include "project/ProjectDocument.h"
#include "project/ProjectLibraryService.h"
#include "ui/layout/DesktopWorkspaceLayoutMetrics.h"
#include "ui/pads/PadGridLayout.h"
#include "ui/window/DesktopWindowBounds.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <iostream>

namespace nolk::test
{

namespace
{
using namespace std::chrono_literals;

// The lower workspace host keeps the PADS page this far inside its bounds, and the page keeps
// its content as far inside its own.
constexpr int padsPageHorizontalMargin = 14;
constexpr int padsPageVerticalMargin = 12;

// How long the end of a test waits for the application to leave by itself before killing it.
constexpr auto endOfTestGrace = 10s;

// What a test that waited in vain for the window can still learn: whether the application
// ended, and if not, where each of its threads stands, and the end of its log.
void describeMissingWindow(ChildProcess& application, const juce::File& home)
{
    // A zero limit only asks whether the process has ended, without waiting for it.
    if (const auto code = application.waitForExit(0ms))
    {
        std::cerr << "the application ended with code " << *code << " before its window showed\n";
    }
    else
    {
        std::cerr << "the application still runs without a window; its threads:\n";
        // The timeout bounds the debugger to a minute, so a stuck attach cannot hang the test, and
        // 2>&1 brings its error messages into the pipe with the stacks.
        const auto command = "timeout 60 gdb -p " + std::to_string(application.pid())
                             + " -batch -ex 'thread apply all bt 30' 2>&1";
        if (auto* pipe = popen(command.c_str(), "r"))
        {
            char line[512];
            while (fgets(line, sizeof line, pipe) != nullptr)
                std::cerr << line;
            pclose(pipe);
        }
    }
    for (const auto& log : home.findChildFiles(juce::File::findFiles, true, "nolkstudio-current.log"))
    {
        const auto lines = juce::StringArray::fromLines(log.loadFileAsString());
        // Prints at most the last 40 lines: a log of 100 starts at index 60, and one of 25 starts
        // at 0 because the difference is held at zero.
        std::cerr << "the end of " << log.getFullPathName() << ":\n"
                  << lines.joinIntoString("\n", std::max(0, lines.size() - 40)) << "\n";
    }
}
} // namespace

// Members are initialised in the order the class declares them, which this list relies on: the
// connection needs the display's name, and the home needs the temporary folder. The lambda reads
// the window id when it is called, not now, so pointer input follows the window of a later start.
ApplicationUnderTest::ApplicationUnderTest(Options options)
    : display(options.screen), x(display.name), homeFolder(folder.file("home")),
      extraEnvironment(options.environment),
      executable(options.executable.empty() ? std::string(NOLK_STUDIO_EXECUTABLE) : options.executable),
      windowInput(display.name, [this] { return x.windowBounds(window).getPosition(); }, waitUntil)
{
    // The result is not looked at here; problem() finds out whether the folder exists.
    homeFolder.createDirectory();
    if (options.withJack)
        jackServer = std::make_unique<JackTestServer>(options.jackPeriodFrames, options.jackSampleRate);
}

// This body runs before any member is destroyed, so the display and the JACK server are still
// there while the application leaves. After stop(), kill() or an exit already collected there is
// no process left, and endWith() returns at once.
ApplicationUnderTest::~ApplicationUnderTest()
{
    // The test is over and asserts nothing of this exit. An application left with unsaved changes
    // asks whether to leave and would wait for an answer until killed; a clean exit usually takes
    // a second or two.
    endWith(SIGTERM, endOfTestGrace);
}

// The checks follow the order of dependence, so the first cause is named: without a display the
// connection would fail too.
std::string ApplicationUnderTest::problem() const
{
    if (display.name.empty())
        return "Xvfb did not start";
    if (!x)
        return "cannot connect to the virtual display";
    if (!homeFolder.isDirectory())
        return "no home folder";
    if (jackServer != nullptr && !jackServer->isRunning())
        return jackServer->problem();
    return {};
}

juce::File ApplicationUnderTest::library() const
{
    return homeFolder.getChildFile("Documents/Nolk Studio Projects");
}

domain::AudioSampleSource ApplicationUnderTest::sampleFor(const SeededWav& wav)
{
    domain::AudioSampleSource sample;
    sample.asset.assetId = wav.assetId;
    // Must match the path seedPackage() writes the WAV to, since both are built from the asset id
    // alone.
    sample.asset.packageRelativeAssetPath = "assets/" + wav.assetId + ".wav";
    sample.asset.displayName = wav.assetId;
    sample.asset.fileExtension = "wav";
    sample.metadata.sampleRate = wav.audio.sampleRate;
    sample.metadata.numChannels = wav.audio.numChannels;
    sample.metadata.lengthInSamples = wav.audio.numFrames;
    // The cast keeps the fraction: 24000 frames at 48000 Hz give 0.5 seconds.
    sample.metadata.durationSeconds = static_cast<double>(wav.audio.numFrames) / wav.audio.sampleRate;
    return sample;
}

juce::File ApplicationUnderTest::seedPackage(domain::ProjectModel model, const juce::String& name,
                                             const std::vector<SeededWav>& wavs)
{
    // The assets come from a source package of their own, which the save carries over.
    const auto source = folder.file("seed-" + name);
    for (const auto& wav : wavs)
        if (!GeneratedAudioFiles::writeWav(source.getChildFile("assets/" + wav.assetId + ".wav"), wav.audio))
            return {};
    const auto package = library().getChildFile(name + ".nolkstudio");
    const auto staging = folder.file("staging-" + name);
    if (!library().createDirectory() || !staging.createDirectory())
    {
        ADD_FAILURE() << "cannot make the library or the staging folder";
        return {};
    }
    // The project takes the package's name, so the file and the model inside it agree.
    model.setName(name.toStdString());
    const project::ProjectLibraryService service;
    const auto written = service.savePackage(project::ProjectDocument(std::move(model)), package, staging, source);
    if (!written.ok)
    {
        ADD_FAILURE() << "seeding " << name << ": " << written.message;
        return {};
    }
    return package;
}

// Each call makes a new process with the same home, so settings and projects from an earlier run
// are met again. The window id is replaced, and becomes 0 when no window shows within the limit;
// the content area is left as it was.
bool ApplicationUnderTest::startUntilMapped()
{
    auto environment = applicationEnvironment(homeFolder, display.name);
    if (jackServer != nullptr)
        environment.push_back(jackServer->environmentEntry());
    environment.insert(environment.end(), extraEnvironment.begin(), extraEnvironment.end());
    application = std::make_unique<ChildProcess>(std::vector<std::string> { executable }, environment);
    if (!application->isStarted())
        return false;
    window = x.waitForViewableWindow("Nolk Studio", 120s);
    if (window == 0)
        describeMissingWindow(*application, homeFolder);
    return window != 0;
}

bool ApplicationUnderTest::start()
{
    // The search runs only once a window is mapped, and takes a new capture at each poll, because
    // a mapped window may not have painted its header yet. The successful poll also stores the
    // content area.
    return startUntilMapped() && waitUntil([&] { return findContent(x.capture(window)); }, 60s);
}

bool ApplicationUnderTest::restartUnderACard()
{
    // The area must come from an earlier start() or resize, as nothing here looks for it; without
    // one the result is false even though the window showed.
    return startUntilMapped() && !contentArea.isEmpty();
}

juce::StringArray ApplicationUnderTest::audioDeviceLogLines() const
{
    juce::StringArray audio;
    for (const auto& line : juce::StringArray::fromLines(
             homeFolder.getChildFile(".config/Nolk Studio/nolkstudio-current.log").loadFileAsString()))
        if (line.startsWith("Nolk Studio desktop audio: "))
            audio.add(line);
    return audio;
}

bool ApplicationUnderTest::kill()
{
    if (application == nullptr)
        return false;
    application->signal(SIGKILL);
    const bool ended = application->waitForExit(60s).has_value();
    // Releasing the object makes pid() return -1 and leaves the destructor nothing to end.
    application.reset();
    return ended;
}

std::optional<int> ApplicationUnderTest::stop()
{
    return endWith(SIGTERM, 120s);
}

std::optional<int> ApplicationUnderTest::interrupt(std::chrono::milliseconds limit)
{
    return endWith(SIGINT, limit);
}

bool ApplicationUnderTest::resizeWindow(int width, int height)
{
    const auto id = std::to_string(window);
    // Taken before the window is moved or resized, as it is the old frame the later captures are
    // compared with.
    const auto before = capture();
    if (!xdotool({ "windowmove", id, "0", "0" }) || !xdotool({ "windowsize", id, std::to_string(width), std::to_string(height) }))
        return false;
    // Until the application has laid itself out at the new size and painted that, the server
    // shows its last frame cut to the new size, with the header where it was and everything below
    // it at the old size's places: a busy application may leave it there for longer than any
    // settling. It stores the window's bounds once it has laid itself out at them; the content is
    // read from a settled frame after that which is no longer the old one.
    const juce::Rectangle<int> wanted(0, 0, width, height);
    // Only the part both sizes share can be compared: going from 1280x720 to 1000x800 leaves
    // 1000x720.
    const auto kept = before.getBounds().getIntersection(wanted);
    // With the size unchanged the new frame may rightly equal the old one, so the comparison is
    // left out; otherwise the wait would run to its limit.
    const bool sizeChanges = before.getBounds() != wanted;
    const bool laidOut = waitUntil(
        [&] {
            const auto stored = ui::parseDesktopWindowBounds(
                storedApplicationSetting(homeFolder, desktop::mainWindowSettingsKeys::bounds));
            return stored == wanted;
        },
        60s);
    if (!laidOut)
    {
        std::cerr << "the application stored the window bounds "
                  << storedApplicationSetting(homeFolder, desktop::mainWindowSettingsKeys::bounds) << ", not "
                  << width << "x" << height << " at the top-left corner\n";
        return false;
    }
    return waitUntil(
        [&] {
            const auto shot = settledCapture({}, 100ms);
            if (shot.getBounds() != wanted
                || (sizeChanges && sameImage(shot.getClippedImage(kept), before.getClippedImage(kept))))
                return false;
            const auto found = findApplicationContent(shot);
            if (!found)
                return false;
            contentArea = *found;
            return true;
        },
        60s);
}

std::optional<int> ApplicationUnderTest::waitForExit(std::chrono::milliseconds limit)
{
    // None can mean that nothing runs as well as that the limit passed. In the second case the
    // process is kept, so the call can be repeated.
    if (application == nullptr)
        return std::nullopt;
    const auto code = application->waitForExit(limit);
    if (code.has_value())
        application.reset();
    return code;
}

std::optional<int> ApplicationUnderTest::endWith(int signal, std::chrono::milliseconds limit)
{
    if (application == nullptr)
        return std::nullopt;
    application->signal(signal);
    auto code = application->waitForExit(limit);
    if (!code.has_value())
    {
        application->signal(SIGKILL);
        // The code of this second wait is dropped on purpose: the caller gets none, which tells a
        // forced end from an exit in time.
        application->waitForExit(60s);
    }
    application.reset();
    return code;
}

std::optional<juce::Rectangle<int>> findApplicationContent(const juce::Image& shot)
{
    const auto middle = shot.getWidth() / 2;
    int top = 0;
    while (top < shot.getHeight() && shot.getPixelAt(middle, top).getARGB() != applicationHeaderBackground)
        ++top;
    // Covers a column without the colour, where top equals the height, and a match in the last 100
    // rows: at a height of 720, a top of 620 or more is refused. An empty image ends here too, and
    // the row read below is certain to exist.
    if (top >= shot.getHeight() - 100)
        return std::nullopt;
    int left = 0;
    while (left < middle && shot.getPixelAt(left, top + 2).getARGB() != applicationHeaderBackground)
        ++left;
    // The left frame's width is also taken off the right and the bottom: a 1280x720 shot with top
    // 30 and left 4 gives 1272x686.
    return juce::Rectangle<int> { left, top, shot.getWidth() - 2 * left, shot.getHeight() - top - left };
}

bool ApplicationUnderTest::findContent(const juce::Image& shot)
{
    const auto found = findApplicationContent(shot);
    // A shot without the header leaves the last known area in place.
    if (found)
        contentArea = *found;
    return found.has_value();
}

ui::DesktopPadsWorkspaceLayoutMetrics ApplicationUnderTest::padsPageLayout() const
{
    // The layout is calculated as if the content began at 0,0; the offset into the window is added
    // only at the end.
    const auto lower = ui::calculateDesktopWorkspaceLayoutMetrics(
                           { 0, 0, contentArea.getWidth(), contentArea.getHeight() }, 0.5f, false)
                           .lowerPane;
    // The margins come off both sides, so a pane 1272 wide leaves 1244; a pane smaller than its
    // margins gives zero instead of a negative size.
    const juce::Rectangle<int> page(lower.getX() + padsPageHorizontalMargin, lower.getY() + padsPageVerticalMargin,
                                    std::max(0, lower.getWidth() - 2 * padsPageHorizontalMargin),
                                    std::max(0, lower.getHeight() - 2 * padsPageVerticalMargin));
    auto metrics = ui::calculateDesktopPadsWorkspaceLayoutMetrics(page, true);
    const auto offset = contentArea.getPosition();
    // An area missing from this list would stay in content coordinates while the others are in
    // window coordinates, so a new one that tests use has to be added.
    for (auto* area : { &metrics.bounds, &metrics.padColumn, &metrics.padTopBar, &metrics.padGrid,
                        &metrics.padBottomBar, &metrics.detailsColumn, &metrics.sideColumn, &metrics.sideTop,
                        &metrics.sideBottom })
        *area += offset;
    return metrics;
}

std::array<juce::Rectangle<int>, 16> ApplicationUnderTest::padGridCells() const
{
    const auto layout = padsPageLayout();
    // A grid 260 wide gets a gap of 8, one of 259 gets 6. This has to agree with the grid's own
    // choice, or the cells drift from those on screen.
    const auto gap = layout.padGrid.getWidth() >= 260 ? 8 : 6;
    auto cells = ui::calculatePadGridCellBounds(layout.padGrid.withZeroOrigin(), gap, false);
    for (auto& cell : cells)
        cell += layout.padGrid.getPosition();
    return cells;
}

juce::Image ApplicationUnderTest::screenshot(const juce::String& artifactName) const
{
    auto shot = capture();
    saveTestArtifact(shot, artifactName);
    return shot;
}

bool ApplicationUnderTest::clickAndWaitForChange(juce::Point<int> at, juce::Rectangle<int> area, int button) const
{
    // Clipping alone can share pixels with the full capture, so the copy gives this picture its
    // own. Any difference ends the wait, including one the click did not cause, so the area should
    // be otherwise still.
    const auto before = capture().getClippedImage(area).createCopy();
    return click(at, button) && waitUntil([&] { return !sameImage(capture().getClippedImage(area), before); }, 30s);
}

bool ApplicationUnderTest::saveWithCtrlS(const std::function<bool()>& done) const
{
    if (!pressInMainWindow("ctrl+s"))
        return false;
    // The result is ignored: if the save finishes without a question, the next call finds the
    // condition met and presses nothing.
    waitUntil(done, 5s);
    return pressReturnUntil(done);
}

bool ApplicationUnderTest::saveInPlace(const juce::File& package) const
{
    // Read before the key is sent, so a quick save cannot be mistaken for the old state.
    const auto before = saveMark(package);
    // A key that never left the test is told apart from one the application did not act on.
    if (!pressInMainWindow("ctrl+s"))
    {
        ADD_FAILURE() << "Ctrl+S could not be sent to the main window";
        return false;
    }
    return waitUntil([&] {
        const auto now = saveMark(package);
        // Zero differs from the old mark too, but means the file is absent for the moment: with 41
        // before, a reading of 0 keeps waiting and 57 ends it.
        return now != 0 && now != before;
    }, 60s);
}

bool ApplicationUnderTest::saveFromFileMenu(const std::function<bool()>& done) const
{
    const auto menus = menuBar();
    const auto [fileMenu, rows] = menus.openMenu(0, 10);
    // The count is checked before the fifth row is used, so a menu with a different number of rows
    // fails here instead of having some other entry chosen.
    if (rows.size() != 10 || !menus.choose(fileMenu, rows[4]))
    {
        ADD_FAILURE() << "File > Save was not chosen";
        return false;
    }
    return pressReturnUntil(done);
}

bool ApplicationUnderTest::pressReturnUntil(const std::function<bool()>& done) const
{
    if (!windowInput.focusWindow(window))
        return false;
    // The condition is tested before each press, so no Return is sent once it holds. Thirty
    // presses with up to 2 seconds each make about a minute.
    for (int attempt = 0; attempt < 30 && !done(); ++attempt)
    {
        windowInput.key("Return");
        waitUntil(done, 2s);
    }
    // Asked once more, so that the effect of the last press counts; the condition must therefore
    // bear being called repeatedly.
    return done();
}

bool ApplicationUnderTest::loadRecent(int index)
{
    // The menu driver is made from the present window id, so a window must be showing first.
    return menuBar().loadRecentProject(index, "load-recent-open.png");
}

} // namespace nolk::test
