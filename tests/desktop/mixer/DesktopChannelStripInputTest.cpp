/*
 * Drives the fader, pan, buttons, menus and text editors with window input and direct calls, then
 * compares the callback log and the strip's values. An edit is expected as one gesture: a start
 * entry with its kind, the values, then an end. An edit that changes nothing is expected to leave
 * the log empty, without even a start. Expected fader levels come from the channelstrip curve
 * functions, with the track length worked out here.
 */
#include "tests/desktop/mixer/DesktopChannelStripFixture.h"

#include <gmock/gmock.h>

namespace
{

namespace strip = nolk::desktop::channelstrip;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

class DesktopChannelStripInputTest : public nolk::test::DesktopChannelStripFixture
{
protected:
    // Reads the titles of the open menu's children in child order, and gives an empty list when no
    // menu is open. The const_cast lets this const method call activeMenuComponent() on the
    // overlay.
    std::vector<std::string> menuRows(bool enabledOnly = false) const
    {
        std::vector<std::string> rows;
        if (auto* menu = const_cast<nolk::ui::DropdownMenuOverlay&>(overlay).activeMenuComponent())
            for (int i = 0; i < menu->getNumChildComponents(); ++i)
                if (!enabledOnly || menu->getChildComponent(i)->isEnabled())
                    rows.push_back(menu->getChildComponent(i)->getTitle().toStdString());
        return rows;
    }

    // Needs an open menu that has this row. The index counts disabled rows too, as menuRows() does
    // without its filter. The row sits deeper in the component tree, so its bounds are converted
    // to window coordinates.
    juce::Point<float> menuRowCentre(int index)
    {
        auto* row = overlay.activeMenuComponent()->getChildComponent(index);
        return window->getLocalArea(row, row->getLocalBounds()).getCentre().toFloat();
    }

    // The fader's track length for this strip: the area less the readout and 12 px.
    float trackLength() const
    {
        // Never below 24, so dividing by it stays sound on a very short strip. An area 230 px high
        // gives 230 - 18 - 12 = 200, and a 40 px drag is then a fifth of the track.
        return static_cast<float>(std::max(strip->regions().layout.faderArea.getHeight() - 18 - 12, 24));
    }
};

TEST_F(DesktopChannelStripInputTest, AFaderDragIsOneGestureMovingRelativeToThePress)
{
    const auto cap = capCentre();
    input->press(at(cap));
    EXPECT_TRUE(log.empty()) << "a press on the cap changes nothing";
    // Each distance counts from the press and not from the previous event, so the drag ends 40 px
    // down and not at the sum of 70.
    for (const auto dy : { 10.0f, 20.0f, 40.0f })
        input->dragTo(at(cap + juce::Point<float>(0.0f, dy)));
    input->release(at(cap + juce::Point<float>(0.0f, 40.0f)));

    // The fraction grows downwards: adding the drag's share of the track to the fraction for 0 dB
    // gives a lower level.
    const auto expected = strip::decibelsForFaderFraction(strip::faderFractionForDecibels(0.0f) + 40.0f / trackLength());
    EXPECT_NEAR(strip->volumeDecibels(), expected, 1.0e-4f);
    // One start, three values and one end. The release is at the last drag point and adds no value
    // of its own.
    ASSERT_EQ(log.size(), 5u);
    EXPECT_EQ(log.front(), "start VOLUME");
    EXPECT_EQ(count("volume "), 3);
    EXPECT_EQ(log.back(), "end");

    // Pressing away from the cap and dragging moves from the level at the press, no jump.
    log.clear();
    const auto before = strip->volumeDecibels();
    // A press that jumped to the pointer would end 40 px below the old level, 30 for the jump and
    // 10 for the drag, where the check below allows just the 10.
    const auto below = capCentre() + juce::Point<float>(0.0f, 30.0f);
    input->press(at(below));
    input->dragTo(at(below + juce::Point<float>(0.0f, 10.0f)));
    input->release(at(below + juce::Point<float>(0.0f, 10.0f)));
    EXPECT_NEAR(strip->volumeDecibels(),
                strip::decibelsForFaderFraction(strip::faderFractionForDecibels(before) + 10.0f / trackLength()), 1.0e-4f);
}

TEST_F(DesktopChannelStripInputTest, AClickOnTheTrackSetsTheLevelAtTheReleaseAndANoOpReportsNothing)
{
    const auto column = strip->regions().faderColumn;
    // The track begins 6 px below the top of the column, so half a track length further down is
    // fraction 0.5.
    const juce::Point<float> middle(column.toFloat().getCentreX(), static_cast<float>(column.getY() + 6) + 0.5f * trackLength());
    input->click(at(middle));
    EXPECT_NEAR(strip->volumeDecibels(), strip::decibelsForFaderFraction(0.5f), 1.0e-3f);
    // The curve is not linear in decibels: the midpoint between the limits of -96 and +12 would be
    // -42.
    EXPECT_THAT(log, ElementsAre("start VOLUME", "volume -26.75", "end"));

    // At +12 dB a drag upwards changes nothing and reports nothing.
    log.clear();
    // The setter is silent too: the empty log at the end covers this call as well as the drag.
    strip->setVolumeDecibels(12.0f);
    input->press(at(capCentre()));
    input->dragTo(at(capCentre() - juce::Point<float>(0.0f, 20.0f)));
    input->release(at(capCentre() - juce::Point<float>(0.0f, 20.0f)));
    EXPECT_TRUE(log.empty());
}

TEST_F(DesktopChannelStripInputTest, PanDragsDivideByHalfTheSliderWidthAtLeast18)
{
    struct Case
    {
        int stripWidth;
        int panWidth;
        float dragPixels;
        float pan;
    };
    // Half of 60 is 30, so 15 px give 0.5. Half of 30 is 15, below the minimum of 18, so 9 px give
    // 9 / 18 = 0.5, where 15 would give 0.6. In the last case -45 / 30 is -1.5, which is limited
    // to -1.
    for (const auto& c : { Case { 70, 60, 15.0f, 0.5f }, Case { 38, 30, 9.0f, 0.5f }, Case { 70, 60, -45.0f, -1.0f } })
    {
        // A drag is relative to the value at the press, so each case has to start from the centre.
        strip->setPan(0.0f);
        layOut({ origin.x, origin.y, c.stripWidth, 400 });
        const auto pan = strip->regions().layout.pan;
        // The expected pan rests on this width, so a changed layout stops the test here and not at
        // the result.
        ASSERT_EQ(pan.getWidth(), c.panWidth);
        const auto start = pan.getCentre().toFloat();
        input->press(at(start));
        input->dragTo(at(start + juce::Point<float>(c.dragPixels, 0.0f)));
        input->release(at(start + juce::Point<float>(c.dragPixels, 0.0f)));
        EXPECT_NEAR(strip->pan(), c.pan, 1.0e-5f) << c.stripWidth;
    }
}

TEST_F(DesktopChannelStripInputTest, AShiftDragStepsATenthOfADecibelPerPixel)
{
    strip->setVolumeDecibels(-3.0f);
    const auto start = strip->faderDragBounds().getCentre().toFloat();
    {
        // The scope covers press, drag and release, so the whole gesture sees Shift and the keys
        // are up again before the checks.
        const HeldKeys shift(juce::ModifierKeys::shiftModifier);
        input->press(at(start));
        input->dragTo(at(start + juce::Point<float>(0.0f, 25.0f)));
        input->release(at(start + juce::Point<float>(0.0f, 25.0f)));
    }
    // 25 px down at 0.1 dB each: -3 - 2.5 = -5.5, whatever the length of the track.
    EXPECT_FLOAT_EQ(strip->volumeDecibels(), -5.5f);
    EXPECT_EQ(count("start"), 1);
    EXPECT_EQ(log.back(), "end");
}

TEST_F(DesktopChannelStripInputTest, DoubleClicksResetInOneGestureAndNothingWhenAlreadyThere)
{
    strip->setVolumeDecibels(-10.0f);
    input->doubleClick(at(strip->faderDragBounds().getCentre()));
    // A click on the track sets a level, so the first click of the pair may log a gesture of its
    // own. Just the last three entries belong to the reset.
    ASSERT_GE(log.size(), 3u);
    EXPECT_THAT(std::vector<std::string>(log.end() - 3, log.end()), ElementsAre("start VOLUME", "volume 0.00", "end"));
    EXPECT_FLOAT_EQ(strip->volumeDecibels(), 0.0f);

    log.clear();
    // A difference of 0.00005 counts as being at the default already, so neither reset opens a
    // gesture.
    strip->setVolumeDecibels(0.00005f);
    strip->resetVolumeToDefault();
    strip->setPan(0.00005f);
    strip->resetPanToDefault();
    EXPECT_TRUE(log.empty());

    strip->setPan(0.4f);
    input->doubleClick(at(strip->regions().layout.pan.getCentre()));
    EXPECT_FLOAT_EQ(strip->pan(), 0.0f);
    EXPECT_EQ(log.back(), "end");
}

TEST_F(DesktopChannelStripInputTest, MuteAndSoloToggleOnReleaseAndOutputStripsHaveNoSolo)
{
    const auto buttons = strip->regions();
    input->click(at(buttons.solo.getCentre()));
    EXPECT_THAT(log, ElementsAre("start SOLO", "solo on", "end"));

    log.clear();
    strip->setChannelKind(Strip::ChannelKind::master);
    // The regions come from the last paint, so the new channel kind shows in them only after this.
    layOut(strip->getBounds());
    EXPECT_TRUE(strip->regions().solo.isEmpty());
    EXPECT_TRUE(strip->regions().layout.sendA.isEmpty());
    input->click(at(strip->regions().mute.getCentre()));
    EXPECT_THAT(log, ElementsAre("start MUTE", "mute on", "end"));
    EXPECT_TRUE(strip->isMuted());

    log.clear();
    // Asks the layout function where the solo button would be if the strip had one, so that the
    // click goes to the spot it left.
    const auto whereSoloWas = strip::channelButtons(strip->regions().layout.buttonRow, true, false).solo;
    input->click(at(whereSoloWas.getCentre()));
    EXPECT_TRUE(log.empty());
}

TEST_F(DesktopChannelStripInputTest, APopupClickOnTheReadoutOpensTheVolumeAutomationMenu)
{
    std::vector<EditKind> asked;
    // Captured by reference, so the test can change the answer between two menus.
    bool lane = true;
    strip->hasAutomation = [&](EditKind kind) {
        asked.push_back(kind);
        return lane;
    };
    strip->onMapMidi = [this](EditKind kind) { log.push_back("map " + Strip::editKindText(kind).toStdString()); };
    // Already in window coordinates, so the uses below go without at().
    const auto readout = at(strip->regions().readout.getCentre());

    input->click(readout, juce::ModifierKeys::rightButtonModifier);
    ASSERT_TRUE(overlay.isMenuOpen());
    EXPECT_THAT(menuRows(), ElementsAre("EDIT AUTOMATION", "REMOVE AUTOMATION", "MAP MIDI", "RESET"));
    EXPECT_THAT(menuRows(true), ElementsAre("EDIT AUTOMATION", "REMOVE AUTOMATION", "MAP MIDI", "RESET"));
    EXPECT_GE(overlay.activeMenuWidth(), 150);
    EXPECT_LE(overlay.activeMenuWidth(), 280);
    // Row 2 is MAP MIDI, counted from 0.
    input->click(menuRowCentre(2));
    EXPECT_THAT(log, ElementsAre("map VOLUME"));
    // One question for the whole menu, asked with the kind of the control that was clicked.
    EXPECT_THAT(asked, ElementsAre(EditKind::volume));

    // Without a lane REMOVE is disabled; Ctrl and the left button is a pop-up click too.
    lane = false;
    {
        const HeldKeys ctrl(juce::ModifierKeys::ctrlModifier);
        input->click(at(strip->regions().layout.pan.getCentre()));
    }
    ASSERT_TRUE(overlay.isMenuOpen());
    EXPECT_THAT(menuRows(true), ElementsAre("EDIT AUTOMATION", "MAP MIDI", "RESET"));
    EXPECT_EQ(asked.back(), EditKind::pan);
    // Closed here so that the isMenuOpen() check below cannot see this menu.
    overlay.closeMenu();

    // Without an overlay nothing opens, and a press on the readout starts no drag.
    log.clear();
    strip->setMenuOverlay(nullptr);
    input->click(readout, juce::ModifierKeys::rightButtonModifier);
    EXPECT_FALSE(overlay.isMenuOpen());
    input->press(readout);
    input->dragTo(readout + juce::Point<float>(0.0f, 30.0f));
    input->release(readout + juce::Point<float>(0.0f, 30.0f));
    EXPECT_TRUE(log.empty());
}

TEST_F(DesktopChannelStripInputTest, TypedDecibelsAcceptOrRestoreTheOldText)
{
    struct Case
    {
        const char* typed;
        float expected;
        bool reported;
    };
    // A comma works as the decimal point, and digits may be missing on one side of it. A number
    // out of range is limited and not refused: -96.5 gives -96. "6-" and "1.2.3" are refused as a
    // whole, so a valid beginning such as 6 or 1.2 is not taken.
    for (const auto& c : { Case { "-6", -6.0f, true }, Case { "-6,5", -6.5f, true }, Case { ".5", 0.5f, true },
                           Case { "12.", 12.0f, true }, Case { "6-", -3.0f, false }, Case { "1.2.3", -3.0f, false },
                           Case { "-96.5", -96.0f, true }, Case { "abc", -3.0f, false }, Case { "-", -3.0f, false } })
    {
        // Each case starts from -3, which no accepted text gives, so a refusal cannot pass for a
        // change.
        strip->setVolumeDecibels(-3.0f);
        log.clear();
        strip->beginVolumeTextEdit();
        ASSERT_TRUE(strip->isVolumeEditActive());
        auto& editor = strip->volumeTextEditor();
        EXPECT_EQ(editor.getText(), "-3.0");
        // insertTextAtCaret() replaces the selection, hence the whole text is selected first.
        // Unlike setText() it also runs an input filter if the editor has one, as typed keys
        // would.
        editor.setHighlightedRegion({ 0, editor.getTotalNumChars() });
        editor.insertTextAtCaret(c.typed);
        strip->finishVolumeTextEdit(true);
        EXPECT_FALSE(strip->isVolumeEditActive());
        EXPECT_FLOAT_EQ(strip->volumeDecibels(), c.expected) << c.typed;
        EXPECT_EQ(count("volume "), c.reported ? 1 : 0) << c.typed;
        if (!c.reported)
        {
            EXPECT_EQ(editor.getText(), "-3.0") << c.typed;
        }
    }
    EXPECT_THAT(log, ElementsAre()) << "the last case was refused";

    // The limit is applied in the parser itself: it succeeds and already hands out -96.
    float parsed = 0.0f;
    EXPECT_TRUE(Strip::parseVolumeEditorText("-96.5", parsed));
    EXPECT_FLOAT_EQ(parsed, -96.0f);

    // Escape cancels.
    strip->beginVolumeTextEdit();
    strip->volumeTextEditor().setText("-20");
    strip->finishVolumeTextEdit(false);
    EXPECT_FLOAT_EQ(strip->volumeDecibels(), -3.0f);
    EXPECT_TRUE(log.empty());
}

TEST_F(DesktopChannelStripInputTest, ADoubleClickOnTheReadoutTakesTypedKeys)
{
    ASSERT_TRUE(focusWindow(*window));
    input->doubleClick(at(strip->regions().readout.getCentre()));
    ASSERT_TRUE(strip->isVolumeEditActive());
    ASSERT_TRUE(strip->volumeTextEditor().hasKeyboardFocus(false));
    // Nothing is selected by hand here. The typed text has to replace what the editor shows, or
    // "-6" would be joined to the old digits.
    input->type("-6");
    input->key(juce::KeyPress(juce::KeyPress::returnKey));
    // The editor tells its listeners through the message loop.
    EXPECT_TRUE(pumpUntil([this] { return !strip->isVolumeEditActive(); }));
    EXPECT_FLOAT_EQ(strip->volumeDecibels(), -6.0f);
    // Opening the editor logs nothing; the single gesture comes from the commit.
    EXPECT_THAT(log, ElementsAre("start VOLUME", "volume -6.00", "end"));
}

TEST_F(DesktopChannelStripInputTest, RenamesCommitTrimmedChangedTextOnly)
{
    std::vector<std::string> names;
    strip->setChannelName("Snare");
    strip->onNameCommitted = [&](const juce::String& name) { names.push_back(name.toStdString()); };
    struct Case
    {
        const char* typed;
        bool commits;
    };
    // The text is trimmed, then compared with the name including its case. "  Kick  " commits as
    // "Kick", blanks trim to nothing and are dropped, and "snare" differs from "Snare" by case
    // alone, which is enough to commit.
    for (const auto& c : { Case { "  Kick  ", true }, Case { "Snare", false }, Case { "   ", false }, Case { "snare", true } })
    {
        strip->beginNameTextEdit();
        ASSERT_TRUE(strip->isNameEditActive());
        EXPECT_EQ(strip->nameTextEditor().getText(), "Snare");
        strip->nameTextEditor().setText(c.typed);
        strip->finishNameTextEdit(true);
        EXPECT_FALSE(strip->isNameEditActive());
        if (!c.commits)
        {
            EXPECT_EQ(strip->nameTextEditor().getText(), "Snare") << "the editor shows the name again";
        }
    }
    // Escape cancels whatever was typed.
    strip->beginNameTextEdit();
    strip->nameTextEditor().setText("Clap");
    strip->finishNameTextEdit(false);
    EXPECT_THAT(names, ElementsAre("Kick", "snare"));
    EXPECT_EQ(strip->channelName(), "Snare") << "the owner sets the name";

    // Without a commit callback the name cannot be edited.
    strip->onNameCommitted = nullptr;
    strip->beginNameTextEdit();
    EXPECT_FALSE(strip->isNameEditActive());
}

TEST_F(DesktopChannelStripInputTest, AnOwnerMayDestroyTheStripWhileItCommitsAName)
{
    // A strip of its own, because TearDown and the fixture's helpers still work with the other
    // one.
    auto doomed = std::make_unique<Strip>(theme);
    window->addAndMakeVisible(*doomed);
    doomed->setBounds(200, 20, 70, 400);
    juce::ignoreUnused(doomed->createComponentSnapshot(doomed->getLocalBounds()));
    int commits = 0;
    doomed->onNameCommitted = [&](const juce::String&) {
        ++commits;
        // This deletes the strip while its finishNameTextEdit() is still running, so that method
        // must not touch a member once the callback returns. reset() is also the last statement of
        // the lambda, as the callback belongs to the strip.
        doomed.reset();
    };
    doomed->beginNameTextEdit();
    doomed->nameTextEditor().setText("Rebuilt");
    doomed->finishNameTextEdit(true);
    // The counter lives in the test and outlasts the strip. A second commit during destruction,
    // for instance from a loss of focus, would make it 2.
    EXPECT_EQ(commits, 1);
    EXPECT_EQ(doomed, nullptr);
}

TEST_F(DesktopChannelStripInputTest, SettingAValueAgainOrWithinTheToleranceRepaintsNothing)
{
    strip->setVolumeDecibels(-6.0f);
    // Taken after the first set, so that only the repeated values are measured.
    const auto repaints = strip->totalRepaintCount();
    strip->setVolumeDecibels(-6.0f);
    strip->setVolumeDecibels(-6.00005f);
    // Pan and sends have not been touched in this test, so 0 repeats their initial value.
    strip->setPan(0.0f);
    strip->setSendLevels(0.0f, 0.00005f);
    EXPECT_EQ(strip->totalRepaintCount(), repaints);
    EXPECT_FLOAT_EQ(strip->volumeDecibels(), -6.0f);
    strip->setVolumeDecibels(-6.5f);
    // This count is not relative to the one taken above: it holds one repaint for the set to -6
    // and one for -6.5.
    EXPECT_EQ(strip->repaintCount(Strip::Area::faderAndMeter), 2);
}

} // namespace
