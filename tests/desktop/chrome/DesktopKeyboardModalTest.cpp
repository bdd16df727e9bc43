// The computer-keyboard panel with its key state read from a set the test holds: layout,
// which notes start and stop, sustain and Tab, the range in each pad mode, and closing.
#include "desktop/shell/DesktopKeyboardModal.h"

#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace nolk::desktop
{
namespace
{

using Box = juce::Rectangle<int>;
using Source = DesktopKeyboardModal::PressSource;

// Indexes count the panel's seventeen keys in pitch order, with the number row supplying the black
// keys between the letters. At octave shift 0 a key's note is 48 plus its index, so Q gives 48, W
// gives 50 and P gives 64.
constexpr std::size_t keyQ = 0;
constexpr std::size_t keyW = 2;
constexpr std::size_t keyP = 16;

// Drives a real panel without a physical keyboard. Input comes from the held set or from direct
// calls, and output is collected as text so that one comparison covers note, key and order
// together.
class DesktopKeyboardModalTest : public ::testing::Test
{
protected:
    DesktopKeyboardModalTest()
    {
        // Records each note event as one string, such as "on 48 key 0". The test callbacks capture
        // the fixture by pointer and are set in the constructor body, after every member exists.
        modal.onNote = [this](int note, std::size_t key, bool down) {
            notes.push_back((down ? "on " : "off ") + std::to_string(note) + " key " + std::to_string(key));
        };
        modal.onClose = [this] { ++closes; };
        // Every test therefore starts with the panel open and polling. A test about reopening has
        // to close it first.
        modal.open({ 0, 0, 1280, 720 });
    }

    // One 60 Hz poll with exactly these keys held.
    void pollWith(std::set<int> keys)
    {
        // The whole set is replaced, so a key that was in the previous poll and is missing now
        // counts as released.
        held = std::move(keys);
        // Called directly instead of waiting for the panel's own timer, so each step happens
        // exactly once and at a known point.
        modal.pollKeys();
    }

    // Returns the events since the last call and leaves the list empty, so each check covers only
    // what happened after the one before it.
    std::vector<std::string> takeNotes() { return std::exchange(notes, {}); }

    // Must stay the first member. Members are built in order and destroyed in reverse, so JUCE is
    // running before the panel is constructed and until after it is gone.
    juce::ScopedJuceInitialiser_GUI juce;
    ui::ThemeSettings theme;
    std::set<int> held;
    // The key reader looks at the set on each call, so changing the set is enough to change what
    // the next poll sees. The panel keeps using the set, which is why that is declared earlier.
    DesktopKeyboardModal modal { theme, [this](int keyCode) { return held.count(keyCode) > 0; } };
    std::vector<std::string> notes;
    int closes = 0;
};

TEST_F(DesktopKeyboardModalTest, FirstOpenCentresThePanelWithItsControlsAndKeys)
{
    // Centred in 1280 by 720: (1280 - 620) / 2 = 330 and (720 - 218) / 2 = 251. The bounds below
    // are relative to the panel, not to this area.
    EXPECT_EQ(modal.getBounds(), Box(330, 251, 620, 218));
    EXPECT_TRUE(modal.isVisible());
    EXPECT_TRUE(modal.isPolling());
    EXPECT_EQ(modal.controlBarBounds(), Box(10, 53, 600, 30));
    EXPECT_EQ(modal.sustainBoxBounds(), Box(14, 58, 104, 20));
    EXPECT_EQ(modal.leftButtonBounds(), Box(502, 58, 48, 20));
    EXPECT_EQ(modal.rightButtonBounds(), Box(558, 58, 48, 20));
    EXPECT_EQ(modal.keyboardAreaBounds(), Box(20, 97, 580, 108));
    EXPECT_EQ(modal.closeButton.getBounds(), Box(10, 6, 28, 32));

    // Ten white keys, 54 wide with gaps of 4, start every 58 pixels: 22 + 9 * 58 = 544 for P. A
    // black key is centred on the gap between its neighbours: key 1 has its centre at 61 + 17 =
    // 78, between 76 and 80. An index past the last key gives an empty rectangle.
    const struct
    {
        std::size_t key;
        Box bounds;
    } keys[] = {
        { keyQ, { 22, 131, 54, 74 } },   { keyP, { 544, 131, 54, 74 } }, { 1, { 61, 101, 34, 58 } },
        { 15, { 525, 101, 34, 58 } }, { 17, {} },
    };
    for (const auto& k : keys)
        EXPECT_EQ(modal.keyBounds(k.key), k.bounds) << "key " << k.key;
}

TEST_F(DesktopKeyboardModalTest, APanelMovedEarlierKeepsItsPlaceAndStaysInsideTheArea)
{
    modal.close();
    // Moves the panel as a drag would. The next opening must take this position over the centred
    // one.
    modal.setTopLeftPosition(40, 30);
    modal.open({ 0, 0, 1280, 720 });
    EXPECT_EQ(modal.getBounds(), Box(40, 30, 620, 218));

    modal.close();
    // This area is smaller than the panel and starts beyond its old corner, so the panel both
    // moves to 100, 100 and shrinks from 620 by 218 to 500 by 150.
    modal.open({ 100, 100, 500, 150 });
    EXPECT_EQ(modal.getBounds(), Box(100, 100, 500, 150));
}

TEST_F(DesktopKeyboardModalTest, AKeyHeldByBothSourcesSoundsOnceAndStopsWhenBothLetGo)
{
    pollWith({ 'Q' });
    // The note already sounds from the computer keyboard, so this second source adds no event. The
    // empty poll then removes the first source, and the mouse alone keeps the note going.
    modal.pressKey(keyQ, Source::mouse);
    pollWith({});
    EXPECT_EQ(takeNotes(), std::vector<std::string> { "on 48 key 0" });
    modal.releaseKey(keyQ, Source::mouse);
    EXPECT_EQ(takeNotes(), std::vector<std::string> { "off 48 key 0" });

    modal.pressKey(17, Source::mouse);
    modal.releaseKey(99, Source::computerKeyboard);
    EXPECT_TRUE(takeNotes().empty()) << "keys past the seventeenth are ignored";
}

TEST_F(DesktopKeyboardModalTest, NotesModeShiftsByOctavesWithinItsLimits)
{
    modal.isNotesModeActive = [] { return true; };
    // The mode callback is only a question the panel can ask. After setting it outside a poll, the
    // test has to make the panel ask again.
    modal.refreshNotesModeActive();
    for (int i = 0; i < 5; ++i)
        modal.stepRange(+1);
    // The shift stops at +3 although five steps were asked for. P then plays 64 + 3 * 12 = 100.
    EXPECT_EQ(modal.rangeLabel(), "OCTAVE C6");
    EXPECT_FALSE(modal.canStepRight());
    pollWith({ 'P' });
    pollWith({});
    for (int i = 0; i < 10; ++i)
        modal.stepRange(-1);
    // The lower limit is -4 octaves, where Q plays 48 - 4 * 12 = 0, the lowest MIDI note.
    EXPECT_EQ(modal.rangeLabel(), "OCTAVE C-1");
    EXPECT_FALSE(modal.canStepLeft());
    EXPECT_TRUE(modal.canStepRight());
    pollWith({ 'Q' });
    // The range moves while Q is sounding. Working out the note again at release would send an off
    // for 12 and leave 0 sounding.
    modal.stepRange(+1);
    pollWith({});
    EXPECT_EQ(takeNotes(), (std::vector<std::string> { "on 100 key 16", "off 100 key 16", "on 0 key 0", "off 0 key 0" }))
        << "a key stops with the note it started with";
}

TEST_F(DesktopKeyboardModalTest, SustainHoldsReleasedKeysUntilItEndsButNotHeldOnes)
{
    modal.setSustainDown(true);
    pollWith({ 'Q', 'W' });
    // Q is let go here, but sustain keeps it sounding. Its off event comes only when sustain ends,
    // and W gets none because it is still held.
    pollWith({ 'W' });
    EXPECT_TRUE(modal.isKeySounding(keyQ));
    modal.setSustainDown(false);
    EXPECT_EQ(takeNotes(), (std::vector<std::string> { "on 48 key 0", "on 50 key 2", "off 48 key 0" }));
    EXPECT_TRUE(modal.isKeySounding(keyW));
}

TEST_F(DesktopKeyboardModalTest, TabIsASustainPedalWhoseReleaseEndsSustainHoweverItBegan)
{
    pollWith({ juce::KeyPress::tabKey });
    EXPECT_TRUE(modal.isSustainDown());
    // E goes down and up while Tab stays held, so its off event waits for the poll without Tab.
    pollWith({ juce::KeyPress::tabKey, 'E' });
    pollWith({ juce::KeyPress::tabKey });
    EXPECT_TRUE(modal.isKeySounding(4));
    pollWith({});
    EXPECT_FALSE(modal.isSustainDown());
    EXPECT_EQ(takeNotes(), (std::vector<std::string> { "on 52 key 4", "off 52 key 4" }));

    modal.setSustainDown(true); // as the mouse on TAB SUSTAIN does
    pollWith({ juce::KeyPress::tabKey });
    EXPECT_TRUE(modal.isSustainDown());
    EXPECT_TRUE(takeNotes().empty()) << "Tab while sustain is on changes nothing";
    pollWith({});
    EXPECT_FALSE(modal.isSustainDown());
}

TEST_F(DesktopKeyboardModalTest, LevelsAndSlicesModesStepThroughThePadsWorkspace)
{
    int page = 1;
    bool canStep = false;
    std::vector<int> steps;
    modal.currentSlicePage = [&] { return page; };
    modal.canStepSlicePage = [&](int) { return canStep; };
    modal.stepSlicePage = [&](int delta) {
        // The requested step is recorded before clamping, so the fourth press from page 1 still
        // appears in the list although the page stays at 4.
        steps.push_back(delta);
        page = std::clamp(page + delta, 1, 4);
        return true;
    };

    bool levels = true;
    bool slices = false;
    modal.isLevelsModeActive = [&] { return levels; };
    modal.isSlicesModeActive = [&] { return slices; };
    modal.refreshNotesModeActive();
    EXPECT_EQ(modal.rangeLabel(), "LEVELS");
    EXPECT_FALSE(modal.canStepLeft());
    EXPECT_FALSE(modal.canStepRight());
    pollWith({ juce::KeyPress::rightKey });
    pollWith({});
    EXPECT_TRUE(steps.empty()) << "the arrow keys do nothing in levels mode";

    levels = false;
    slices = true;
    modal.refreshNotesModeActive();
    EXPECT_EQ(modal.rangeLabel(), "PAGE 1");
    EXPECT_FALSE(modal.canStepRight()) << "the buttons ask first";
    for (int i = 0; i < 4; ++i)
    {
        pollWith({ juce::KeyPress::rightKey });
        // The empty poll lets the arrow go, so the next round is a new press and not the same one
        // still held.
        pollWith({});
    }
    EXPECT_EQ(steps, (std::vector<int> { 1, 1, 1, 1 })) << "the arrow keys step directly";
    EXPECT_EQ(modal.rangeLabel(), "PAGE 4");
    // No refresh follows, so the button state has to come from asking the callback at that moment.
    canStep = true;
    EXPECT_TRUE(modal.canStepLeft());
}

TEST_F(DesktopKeyboardModalTest, ChordsModeNamesTheChordsOctave)
{
    int octave = 0;
    modal.isChordsModeActive = [] { return true; };
    modal.currentChordsOctave = [&] { return octave; };
    modal.stepChordsOctave = [&](int delta) {
        octave += delta;
        return true;
    };
    modal.refreshNotesModeActive();
    // In chords mode the step goes to the owner's callback and not to the panel's own shift. The
    // label counts from C3, so an octave of -1 reads C2.
    modal.stepRange(-1);
    EXPECT_EQ(modal.rangeLabel(), "OCTAVE C2");
    pollWith({ 'Q' });
    EXPECT_EQ(takeNotes(), std::vector<std::string> { "on 48 key 0" }) << "the octave shift is for notes mode only";
}

TEST_F(DesktopKeyboardModalTest, LeavingNotesModeResetsTheOctave)
{
    bool notesMode = true;
    modal.isNotesModeActive = [&] { return notesMode; };
    modal.refreshNotesModeActive();
    modal.stepRange(+2);
    EXPECT_EQ(modal.rangeLabel(), "OCTAVE C5");
    notesMode = false;
    // A poll also asks for the mode again, so no separate refresh is needed. Leaving notes mode
    // clears the shift, and coming back does not restore it.
    modal.pollKeys();
    EXPECT_EQ(modal.rangeLabel(), "OCTAVE C3");
    notesMode = true;
    modal.pollKeys();
    EXPECT_EQ(modal.getOctaveShift(), 0);
}

TEST_F(DesktopKeyboardModalTest, TheCloseButtonAndEscapeReleaseEverySoundingKeyAndTellTheOwner)
{
    // Sets up three reasons for a key to sound at once: Q is held only by sustain, 2 by the
    // keyboard and P by the mouse. Closing must end all three, in key order.
    modal.setSustainDown(true);
    pollWith({ 'Q', '2' });
    pollWith({ '2' });
    modal.pressKey(keyP, Source::mouse);
    takeNotes();

    modal.closeButton.onClick();
    EXPECT_EQ(takeNotes(), (std::vector<std::string> { "off 48 key 0", "off 49 key 1", "off 64 key 16" }));
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(modal.isVisible());
    EXPECT_FALSE(modal.isPolling());
    EXPECT_FALSE(modal.isSustainDown());

    // Escape closes it the same way.
    modal.open({ 0, 0, 1280, 720 });
    pollWith({ 'Q' });
    takeNotes();
    EXPECT_TRUE(modal.keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)));
    EXPECT_EQ(takeNotes(), (std::vector<std::string> { "off 48 key 0" }));
    EXPECT_EQ(closes, 2);
    EXPECT_FALSE(modal.isVisible());

    modal.open({ 0, 0, 1280, 720 });
    pollWith({ 'Q' });
    // The on event was not taken out first, so both events appear in the list. The direct call
    // releases the keys just as the button does.
    modal.close();
    EXPECT_EQ(takeNotes(), (std::vector<std::string> { "on 48 key 0", "off 48 key 0" }));
    EXPECT_EQ(closes, 2) << "the owner's own hide does not report a close";
}

TEST_F(DesktopKeyboardModalTest, TheMouseHitsBlackKeysFirstAndTogglesSustainOnItsBox)
{
    auto press = [this](juce::Point<int> at) {
        // The panel is passed as both the event's component and its origin, so the position is
        // read in panel coordinates, the same ones the bounds getters use.
        const juce::MouseEvent event(juce::Desktop::getInstance().getMainMouseSource(), at.toFloat(), {}, 1.0f, 0.0f,
                                     0.0f, 0.0f, 0.0f, &modal, &modal, juce::Time(), at.toFloat(), juce::Time(), 1,
                                     false);
        modal.mouseDown(event);
        modal.mouseUp(event);
    };
    const auto blackTwo = modal.keyBounds(1);
    press(blackTwo.getCentre());
    // The black key spans x 61 to 95 and y 101 to 159, so this point is 91, 163. That is below it
    // but inside W, which starts at x 80.
    press({ blackTwo.getRight() - 4, blackTwo.getBottom() + 4 });
    EXPECT_EQ(takeNotes(), (std::vector<std::string> { "on 49 key 1", "off 49 key 1", "on 50 key 2", "off 50 key 2" }))
        << "over a black key it plays; just below it the white key under it does";

    press(modal.leftButtonBounds().getCentre());
    EXPECT_EQ(modal.rangeLabel(), "OCTAVE C3") << "LEFT is disabled outside notes mode";
    press(modal.sustainBoxBounds().getCentre());
    EXPECT_TRUE(modal.isSustainDown());
    press(modal.sustainBoxBounds().getCentre());
    EXPECT_FALSE(modal.isSustainDown());
    EXPECT_TRUE(takeNotes().empty());
}

TEST_F(DesktopKeyboardModalTest, ItKeepsItsKeysFromOtherComponents)
{
    // A true result tells JUCE that the key was used, so it goes no further. Upper and lower case
    // count alike, while keys outside the panel's set, such as 1, A and space, are passed on.
    for (const int code : std::initializer_list<int> { 'q', 'Q', '2', '0', 'p', int(juce::KeyPress::tabKey), int(juce::KeyPress::leftKey),
                            int(juce::KeyPress::rightKey) })
        EXPECT_TRUE(modal.keyPressed(juce::KeyPress(code))) << code;
    for (const int code : std::initializer_list<int> { '1', 'A', int(juce::KeyPress::spaceKey) })
        EXPECT_FALSE(modal.keyPressed(juce::KeyPress(code))) << code;
}

} // namespace
} // namespace nolk::desktop
