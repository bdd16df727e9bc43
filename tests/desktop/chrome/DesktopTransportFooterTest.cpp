// The transport footer: what lights, where clicks go (the owner's overrides first), the
// double-STOP kill on an injected clock, the cell layout and the playback-mode menu.
#include "desktop/shell/DesktopTransportFooter.h"

#include "audio/engine/PadAuditionEngine.h"
#include "domain/ProjectModel.h"
#include "ui/menu/DropdownMenuOverlay.h"
#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace nolk::desktop
{
namespace
{

// Listens to the session itself, so a kill is seen as the session's own event and not guessed from
// the footer. The inheritance is private because only the fixture needs to register as a listener.
class DesktopTransportFooterTest : public ::testing::Test, private runtime::ProjectSession::Listener
{
protected:
    DesktopTransportFooterTest() { session.addListener(*this); }
    // Unregisters while the session member is still alive. Members are destroyed only after this
    // body has run.
    ~DesktopTransportFooterTest() override { session.removeListener(*this); }

    // Clicks STOP at each time while the transport plays, and lists what happened per click:
    // "stop" (the session stopped), "kill" (all audio killed) or "none".
    std::vector<std::string> stopClicksAt(const std::vector<double>& times)
    {
        std::vector<std::string> outcomes;
        for (const auto time : times)
        {
            // The transport has to be running before every click. Otherwise a click that did
            // nothing would also leave it at 0 and be listed as a stop.
            session.playTransport();
            now = time;
            const auto killsBefore = kills;
            footer.clickStop();
            // A kill is looked for first, so a click that kills is listed as that whatever state
            // the transport is in afterwards.
            if (kills != killsBefore)
                outcomes.push_back("kill");
            else
                outcomes.push_back(session.getTransportSnapshot() == 0 ? "stop" : "none");
        }
        return outcomes;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    ui::ThemeSettings theme;
    runtime::ProjectSession session { domain::createDefaultDesktopProject() };
    // The footer reads this through its clock callback, in milliseconds, so tests set the time
    // between clicks without waiting.
    double now = 1000.0;
    DesktopTransportFooter footer { theme, session, [this] { return now; } };
    int kills = 0;
    std::vector<std::string> calls;

private:
    void projectAudioPanicTriggered(runtime::ProjectSession&) override
    {
        ++kills;
        // Shares the list with the overrides, which lets a test check whether the override or the
        // kill came first.
        calls.push_back("kill");
    }
};

TEST_F(DesktopTransportFooterTest, ButtonsLightFromTheTransportState)
{
    struct Case
    {
        const char* name;
        // Brings the session from stopped and unarmed to the state under test. The states work
        // like two bits: 1 for playing, 2 for armed and 3 for both, which is recording.
        std::function<void(runtime::ProjectSession&)> reach;
        int state;
        bool stop, play, record;
    };
    const Case cases[] = {
        { "stopped", [](auto&) {}, 0, true, false, false },
        { "playing", [](auto& s) { s.playTransport(); }, 1, false, true, false },
        { "armed", [](auto& s) { s.toggleRecordArm(); }, 2, false, false, true },
        { "recording",
          [](auto& s) {
              s.toggleRecordArm();
              s.playTransport();
          },
          3, false, true, true },
    };
    for (const auto& c : cases)
    {
        // The order matters: stopping first leaves either 0 or an armed 2, and only then can the
        // toggle safely be used to disarm. Toggling at 0 would arm the session instead.
        session.stopTransport();
        if (session.getTransportSnapshot() == 2)
            session.toggleRecordArm();
        c.reach(session);
        // Without the right state the button checks would mean nothing, so a mismatch ends the
        // test here. The buttons have to follow the session without a call to refresh.
        ASSERT_EQ(session.getTransportSnapshot(), c.state) << c.name;
        EXPECT_EQ(footer.stopButton.isSelected(), c.stop) << c.name;
        EXPECT_EQ(footer.playButton.isSelected(), c.play) << c.name;
        EXPECT_EQ(footer.recordButton.isSelected(), c.record) << c.name;
    }
}

TEST_F(DesktopTransportFooterTest, LoopFollowsTheEngineAndDoesNothingWithoutOne)
{
    int loopChanges = 0;
    footer.onLoopChanged = [&] { ++loopChanges; };
    // No engine is set yet, so the click has nothing to switch: the button stays dark and the
    // owner is not told of a change.
    footer.clickLoop();
    EXPECT_FALSE(footer.loopButton.isSelected());
    EXPECT_EQ(loopChanges, 0);

    auto engine = std::make_unique<audio::PadAuditionEngine>(audio::PadAuditionEngineOptions {});
    engine->setSequencerSongLoopEnabled(true);
    footer.setAuditionEngine(engine.get());
    // The loop was switched on in the engine directly, not through the footer, so the button shows
    // it only after a refresh.
    footer.refresh();
    EXPECT_TRUE(footer.loopButton.isSelected());
    footer.clickLoop();
    EXPECT_FALSE(engine->getSequencerSongLoopEnabled());
    EXPECT_FALSE(footer.loopButton.isSelected());
    EXPECT_EQ(loopChanges, 1);
    // The engine is local to this test while the footer belongs to the fixture and outlives it, so
    // the pointer is cleared before the engine goes.
    footer.setAuditionEngine(nullptr);
}

TEST_F(DesktopTransportFooterTest, TwoStopsWithin650MsKillAllAudio)
{
    // The limit itself does not count: 649 ms kills and 650 ms is a plain stop. A kill also uses
    // up the pair, so in the last row the click at 200 is a first stop again although it comes
    // only 100 ms after the kill.
    const struct
    {
        const char* name;
        std::vector<double> offsets;
        std::vector<std::string> outcomes;
    } cases[] = {
        { "649 ms apart", { 0.0, 649.0 }, { "stop", "kill" } },
        { "650 ms apart", { 0.0, 650.0 }, { "stop", "stop" } },
        { "three quick clicks", { 0.0, 100.0, 200.0 }, { "stop", "kill", "stop" } },
    };
    for (const auto& c : cases)
    {
        // Each case starts far from the previous case's last click.
        const auto start = now + 10000.0;
        std::vector<double> times;
        for (const auto offset : c.offsets)
            times.push_back(start + offset);
        EXPECT_EQ(stopClicksAt(times), c.outcomes) << c.name;
    }
}

TEST_F(DesktopTransportFooterTest, AStopOverrideKeepsSingleStopsFromTheSessionButNotTheKill)
{
    // Returning true means the owner has dealt with the click, so the session keeps playing and
    // the outcome is "none".
    footer.setActionOverrides({ .stop = [this] {
        calls.push_back("override");
        return true;
    } });
    EXPECT_EQ(stopClicksAt({ 1000.0 }), std::vector<std::string> { "none" });
    // The footer remembers the click from the previous call, 100 ms earlier, so this one completes
    // the pair. The override still runs first, and its true result does not prevent the kill.
    EXPECT_EQ(stopClicksAt({ 1100.0 }), std::vector<std::string> { "kill" });
    EXPECT_EQ(calls, (std::vector<std::string> { "override", "override", "kill" }));
}

TEST_F(DesktopTransportFooterTest, PlayRecordAndTheSpaceBarTryTheOverridesFirst)
{
    bool handled = false;
    // Both overrides return the same flag by reference, so the test can switch from handled to not
    // handled without installing them again.
    footer.setActionOverrides({ .play =
                                    [&] {
                                        calls.push_back("play");
                                        return handled;
                                    },
                                .record =
                                    [&] {
                                        calls.push_back("record");
                                        return handled;
                                    } });

    handled = true;
    footer.clickPlay();
    footer.clickRecord();
    EXPECT_TRUE(footer.keyPressed(juce::KeyPress(juce::KeyPress::spaceKey)));
    EXPECT_EQ(session.getTransportSnapshot(), 0) << "handled overrides keep the session untouched";

    // With false the override is still called, but the footer goes on to its own action. State 2
    // shows that record armed the session and that none of the earlier play requests reached it.
    handled = false;
    footer.clickRecord();
    EXPECT_EQ(session.getTransportSnapshot(), 2);
    EXPECT_EQ(calls, (std::vector<std::string> { "play", "record", "play", "record" }));
}

TEST_F(DesktopTransportFooterTest, SpaceActsAsPlayAndOtherKeysPassOn)
{
    // No override is installed here, so space reaches the session's own play.
    EXPECT_TRUE(footer.keyPressed(juce::KeyPress(juce::KeyPress::spaceKey)));
    EXPECT_EQ(session.getTransportSnapshot(), 1);
    EXPECT_FALSE(footer.keyPressed(juce::KeyPress('a')));
}

TEST_F(DesktopTransportFooterTest, FiveCellsShareTheWidthWithNarrowerGapsBelow390)
{
    using Box = juce::Rectangle<int>;
    // At 389 the gap is 6, and (389 - 4 * 6) / 5 is exactly 73. At 390 the gap is 8, which leaves
    // 358 for five cells: 71 each with 3 over, given one pixel each to the first three. Cells
    // start 6 down and are 51 - 12 = 39 high.
    const struct
    {
        int width;
        std::array<Box, 5> cells;
    } cases[] = {
        { 389, { Box(0, 6, 73, 39), Box(79, 6, 73, 39), Box(158, 6, 73, 39), Box(237, 6, 73, 39), Box(316, 6, 73, 39) } },
        { 390, { Box(0, 6, 72, 39), Box(80, 6, 72, 39), Box(160, 6, 72, 39), Box(240, 6, 71, 39), Box(319, 6, 71, 39) } },
    };
    for (const auto& c : cases)
    {
        footer.setSize(c.width, 51);
        EXPECT_EQ(DesktopTransportFooter::cellBounds(c.width, 51), c.cells) << c.width;
        // The playback toggle takes the fifth cell, so resizing the footer must move the component
        // as well as the computed cells.
        EXPECT_EQ(footer.playbackModeToggle.getBounds(), c.cells[4]) << c.width;
    }
    // The four gaps alone need 24 of these 10 pixels, so the cell width has to stop at 0.
    EXPECT_EQ(DesktopTransportFooter::cellBounds(10, 8)[4].getWidth(), 0) << "no room left, no negative width";
}

TEST_F(DesktopTransportFooterTest, PlaybackMenuTicksTheTargetAndSequenceChoosesSequenceOne)
{
    auto& toggle = footer.playbackModeToggle;
    session.setActivePlaybackTarget(domain::PlaybackTarget::song());
    EXPECT_EQ(toggle.button().getButtonText(), "SONG");
    auto items = toggle.playbackTargetItems();
    ASSERT_EQ(items.size(), 3u);
    // Ids start at 1 and follow the order of the rows. They are also the values that a selection
    // passes back.
    const std::pair<int, const char*> rows[] = { { 1, "PATTERN" }, { 2, "SEQUENCE" }, { 3, "SONG" } };
    for (std::size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(items[i].id, rows[i].first);
        EXPECT_EQ(items[i].text, rows[i].second);
        EXPECT_EQ(items[i].ticked, i == 2);
    }

    // Starts from sequence 3 so that the choice below is visible as a change to 1. The row does
    // not keep the number that was active before.
    const auto three = domain::SequenceNumber::from(3);
    session.setActivePlaybackTarget(domain::PlaybackTarget::sequence(*three));
    toggle.selectPlaybackTarget(2);
    EXPECT_EQ(session.getActivePlaybackTarget(), domain::PlaybackTarget::sequence(*domain::SequenceNumber::from(1)));
    EXPECT_EQ(toggle.button().getButtonText(), "SEQUENCE");
    toggle.selectPlaybackTarget(7);
    EXPECT_TRUE(session.getActivePlaybackTarget().isSequence()) << "an unknown row changes nothing";
    toggle.selectPlaybackTarget(1);
    EXPECT_EQ(toggle.button().getButtonText(), "PATTERN");
    EXPECT_TRUE(toggle.playbackTargetItems()[0].ticked);
}

TEST_F(DesktopTransportFooterTest, TheMenuOpens132WideAboveTheToggleAndNotWithoutAnOverlay)
{
    juce::Component window;
    window.setSize(800, 600);
    ui::DropdownMenuOverlay overlay { theme };
    window.addAndMakeVisible(footer);
    window.addChildComponent(overlay);
    overlay.setBounds(window.getLocalBounds());
    footer.setBounds(200, 540, 390, 51);

    // The click arrives as a message, so the loop has to run for a moment. Without that the menu
    // would be closed merely because nothing had happened yet.
    footer.playbackModeToggle.button().triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    EXPECT_FALSE(overlay.isMenuOpen());

    footer.playbackModeToggle.setMenuOverlay(&overlay);
    footer.playbackModeToggle.showPlaybackModeMenu();
    // Ends the test if the menu did not open, since the next line uses the menu component through
    // a pointer.
    ASSERT_TRUE(overlay.isMenuOpen());
    const auto menu = overlay.activeMenuComponent()->getBounds();
    // Converted to window coordinates to match the menu, whose overlay fills the window. The fifth
    // cell spans x 519 to 590 and starts at y 546, so the menu should end at x 590 and y 540.
    const auto button = window.getLocalArea(&footer.playbackModeToggle, footer.playbackModeToggle.getLocalBounds());
    EXPECT_EQ(menu.getWidth(), 132);
    EXPECT_EQ(menu.getRight(), button.getRight());
    EXPECT_EQ(menu.getBottom(), button.getY() - 6);
    overlay.closeMenu();
    // Takes the footer, which belongs to the fixture, out of the local window before that window
    // is destroyed.
    window.removeAllChildren();
}

} // namespace
} // namespace nolk::desktop
