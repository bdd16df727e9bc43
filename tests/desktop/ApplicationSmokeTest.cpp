// Starts the real executable on a private virtual X display, waits for its main
// window, takes a screenshot and checks that closing or SIGTERM quits cleanly.
#include <gtest/gtest.h>

#include <juce_graphics/juce_graphics.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{
using namespace std::chrono_literals;

// Starts a child that dies with the test process and never holds the test's
// output pipes open, so a failing test can leave nothing running behind it.
pid_t spawnProcess(const std::vector<std::string>& arguments, const std::vector<std::string>& extraEnvironment,
                   int keepOpenFd = -1)
{
    std::vector<char*> argv;
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry)
    {
        const std::string text = *entry;
        const auto name = text.substr(0, text.find('='));
        bool replaced = false;
        for (const auto& extra : extraEnvironment)
            replaced = replaced || extra.substr(0, extra.find('=')) == name;
        if (!replaced)
            environment.push_back(text);
    }
    environment.insert(environment.end(), extraEnvironment.begin(), extraEnvironment.end());
    std::vector<char*> envp;
    for (auto& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid != 0)
        return pid;

    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent)
        _exit(127);
    const int devNull = open("/dev/null", O_RDWR);
    dup2(devNull, STDIN_FILENO);
    dup2(devNull, STDOUT_FILENO);
    dup2(devNull, STDERR_FILENO);
    for (int fd = 3; fd < 1024; ++fd)
        if (fd != keepOpenFd)
            close(fd);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
}

std::optional<int> waitForExit(pid_t pid, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline)
    {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(20ms);
    }
    return std::nullopt;
}

// A private Xvfb server; its display number is read from -displayfd.
class VirtualDisplay
{
public:
    VirtualDisplay()
    {
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0)
            return;
        pid = spawnProcess({"/usr/bin/Xvfb", "-displayfd", std::to_string(pipeEnds[1]), "-screen", "0", "1600x1000x24",
                            "-nolisten", "tcp"},
                           {}, pipeEnds[1]);
        close(pipeEnds[1]);

        std::string number;
        char c = 0;
        while (read(pipeEnds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(pipeEnds[0]);
        if (!number.empty())
            name = ":" + number;
    }

    ~VirtualDisplay()
    {
        if (pid > 0)
        {
            kill(pid, SIGTERM);
            waitForExit(pid, 5000ms);
        }
    }

    std::string name;

private:
    pid_t pid = -1;
};

// Windows come and go while the test looks at them; Xlib's default handler
// would end the whole test process on the first BadWindow.
int ignoreXErrors(Display*, XErrorEvent*)
{
    return 0;
}

std::string windowName(Display* display, Window window)
{
    XTextProperty property{};
    std::string result;
    if (XGetWMName(display, window, &property) != 0 && property.value != nullptr)
    {
        result.assign(reinterpret_cast<const char*>(property.value), property.nitems);
        XFree(property.value);
    }
    return result;
}

Window findViewableWindow(Display* display, const std::string& title)
{
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) != 0)
    {
        for (unsigned int i = 0; i < count && found == 0; ++i)
        {
            XWindowAttributes attributes{};
            if (XGetWindowAttributes(display, children[i], &attributes) != 0 && attributes.map_state == IsViewable
                && windowName(display, children[i]) == title)
                found = children[i];
        }
        if (children != nullptr)
            XFree(children);
    }
    return found;
}

juce::Image captureWindow(Display* display, Window window)
{
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, window, &attributes);
    XImage* shot = XGetImage(display, window, 0, 0, (unsigned) attributes.width, (unsigned) attributes.height, AllPlanes,
                             ZPixmap);
    if (shot == nullptr)
        return {};
    juce::Image image(juce::Image::RGB, attributes.width, attributes.height, true);
    for (int y = 0; y < attributes.height; ++y)
        for (int x = 0; x < attributes.width; ++x)
        {
            const auto pixel = XGetPixel(shot, x, y);
            image.setPixelAt(x, y, juce::Colour((juce::uint8) ((pixel >> 16) & 0xff), (juce::uint8) ((pixel >> 8) & 0xff),
                                                (juce::uint8) (pixel & 0xff)));
        }
    XDestroyImage(shot);
    return image;
}

void sendDeleteWindow(Display* display, Window window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long) XInternAtom(display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

class ApplicationSmokeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(virtualDisplay.name.empty()) << "Xvfb did not start";
        XSetErrorHandler(ignoreXErrors);
        display = XOpenDisplay(virtualDisplay.name.c_str());
        ASSERT_NE(display, nullptr);
        // A window manager would have created the close-protocol atoms; the
        // toolkit only speaks the protocol when they already exist.
        XInternAtom(display, "WM_PROTOCOLS", False);
        XInternAtom(display, "WM_DELETE_WINDOW", False);
        XSync(display, False);

        home = juce::File::createTempFile("nolk-smoke-home");
        ASSERT_TRUE(home.createDirectory());
        application = spawnProcess({NOLK_STUDIO_EXECUTABLE},
                                   {"DISPLAY=" + virtualDisplay.name, "HOME=" + home.getFullPathName().toStdString()});
        ASSERT_GT(application, 0);

        // Generous: a busy machine running many tests at once can start it slowly.
        const auto deadline = std::chrono::steady_clock::now() + 120s;
        while (mainWindow == 0 && std::chrono::steady_clock::now() < deadline)
        {
            mainWindow = findViewableWindow(display, "Nolk Studio");
            if (mainWindow == 0)
                std::this_thread::sleep_for(50ms);
        }
        ASSERT_NE(mainWindow, 0u) << "the main window was never mapped";
    }

    void TearDown() override
    {
        // Still ours (running, or a zombie not yet reaped): its number cannot have been reused.
        if (application > 0)
        {
            kill(application, SIGKILL);
            waitForExit(application, 5000ms);
        }
        if (display != nullptr)
            XCloseDisplay(display);
        home.deleteRecursively();
    }

    // The application's exit code once it has ended within the limit; it is then reaped.
    std::optional<int> waitForApplicationExit(std::chrono::milliseconds limit)
    {
        const auto exitCode = waitForExit(application, limit);
        if (exitCode)
            application = -1;
        return exitCode;
    }

    VirtualDisplay virtualDisplay;
    Display* display = nullptr;
    juce::File home;
    pid_t application = -1;
    Window mainWindow = 0;
};

TEST_F(ApplicationSmokeTest, ShowsTheEmptyMainWindowAndQuitsWhenClosed)
{
    XWindowAttributes attributes{};
    ASSERT_NE(XGetWindowAttributes(display, mainWindow, &attributes), 0);
    // The controller is 1280 x 720; the frame adds its resize border.
    EXPECT_GE(attributes.width, 1280);
    EXPECT_GE(attributes.height, 720);
    EXPECT_LE(attributes.width, 1300);
    EXPECT_LE(attributes.height, 740);

    // Mapping comes before the first paint: look until it has painted (or a generous limit
    // passes), then keep the picture for people to look at.
    const auto centreOf = [](const juce::Image& image) {
        return image.getPixelAt(image.getWidth() / 2, image.getHeight() / 2).getARGB();
    };
    auto screenshot = captureWindow(display, mainWindow);
    const auto paintDeadline = std::chrono::steady_clock::now() + 60s;
    while (screenshot.isValid() && centreOf(screenshot) != 0xFF10161Au && std::chrono::steady_clock::now() < paintDeadline)
    {
        std::this_thread::sleep_for(50ms);
        screenshot = captureWindow(display, mainWindow);
    }
    ASSERT_TRUE(screenshot.isValid());
    const juce::File artifactDirectory(NOLK_TEST_ARTIFACT_DIR);
    artifactDirectory.createDirectory();
    const auto screenshotFile = artifactDirectory.getChildFile("main-window.png");
    screenshotFile.deleteFile();
    {
        juce::FileOutputStream stream(screenshotFile);
        ASSERT_TRUE(stream.openedOk());
        ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(screenshot, stream));
    }
    EXPECT_EQ(centreOf(screenshot), 0xFF10161Au)
        << "the empty controller paints the app background";

    sendDeleteWindow(display, mainWindow);
    const auto exitCode = waitForApplicationExit(60000ms);
    ASSERT_TRUE(exitCode.has_value()) << "closing the window did not quit";
    EXPECT_EQ(*exitCode, 0);
}

TEST_F(ApplicationSmokeTest, QuitsWithExitCodeZeroOnSigterm)
{
    ASSERT_EQ(kill(application, SIGTERM), 0);
    const auto exitCode = waitForApplicationExit(60000ms);
    ASSERT_TRUE(exitCode.has_value()) << "SIGTERM did not quit";
    EXPECT_EQ(*exitCode, 0);
}

} // namespace
