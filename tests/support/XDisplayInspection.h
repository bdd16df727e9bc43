#pragma once

// Looking at the application's windows from outside, through a connection of
// the test's own to the virtual X display: finding, measuring, photographing.
#include <juce_graphics/juce_graphics.h>

#include <chrono>
#include <string>

// Xlib's own header defines macros that clash with the test framework's, so it
// stays in the implementation.
struct _XDisplay;

namespace nolk::test
{

// An X window id.
using Window = unsigned long;

// A connection that ignores X errors: windows come and go while the test looks
// at them, and Xlib's default handler would end the test process on the first.
class XConnection
{
public:
    explicit XConnection(const std::string& displayName);
    ~XConnection();

    XConnection(const XConnection&) = delete;
    XConnection& operator=(const XConnection&) = delete;

    explicit operator bool() const noexcept { return display != nullptr; }

    // A mapped top-level window with that title, or 0.
    Window findViewableWindow(const std::string& title) const;
    // Waits (up to the limit, a guard against a hang) for such a window of another process: it
    // sleeps without handling this process's messages, so a test whose own window it waits for
    // polls findViewableWindow while it pumps them instead.
    Window waitForViewableWindow(const std::string& title, std::chrono::milliseconds limit) const;
    // Position on the screen and size.
    juce::Rectangle<int> windowBounds(Window window) const;
    int windowDepth(Window window) const;
    // The pixels of a window, or of a part of the whole screen.
    juce::Image capture(Window window) const;
    juce::Image captureScreen(juce::Rectangle<int> area) const;
    // A capture of the window once `area` (the whole window when empty) looked the same in two
    // captures `apart` apart: the picture after a hover, a menu's opening or a load has settled.
    // The last capture when it never did within `limit`.
    juce::Image settledCapture(Window window, juce::Rectangle<int> area = {},
                               std::chrono::milliseconds apart = std::chrono::milliseconds(50),
                               std::chrono::milliseconds limit = std::chrono::seconds(10)) const;
    // What the window manager's close button would send.
    void sendDeleteWindow(Window window) const;

private:
    _XDisplay* display = nullptr;
};

// Keeps a picture under the build's test-artifacts folder for people to look at; no image, no file.
juce::File saveTestArtifact(const juce::Image& image, const juce::String& fileName);

} // namespace nolk::test
