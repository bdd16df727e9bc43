#pragma once

// A fixture for tests that build real components and windows inside the test
// process. The framework runs against a private virtual X display that every
// such suite of the binary shares; it starts on first use and ends with the
// process.
#include "tests/support/TestProcesses.h"
#include "tests/support/XServerInput.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nolk::test
{

class InProcessGuiTest : public ::testing::Test
{
public:
    // Public, so that a fixture built on another base can use the display too.
    static void SetUpTestSuite();
    static void TearDownTestSuite();

    // The private display's name (":N"), empty when Xvfb did not start.
    static const std::string& displayName();

    // Runs the message loop until the condition holds; the limit only guards a hang.
    static bool pumpUntil(const std::function<bool()>& condition,
                          std::chrono::milliseconds limit = std::chrono::seconds(60));
    // Handles every message already waiting.
    static void pumpPendingMessages();
    // Gives the window the system's keyboard focus and waits until it has it:
    // the framework moves its own focus only inside a focused window.
    static bool focusWindow(juce::Component& window);

    // Real input through the X server's test extension at points in the component's own
    // coordinates, or the screen's; its waits run the message loop.
    static XServerInput inputOn(const juce::Component& component);
    static XServerInput screenInput();
    // A real click (of that button) in the middle of an area of the component, or of all of it.
    static bool clickOn(const juce::Component& component, juce::Rectangle<int> area, int button = 1);
    static bool clickOn(const juce::Component& component) { return clickOn(component, component.getLocalBounds()); }
    // The same click given again while `done` does not hold: a loaded machine may drop a click.
    static bool clickOnUntil(const juce::Component& component, juce::Rectangle<int> area,
                             const std::function<bool()>& done);
    // The screen where the window is, once the display shows what its components paint (all but a
    // few pixels, such as a blinking caret, alike); kept as a test artifact under that name.
    static juce::Image screenshotOnceShown(juce::Component& window, const juce::String& artifactName);
    // Any other xdotool command on the display ("keyup", "shift").
    static bool xdotool(const std::vector<std::string>& arguments);
    // Moves the real pointer across a screen point of one of the framework's windows and
    // handles the events: the framework learns of held keys (Shift) only from events that
    // reach its own windows, whichever window has the keyboard focus.
    static bool passPointerOver(juce::Point<int> screenPoint);

protected:
    void SetUp() override;

private:
    static inline std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juceInitialiser;
    static inline std::optional<std::string> previousDisplay;
    static inline juce::JUCEApplicationBase::CreateInstanceFunction previousFactory = nullptr;
};

// A top-level window on the private display for components under test.
class TestWindow final : public juce::Component
{
public:
    explicit TestWindow(juce::Rectangle<int> screenBounds);
    ~TestWindow() override;

    void paint(juce::Graphics& g) override;

    juce::Colour background { juce::Colours::black };
};

// Mouse and key events delivered to a window through its peer, the way the
// framework delivers the system's: hit-testing, drags, double clicks and the
// keyboard focus all take their usual path, but synchronously and with event
// times the test chooses.
class PeerInput
{
public:
    explicit PeerInput(juce::Component& window);

    // Positions are in the window's coordinates.
    void move(juce::Point<float> position);
    void press(juce::Point<float> position, juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier);
    void dragTo(juce::Point<float> position);
    void release(juce::Point<float> position);
    void click(juce::Point<float> position, juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier);
    // The middle of a component inside the window.
    void click(const juce::Component& target, juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier);
    juce::Point<float> centreOf(const juce::Component& target) const;
    void doubleClick(juce::Point<float> position);
    void wheel(juce::Point<float> position, float deltaY, float deltaX = 0.0f);
    // To the focused component, as a key of the window.
    bool key(const juce::KeyPress& key);
    void type(const juce::String& text);

    // Event times step by this much between events unless the test waits.
    void advanceTime(int milliseconds) { time += milliseconds; }

private:
    juce::ComponentPeer& peer();
    void send(juce::Point<float> position, juce::ModifierKeys buttons);

    juce::Component& window;
    juce::ModifierKeys held;
    juce::int64 time = 1000;
};

} // namespace nolk::test
