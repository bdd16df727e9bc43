/*
 * Builds a strip inside a test window and records its callbacks as short strings, so a test can
 * send mouse and key input and compare the log with the calls it expects. SetUp creates the
 * window, the strip and the input helper in that order and paints the strip before any input,
 * because its regions are stored by the paint. Tests think in strip coordinates, and at() turns
 * those into the window coordinates used for input. After a change that affects the layout,
 * layOut() refreshes the regions.
 */
#pragma once

// A channel strip in a real window on the private display, with the shared menu overlay over
// it and a log of every callback in the order the strip made them.
#include "desktop/mixer/DesktopChannelStripComponent.h"
#include "tests/support/InProcessGuiTest.h"
#include "ui/menu/DropdownMenuOverlay.h"
#include "ui/theme/ThemeSettings.h"

#include <memory>
#include <string>
#include <vector>

namespace nolk::test
{

class DesktopChannelStripFixture : public InProcessGuiTest
{
protected:
    using Strip = desktop::DesktopChannelStripComponent;
    using EditKind = Strip::EditKind;

    void SetUp() override
    {
        InProcessGuiTest::SetUp();
        window = std::make_unique<TestWindow>(juce::Rectangle<int>(0, 0, 420, 520));
        strip = std::make_unique<Strip>(theme);
        window->addAndMakeVisible(*strip);
        overlay.setBounds(window->getLocalBounds());
        // Added after the strip, so it lies in front of it, and with addChildComponent, which
        // leaves it hidden until a menu opens.
        window->addChildComponent(overlay);
        strip->setMenuOverlay(&overlay);
        strip->setTargetLabel("GROUP A");
        layOut({ origin.x, origin.y, 70, 400 });
        logCallbacks(*strip);
        input = std::make_unique<PeerInput>(*window);
    }

    // Goes backwards through SetUp: the menu is closed while the strip and window still exist, and
    // the input helper goes before the window it was built on. The overlay is a plain member that
    // outlives the window, so it is detached here and not deleted.
    void TearDown() override
    {
        overlay.closeMenu();
        input.reset();
        window->removeAllChildren();
        strip.reset();
        window.reset();
    }

    // Places the strip and paints it once, which stores its regions.
    void layOut(juce::Rectangle<int> bounds)
    {
        strip->setBounds(bounds);
        juce::ignoreUnused(strip->createComponentSnapshot(strip->getLocalBounds()));
    }

    // Volume is logged with two decimals, pan and send with three, so entries can be compared as
    // exact text, such as "volume -26.75". The lambdas log and do nothing else: a reported move or
    // remove is not carried out by an owner here.
    void logCallbacks(Strip& target)
    {
        target.onEditGestureStarted = [this](EditKind kind) { log.push_back("start " + Strip::editKindText(kind).toStdString()); };
        target.onEditGestureEnded = [this] { log.push_back("end"); };
        target.onVolumeChanged = [this](float value) { log.push_back("volume " + juce::String(value, 2).toStdString()); };
        target.onPanChanged = [this](float value) { log.push_back("pan " + juce::String(value, 3).toStdString()); };
        target.onSendAChanged = [this](float value) { log.push_back("sendA " + juce::String(value, 3).toStdString()); };
        target.onMuteChanged = [this](bool value) { log.push_back(value ? "mute on" : "mute off"); };
        target.onSoloChanged = [this](bool value) { log.push_back(value ? "solo on" : "solo off"); };
        target.onInsertClicked = [this](int row) { log.push_back("clicked " + std::to_string(row)); };
        target.onInsertRemoveClicked = [this](int row) { log.push_back("remove " + std::to_string(row)); };
        target.onInsertBypassToggled = [this](int row) { log.push_back("bypass " + std::to_string(row)); };
        target.onInsertChangeClicked = [this](int row) { log.push_back("change " + std::to_string(row)); };
        target.onInsertMoved = [this](int from, int to) {
            log.push_back("moved " + std::to_string(from) + " " + std::to_string(to));
        };
        target.onInsertDropped = [this](const Strip::InsertDragPayload& payload, int index) {
            log.push_back("dropped " + payload.effectId + " " + std::to_string(index));
        };
        target.onAddInsertClicked = [this] { log.push_back("add"); };
        target.onNameClicked = [this] { log.push_back("name"); };
    }

    // A point of the strip in window coordinates.
    juce::Point<float> at(juce::Point<int> local) const { return (local + strip->getPosition()).toFloat(); }
    // Keeps the fraction, since the middle of a fader track can fall on half a pixel.
    juce::Point<float> at(juce::Point<float> local) const { return local + strip->getPosition().toFloat(); }

    // Where the fader cap's centre is for the current level, in strip coordinates.
    juce::Point<float> capCentre() const
    {
        // Worked out from the current level at each call, so a test that has moved the fader has
        // to call this again to find the cap.
        return desktop::channelstrip::faderCapBounds(strip->regions().faderColumn, strip->volumeDecibels(),
                                                     strip->isCompact())
            .getCentre();
    }

    // Keyboard modifiers reach mouse events through the framework's current modifiers, which
    // nothing else sets while the test runs.
    struct HeldKeys
    {
        // The modifiers are static state of the framework. The destructor clears them all and does
        // not restore earlier ones, so two of these must not be nested.
        explicit HeldKeys(int flags) { juce::ModifierKeys::currentModifiers = juce::ModifierKeys(flags); }
        ~HeldKeys() { juce::ModifierKeys::currentModifiers = juce::ModifierKeys(); }
    };

    // rfind() from position 0 can match only at the start, which makes this a prefix test. "start"
    // counts gestures of every kind, "start VOLUME" just those of the fader.
    int count(const std::string& prefix) const
    {
        int n = 0;
        for (const auto& entry : log)
            n += entry.rfind(prefix, 0) == 0 ? 1 : 0;
        return n;
    }

    // Not 0, 0, so a strip point used without at() lands 20 px off in both directions.
    const juce::Point<int> origin { 20, 20 };
    ui::ThemeSettings theme;
    ui::DropdownMenuOverlay overlay { theme };
    std::unique_ptr<TestWindow> window;
    std::unique_ptr<Strip> strip;
    std::unique_ptr<PeerInput> input;
    std::vector<std::string> log;
};

} // namespace nolk::test
