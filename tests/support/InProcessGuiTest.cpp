/*
 * Runs the GUI framework inside the test process on a private X display and gives tests two ways
 * to act on it. Real input goes through the X server and arrives as events, so its waits pump the
 * message loop through pumpUntil; PeerInput instead calls the window's peer directly, with a clock
 * of its own. Suite set-up must point DISPLAY at the private display before the framework starts,
 * and tear-down stops the framework before putting the environment back.
 */
#include "tests/support/InProcessGuiTest.h"

#include "tests/support/XDisplayInspection.h"

#include <cstdlib>
#include <iostream>

namespace nolk::test
{
namespace
{
using namespace std::chrono_literals;

// The function-local static starts the display on the first call, and later calls share it.
VirtualDisplay& sharedDisplay()
{
    static VirtualDisplay display("1600x1000x24");
    return display;
}

juce::JUCEApplicationBase* noApplication()
{
    return nullptr;
}
} // namespace

void InProcessGuiTest::SetUpTestSuite()
{
    if (displayName().empty())
        return;
    // Copied into a string because the setenv below may invalidate the pointer getenv returned.
    if (const char* current = std::getenv("DISPLAY"))
        previousDisplay = current;
    // The framework connects to the display named here when it starts. It
    // handles X errors itself (a window manager's atoms are missing here) only
    // when it believes it runs as an application.
    ::setenv("DISPLAY", displayName().c_str(), 1);
    previousFactory = juce::JUCEApplicationBase::createInstance;
    juce::JUCEApplicationBase::createInstance = &noApplication;
    juceInitialiser = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
}

void InProcessGuiTest::TearDownTestSuite()
{
    // The framework shuts down while DISPLAY and the factory are still the ones it started with.
    juceInitialiser.reset();
    juce::JUCEApplicationBase::createInstance = previousFactory;
    if (previousDisplay)
        ::setenv("DISPLAY", previousDisplay->c_str(), 1);
    else
        ::unsetenv("DISPLAY");
    previousDisplay.reset();
}

void InProcessGuiTest::SetUp()
{
    // A fatal failure in SetUp keeps the test body from running, so a test never touches
    // components without a running framework.
    ASSERT_FALSE(displayName().empty()) << "Xvfb did not start";
    ASSERT_NE(juceInitialiser, nullptr);
    // The toolkit's modifier state is process-wide: a key a test held (with xdotool, say) would
    // otherwise still be down for the next test's synthetic mouse events.
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
}

const std::string& InProcessGuiTest::displayName()
{
    return sharedDisplay().name;
}

bool InProcessGuiTest::pumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit)
{
    // The condition is tested before the deadline and before any dispatching, so one that already
    // holds returns at once and even a zero limit tests it once. It runs again after each 20 ms
    // slice of messages, so it must bear repeated calls.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    }
    return true;
}

void InProcessGuiTest::pumpPendingMessages()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
}

bool InProcessGuiTest::focusWindow(juce::Component& window)
{
    // The peer is looked up and focus asked for again in each round, since the window may not have
    // a peer yet or an earlier request may not have taken effect.
    return pumpUntil([&] {
        auto* peer = window.getPeer();
        if (peer == nullptr)
            return false;
        if (!peer->isFocused())
            peer->grabFocus();
        return peer->isFocused();
    });
}

XServerInput InProcessGuiTest::inputOn(const juce::Component& component)
{
    // The origin is a callback holding a reference, so it gives the component's screen position at
    // the time it is called. The component must outlive the returned object.
    return { displayName(), [&component] { return component.localPointToGlobal(juce::Point<int>()); }, pumpUntil };
}

bool InProcessGuiTest::clickOn(const juce::Component& component, juce::Rectangle<int> area, int button)
{
    return inputOn(component).click(area.getCentre(), button);
}

bool InProcessGuiTest::clickOnUntil(const juce::Component& component, juce::Rectangle<int> area,
                                    const std::function<bool()>& done)
{
    return inputOn(component).clickUntil(area.getCentre(), done, 1, 20s, 3);
}

juce::Image InProcessGuiTest::screenshotOnceShown(juce::Component& window, const juce::String& artifactName)
{
    const XConnection x(displayName());
    juce::Image shot;
    // Counts pixels whose red, green and blue differences add up to more than 48: 16 in each
    // channel still passes as alike, 17 in each (51) counts. Pictures of different bounds return
    // the whole pixel count of the first.
    const auto differingPixels = [](const juce::Image& a, const juce::Image& b) {
        if (a.getBounds() != b.getBounds())
            return a.getWidth() * a.getHeight();
        const juce::Image::BitmapData da(a, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData db(b, juce::Image::BitmapData::readOnly);
        int count = 0;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int xx = 0; xx < a.getWidth(); ++xx)
            {
                const auto p = da.getPixelColour(xx, y), q = db.getPixelColour(xx, y);
                count += std::abs(p.getRed() - q.getRed()) + std::abs(p.getGreen() - q.getGreen())
                                 + std::abs(p.getBlue() - q.getBlue()) > 48 ? 1 : 0;
            }
        return count;
    };
    const bool caughtUp = pumpUntil([&] {
        // Each round takes a new capture and a new snapshot, so a component that repaints
        // meanwhile is compared in its current state. The last capture is kept even when the wait
        // fails.
        shot = x.captureScreen(window.getScreenBounds());
        return differingPixels(shot, window.createComponentSnapshot(window.getLocalBounds())) < 600;
    });
    saveTestArtifact(shot, artifactName);
    // The picture is for people to look at; a display too slow to catch up is no fault of the
    // components, whose state the tests assert themselves.
    if (!caughtUp)
        std::cout << artifactName << ": the display had not caught up with the components after 60 s\n";
    return shot;
}

XServerInput InProcessGuiTest::screenInput()
{
    return { displayName(), [] { return juce::Point<int>(); }, pumpUntil };
}

bool InProcessGuiTest::xdotool(const std::vector<std::string>& arguments)
{
    return screenInput().xdotool(arguments);
}

bool InProcessGuiTest::passPointerOver(juce::Point<int> screenPoint)
{
    const auto input = screenInput();
    // Two positions one pixel apart make the pointer really move even if it already stood at the
    // point.
    for (const int offset : { 0, 1 })
        if (!input.moveTo(screenPoint + juce::Point<int>(offset, 0)))
            return false;
    pumpPendingMessages();
    return true;
}

TestWindow::TestWindow(juce::Rectangle<int> screenBounds)
{
    // An opaque component promises to fill its whole area, which paint does with the background.
    // It is set before addToDesktop, where the native window is created from it.
    setOpaque(true);
    setBounds(screenBounds);
    addToDesktop(juce::ComponentPeer::windowAppearsOnTaskbar);
    setVisible(true);
}

TestWindow::~TestWindow() = default;

void TestWindow::paint(juce::Graphics& g)
{
    g.fillAll(background);
}

PeerInput::PeerInput(juce::Component& windowToUse) : window(windowToUse)
{
}

juce::ComponentPeer& PeerInput::peer()
{
    // Fetched for each event rather than stored, because a component's peer can be replaced. The
    // window must be on the desktop by then.
    auto* p = window.getPeer();
    jassert(p != nullptr);
    return *p;
}

void PeerInput::send(juce::Point<float> position, juce::ModifierKeys buttons)
{
    // Each event is 16 ms after the last, which keeps event times rising. Keyboard modifiers come
    // from the process-wide state, while its mouse buttons are replaced by the ones given; these
    // are remembered for dragTo.
    time += 16;
    held = buttons;
    peer().handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, position,
                            juce::ModifierKeys::currentModifiers.withoutMouseButtons().withFlags(buttons.getRawFlags()),
                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time);
}

void PeerInput::move(juce::Point<float> position)
{
    send(position, {});
}

void PeerInput::press(juce::Point<float> position, juce::ModifierKeys buttons)
{
    // A move without buttons comes first, so the component under the point is entered before the
    // button goes down there.
    send(position, {});
    send(position, buttons);
}

void PeerInput::dragTo(juce::Point<float> position)
{
    // Repeats the buttons of the last event, so this drags only after a press; after a release it
    // is a plain move.
    send(position, held);
}

void PeerInput::release(juce::Point<float> position)
{
    send(position, {});
}

void PeerInput::click(juce::Point<float> position, juce::ModifierKeys buttons)
{
    press(position, buttons);
    release(position);
    // Well apart from the next click, so two clicks never make a double click.
    time += 2000;
}

juce::Point<float> PeerInput::centreOf(const juce::Component& target) const
{
    return window.getLocalArea(&target, target.getLocalBounds()).getCentre().toFloat();
}

void PeerInput::click(const juce::Component& target, juce::ModifierKeys buttons)
{
    click(centreOf(target), buttons);
}

void PeerInput::doubleClick(juce::Point<float> position)
{
    // A press sends two events and a release one, so the two button-downs fall 48 ms apart, close
    // enough for a double click. The jump of 2000 ms afterwards separates it from the next click.
    press(position);
    release(position);
    press(position);
    release(position);
    time += 2000;
}

void PeerInput::wheel(juce::Point<float> position, float deltaY, float deltaX)
{
    time += 16;
    juce::MouseWheelDetails details;
    details.deltaX = deltaX;
    details.deltaY = deltaY;
    details.isReversed = false;
    details.isSmooth = false;
    details.isInertial = false;
    peer().handleMouseWheel(juce::MouseInputSource::InputSourceType::mouse, position, time, details);
}

bool PeerInput::key(const juce::KeyPress& keyPress)
{
    return peer().handleKeyPress(keyPress);
}

void PeerInput::type(const juce::String& text)
{
    // Each character is its own key press with no modifiers, even a capital letter, and whether it
    // was handled is not reported.
    for (const auto character : text)
        peer().handleKeyPress(juce::KeyPress(static_cast<int>(character), {}, character));
}

} // namespace nolk::test
