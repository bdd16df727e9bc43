// The MIDI clip editor as a window shows it: its layout with and without the velocity lane, the
// toggle in the roll's corner, the 30 Hz playhead timer, Escape, its paint, and what carries
// over from one opened clip to the next.
#include "desktop/timeline/DesktopMidiClipEditor.h"

#include "audio/engine/PadAuditionEngine.h"
#include "audio/engine/PadAuditionEngineOptions.h"
#include "domain/ProjectModel.h"
#include "runtime/ProjectSession.h"
#include "sequencer/SequencerArrangementEngine.h"
#include "tests/support/InProcessGuiTest.h"
#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

#include <memory>

namespace nolk::test
{
namespace
{
using Box = juce::Rectangle<int>;

// Runs one clip editor inside a plain parent component and works it through its child components
// and callbacks, with no real pointer or key events. The engine is built beside the editor but not
// given to it, so a test that needs one passes it in, while clips are made straight in the
// engine's arrangement and opened by id. Adding the editor to the parent does not show it, so
// tests show it through open or setVisible. The playhead test alone puts the parent on the
// desktop.
class DesktopMidiClipEditorViewTest : public InProcessGuiTest
{
protected:
    DesktopMidiClipEditorViewTest()
    {
        window.setBounds(0, 0, 1000, 600);
        window.addChildComponent(editor);
        editor.setBounds(0, 0, 1000, 300);
    }
    ~DesktopMidiClipEditorViewTest() override { window.removeChildComponent(&editor); }

    std::uint64_t makeClip() { return engine->sequencerArrangement().createMidiClip(7, 0, 768); }

    ui::ThemeSettings theme;
    runtime::ProjectSession session { domain::createDefaultDesktopProject() };
    std::unique_ptr<audio::PadAuditionEngine> engine =
        std::make_unique<audio::PadAuditionEngine>(audio::PadAuditionEngineOptions {});
    juce::Component window;
    // Declared last so that it is destroyed first, while the theme, the session and the engine it
    // may have been handed still exist.
    desktop::DesktopMidiClipEditor editor { theme, session };
};

TEST_F(DesktopMidiClipEditorViewTest, TheLaneTakesItsHeightFromTheBottomAndTheToggleSitsInTheRollsCorner)
{
    struct Case
    {
        int height;
        bool lane;
        Box roll;
        Box laneBounds;
    };
    // An 8 px margin surrounds the children and 8 px gaps part them. With the lane hidden the roll
    // gets 300 - 16 - 42 - 8 = 234. At 100 the lane is cut to 100 - 16 - 42 - 8 = 34 and the roll
    // to 0; at 40 the toolbar itself shrinks to 24.
    const Case cases[] {
        // 300 - 16 - 42 - 8 - 132 - 8 = 94.
        { 300, true, { 8, 58, 984, 94 }, { 8, 160, 984, 132 } },
        { 300, false, { 8, 58, 984, 234 }, {} },
        // Too low for everything: the toolbar first, then the gap, then the lane.
        { 100, true, { 8, 58, 984, 0 }, { 8, 58, 984, 34 } },
        { 40, true, { 8, 32, 984, 0 }, { 8, 32, 984, 0 } },
    };
    for (const auto& c : cases)
    {
        // The click flips the lane, so it is sent only when the state differs. JUCE calls resized
        // only when the size changes, so in the second case, still 300 px high, the click itself
        // has to lay the children out again.
        if (editor.isVelocityLaneVisible() != c.lane)
            editor.velocityToggleButton().onClick();
        ASSERT_EQ(editor.isVelocityLaneVisible(), c.lane);
        editor.setSize(1000, c.height);
        SCOPED_TRACE(std::to_string(c.height) + (c.lane ? " with the lane" : ""));
        EXPECT_EQ(editor.pianoToolbar().getBounds(), Box(8, 8, 984, std::min(42, c.height - 16)));
        EXPECT_EQ(editor.pianoRoll().getBounds(), c.roll);
        EXPECT_EQ(editor.velocityLane().getBounds(), c.laneBounds);
        EXPECT_EQ(editor.velocityLane().isVisible(), c.lane);
        EXPECT_EQ(editor.velocityToggleButton().laneShown, c.lane);
    }

    // The toggle: a square of min(22, 26, roll width, roll height) in the roll's 26 x 26 corner;
    // rolls of 984 x 94, 20 x 94 and 984 x 10.
    for (const auto& size : { juce::Point<int>(1000, 300), juce::Point<int>(36, 300), juce::Point<int>(1000, 216) })
    {
        editor.setSize(size.x, size.y);
        const auto roll = editor.pianoRoll().getBounds();
        // The cases above end with the lane shown, so a height of 216 leaves the roll 216 - 16 -
        // 42 - 8 - 132 - 8 = 10 and the square shrinks to 10. A width of 36 leaves 36 - 16 = 20.
        const int side = std::min({ 22, 26, roll.getWidth(), roll.getHeight() });
        const int cornerWidth = std::min(26, roll.getWidth());
        const int cornerHeight = std::min(26, roll.getHeight());
        const auto corner = Box(roll.getRight() - cornerWidth, roll.getBottom() - cornerHeight, cornerWidth, cornerHeight);
        const auto toggle = editor.velocityToggleButton().getBounds();
        EXPECT_EQ(toggle.getWidth(), side) << roll.toString();
        EXPECT_EQ(toggle.getHeight(), side) << roll.toString();
        EXPECT_LE(std::abs(toggle.getCentreX() - corner.getCentreX()), 1) << roll.toString();
        EXPECT_LE(std::abs(toggle.getCentreY() - corner.getCentreY()), 1) << roll.toString();
        // JUCE paints the last child on top and offers it the mouse first.
        EXPECT_EQ(editor.getIndexOfChildComponent(&editor.velocityToggleButton()), editor.getNumChildComponents() - 1)
            << "in front of the roll";
    }
    EXPECT_EQ(editor.velocityToggleButton().getWidth(), 10) << "the last roll is 10 px high";

    // The lane's columns line up with the roll's note grid.
    editor.setSize(1000, 300);
    EXPECT_EQ(editor.velocityLane().valueLeft(), ui::sequencer::PianoRollComponent::keyColumnWidth);
    EXPECT_DOUBLE_EQ(editor.velocityLane().getPixelsPerTick(), editor.pianoRoll().pixelsPerTick());
}

TEST_F(DesktopMidiClipEditorViewTest, ThePlayheadTimerRunsOnlyWithAnEngineAnOpenClipAndTheEditorShowing)
{
    // A component counts as showing only inside a window on a display, hence this check and
    // addToDesktop below.
    ASSERT_FALSE(displayName().empty());
    window.addToDesktop(0);
    window.setVisible(true);
    const auto clip = makeClip();

    editor.open(clip);
    EXPECT_FALSE(editor.isPlayheadTimerRunning()) << "no engine";
    // Handing over the engine must start the timer by itself, without a second open.
    editor.setAuditionEngine(engine.get());
    EXPECT_TRUE(editor.isPlayheadTimerRunning());
    EXPECT_EQ(editor.playheadTimerInterval(), 1000 / 30);

    editor.setVisible(false);
    EXPECT_FALSE(editor.isPlayheadTimerRunning()) << "hidden";
    // open shows the hidden editor again, even for the clip it already holds.
    editor.open(clip);
    EXPECT_TRUE(editor.isPlayheadTimerRunning());
    // Opened in a hidden window: not showing, so no timer.
    editor.setVisible(false);
    window.setVisible(false);
    editor.open(clip);
    EXPECT_FALSE(editor.isPlayheadTimerRunning()) << "its window hidden";
    window.setVisible(true);
    editor.open(clip);
    EXPECT_TRUE(editor.isPlayheadTimerRunning());

    // Closed as the controller closes it: no clip, hidden.
    editor.setMidiClipId(0);
    editor.setVisible(false);
    EXPECT_FALSE(editor.isPlayheadTimerRunning());
    // Id 0 stands for no clip, so the timer stays off although an engine is set and the window is
    // visible.
    editor.open(0);
    EXPECT_FALSE(editor.isPlayheadTimerRunning()) << "no clip";
    editor.setAuditionEngine(nullptr);
    EXPECT_FALSE(editor.isPlayheadTimerRunning());
    window.removeFromDesktop();
}

TEST_F(DesktopMidiClipEditorViewTest, EscapeAsksToCloseAndIsConsumedEvenUnanswered)
{
    const juce::KeyPress escape(juce::KeyPress::escapeKey);
    // JUCE offers a key that was not consumed to the parent component, so Escape must return true
    // even with no owner to answer it, and other keys false.
    EXPECT_TRUE(editor.keyPressed(escape)) << "consumed without a callback";
    int closes = 0;
    editor.onCloseRequested = [&] { ++closes; };
    EXPECT_TRUE(editor.keyPressed(escape));
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(editor.keyPressed(juce::KeyPress('a')));
    EXPECT_FALSE(editor.keyPressed(juce::KeyPress(juce::KeyPress::returnKey)));
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(editor.getWantsKeyboardFocus());
}

TEST_F(DesktopMidiClipEditorViewTest, ItPaintsTheTimelineBackgroundInsideAOnePixelBorder)
{
    editor.setVisible(true);
    const auto image = editor.createComponentSnapshot(editor.getLocalBounds(), false);
    const auto background = theme.colour(ui::ThemeColourRole::timelineBackground);
    const auto border = theme.colour(ui::ThemeColourRole::timelineBorder);
    // With equal colours the pixel checks below could not tell the border from the background.
    ASSERT_NE(background, border);
    for (const auto& p : { juce::Point<int>(0, 0), juce::Point<int>(999, 150), juce::Point<int>(500, 299) })
        EXPECT_EQ(image.getPixelAt(p.x, p.y), border) << p.toString();
    // These points lie in the margin, where no child covers the background: y 296 is below the
    // children's end at 292 and above the border row at 299.
    for (const auto& p : { juce::Point<int>(1, 1), juce::Point<int>(4, 150), juce::Point<int>(500, 296) })
        EXPECT_EQ(image.getPixelAt(p.x, p.y), background) << p.toString();
}

TEST_F(DesktopMidiClipEditorViewTest, TheGridAndTheLaneCarryOverToTheNextClip)
{
    editor.setAuditionEngine(engine.get());
    const auto first = makeClip();
    const auto second = makeClip();
    editor.open(first);
    editor.pianoToolbar().onGridStep(-2);
    editor.velocityToggleButton().onClick();
    ASSERT_TRUE(editor.isVelocityLaneVisible());

    // The same closing steps as the controller's, so the settings have to survive a spell without
    // a clip.
    editor.setMidiClipId(0);
    editor.setVisible(false);
    editor.open(second);
    EXPECT_EQ(editor.getMidiClipId(), second);
    EXPECT_EQ(editor.getGrid(), sequencer::SongTimelineGrid::Quarter);
    EXPECT_EQ(editor.pianoToolbar().gridValueText, "1/4");
    // The roll must follow the toolbar's grid: a quarter note is 96 ticks, a fourth of a 384-tick
    // bar.
    EXPECT_EQ(editor.pianoRoll().getSnapTicks(), 96);
    EXPECT_TRUE(editor.isVelocityLaneVisible());
    EXPECT_TRUE(editor.velocityLane().isVisible());
}

} // namespace
} // namespace nolk::test
