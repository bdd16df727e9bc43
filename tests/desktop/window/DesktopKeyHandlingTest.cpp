// Keys that no child took: the Tab toggle with its 450 ms guard, the keys the open keyboard
// panel keeps for itself, the shortcuts and Space.
#include "desktop/controller/DesktopKeyHandling.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using nolk::desktop::DesktopKeyHandling;

// Stands in for what surrounds the handler. The callbacks capture this KeyLog by pointer, so it
// must outlive its handler and stay where it is; the tests declare the log first for that reason.
struct KeyLog
{
    // The clock in milliseconds, which moves only when a test moves it, so the guard is measured
    // without waiting.
    double now = 100.0;
    bool panelShown = false;
    // The keys a shortcut is bound to.
    std::vector<juce::KeyPress> bound;
    int toggles = 0;
    int plays = 0;
    std::vector<juce::KeyPress> shortcutsRun;

    DesktopKeyHandling handler()
    {
        return DesktopKeyHandling({ [this] { return now; }, [this] { ++toggles; }, [this] { return panelShown; },
                                    [this](const juce::KeyPress& key) {
                                        // The return value tells the handler whether a shortcut
                                        // took the key. A false here is what lets an unbound Space
                                        // go on to play.
                                        for (const auto& b : bound)
                                            if (b == key)
                                            {
                                                shortcutsRun.push_back(key);
                                                return true;
                                            }
                                        return false;
                                    },
                                    [this] { ++plays; } });
    }
};

const juce::KeyPress tab(juce::KeyPress::tabKey);
const juce::KeyPress space(juce::KeyPress::spaceKey);

TEST(DesktopKeyHandling, TabTogglesAtMostOncePer450Ms)
{
    struct Case
    {
        double gapMs;
        int toggles;
    };
    // The guard ends exactly at 450: a second Tab after 449 ms leaves the count at 1, one after
    // 450 ms makes it 2.
    for (const auto& c : { Case { 300.0, 1 }, Case { 449.0, 1 }, Case { 450.0, 2 }, Case { 500.0, 2 } })
    {
        KeyLog log;
        // A guard that took zero as the time of the last toggle would see a gap of only 10 ms here
        // and swallow this Tab.
        log.now = 10.0; // the first Tab right after start still toggles
        auto keys = log.handler();
        EXPECT_TRUE(keys.keyPressed(tab));
        log.now += c.gapMs;
        EXPECT_TRUE(keys.keyPressed(tab)) << "a guarded Tab is still consumed";
        EXPECT_EQ(log.toggles, c.toggles) << c.gapMs;
    }
}

TEST(DesktopKeyHandling, TheOpenKeyboardPanelKeepsItsKeysFromTheShortcuts)
{
    const std::vector<juce::KeyPress> panelKeys {
        juce::KeyPress('y'), juce::KeyPress('Y'), juce::KeyPress('q'), juce::KeyPress('7'),
        juce::KeyPress(juce::KeyPress::leftKey), juce::KeyPress(juce::KeyPress::rightKey),
    };
    // The key is consumed in both rounds, so the return value cannot tell who took it. The list of
    // run shortcuts can: none with the panel shown, one without it.
    for (const auto shown : { true, false })
    {
        for (const auto& key : panelKeys)
        {
            KeyLog log;
            log.panelShown = shown;
            log.bound = { key };
            auto keys = log.handler();
            EXPECT_TRUE(keys.keyPressed(key)) << key.getTextDescription();
            EXPECT_EQ(log.shortcutsRun.size(), shown ? 0u : 1u) << key.getTextDescription() << " shown " << shown;
        }
    }

    // Keys the panel does not read keep their shortcuts while it shows.
    KeyLog log;
    log.panelShown = true;
    // Ctrl+Z and a plain letter: a panel that claimed whole groups of keys instead of the ones it
    // reads would fail on one of them.
    log.bound = { juce::KeyPress('z', juce::ModifierKeys::ctrlModifier, 0), juce::KeyPress('a') };
    auto keys = log.handler();
    EXPECT_TRUE(keys.keyPressed(juce::KeyPress('z', juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_TRUE(keys.keyPressed(juce::KeyPress('a')));
    EXPECT_EQ(log.shortcutsRun.size(), 2u);
}

TEST(DesktopKeyHandling, SpacePlaysUnlessAShortcutTakesIt)
{
    KeyLog free;
    auto keys = free.handler();
    EXPECT_TRUE(keys.keyPressed(space));
    EXPECT_EQ(free.plays, 1);

    KeyLog bound;
    // With Space bound, the shortcut has to be asked before playback. The other order would count
    // a play here.
    bound.bound = { space };
    auto boundKeys = bound.handler();
    EXPECT_TRUE(boundKeys.keyPressed(space));
    EXPECT_EQ(bound.plays, 0);
    EXPECT_EQ(bound.shortcutsRun.size(), 1u);

    KeyLog other;
    auto otherKeys = other.handler();
    EXPECT_FALSE(otherKeys.keyPressed(juce::KeyPress('x'))) << "an unbound key travels on to the window";
    EXPECT_EQ(other.plays + other.toggles, 0);
}

} // namespace
