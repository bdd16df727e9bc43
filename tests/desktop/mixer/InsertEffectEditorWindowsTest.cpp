// The floating editors of built-in inserts, opened through the real controller: one window per
// effect and one unpinned at a time, the header's drag, keys, layout and categories, BYPASS
// and PIN as undo steps, and windows following undo and redo.
#include "tests/desktop/mixer/InsertEffectEditorFixture.h"

#include "runtime/ProjectSession.h"

#include <memory>
#include <string>
#include <vector>

namespace nolk::test
{
namespace
{

using domain::InsertEffectType;

// Adds nothing to the shared fixture; it gives these tests a suite name of their own.
class InsertEffectEditorWindowsTest : public InsertEffectEditorFixture
{
};

// Follows windows by their address: the same pointer means the window was reused, and a null
// windowOf means it was destroyed.
TEST_F(InsertEffectEditorWindowsTest, EachEffectHasOneWindowAndOnlyPinnedOnesSurviveAnother)
{
    const auto reverb = addToMaster(InsertEffectType::reverb);
    const auto delay = addToMaster(InsertEffectType::delay);

    auto* first = open(reverb);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->getName(), "MASTER");
    EXPECT_FALSE(first->isUsingNativeTitleBar());
    EXPECT_EQ(first->getTitleBarHeight(), 0);
    EXPECT_FALSE(first->isResizable());
    EXPECT_EQ(first->getBounds().getWidth(), 560);
    EXPECT_EQ(first->getBounds().getHeight(), 372);
    // The content has the window's full size, so no space is lost to a frame or a title bar.
    EXPECT_EQ(first->getContent()->getBounds(), juce::Rectangle<int>(0, 0, 560, 372));
    const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    // One pixel is allowed because halving an odd size rounds.
    EXPECT_LE(first->getBounds().getCentre().getDistanceFrom(screen.getCentre()), 1) << "centred";

    // Opened again, even after Escape: the same window, where the user left it.
    first->setTopLeftPosition(30, 40);
    first->getContent()->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey));
    EXPECT_FALSE(first->isVisible());
    EXPECT_EQ(open(reverb), first);
    EXPECT_EQ(holder().getWindows().size(), 1u);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->getPosition(), juce::Point<int>(30, 40));

    // Another effect's editor replaces an unpinned one ...
    auto* second = open(delay);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(holder().getWindows().size(), 1u);
    // The reverb's window is gone, so first must not be used again; the reverb opened later is a
    // new window.
    EXPECT_EQ(windowOf(reverb), nullptr);

    // ... but not a pinned one.
    clickPin(*second);
    ASSERT_TRUE(second->isPinned());
    auto* third = open(reverb);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(holder().getWindows().size(), 2u);
    // The pinned window was opened first and stays at the front of the list; the new one is added
    // behind it.
    EXPECT_EQ(holder().getWindows().front().get(), second);
    EXPECT_TRUE(second->isVisible());
    EXPECT_TRUE(third->isVisible());
}

// Opening must do nothing in three cases: an effect that is a hosted plugin, an id the chain does
// not hold, and a pad without such an insert.
TEST_F(InsertEffectEditorWindowsTest, MissingAndHostedEffectsOpenNothing)
{
    domain::ExternalPluginInsertState plugin;
    plugin.name = "Space Echo";
    plugin.formatName = "VST3";
    plugin.identifier = "space-echo";
    plugin.fileOrIdentifier = "/plugins/SpaceEcho.vst3";
    ASSERT_TRUE(session().addExternalPluginInsert(master, plugin));
    const auto hosted = session().insertChainFor(master)->effects.back().id;

    holder().open(master, "MASTER", hosted);
    holder().open(master, "MASTER", "no-such-insert");
    holder().open(runtime::MixerInsertTarget::pad(domain::PadTrackId(domain::GroupId { 9 }, 1)), "PAD", "x");
    EXPECT_TRUE(holder().getWindows().empty());
    // For a hosted plugin the display name is the plugin's own name.
    EXPECT_EQ(Holder::effectDisplayName(session().insertChainFor(master)->effects.back()), "Space Echo");
}

// The header is 44 px high. Row 43 is its last and moves the window, while row 44 is the first one
// below it and does not.
TEST_F(InsertEffectEditorWindowsTest, TheHeaderBandDragsTheWindow)
{
    auto* window = open(addToMaster(InsertEffectType::reverb));
    ASSERT_NE(window, nullptr);
    auto& content = *window->getContent();
    struct Case
    {
        int pressY;
        bool moves;
    };
    for (const auto& each : { Case { 20, true }, Case { 43, true }, Case { 44, false } })
    {
        SCOPED_TRACE(each.pressY);
        window->setTopLeftPosition(100, 100);
        // Waits for the native window itself to arrive, since the real mouse is aimed at screen
        // positions and would otherwise press in the wrong place.
        ASSERT_TRUE(InProcessGuiTest::pumpUntil(
            [&] { return window->getPeer()->getBounds().getPosition() == juce::Point<int>(100, 100); }));
        // The system's own mouse: a moved window follows the pointer's screen position.
        const auto start = content.localPointToGlobal(juce::Point<int>(250, each.pressY));
        ASSERT_TRUE(InProcessGuiTest::screenInput().moveTo({ start.x, start.y }));
        // Each input is waited for before the next is sent, because the system delivers mouse
        // events with a delay.
        ASSERT_TRUE(InProcessGuiTest::pumpUntil([&] { return content.isMouseOver(); }));
        ASSERT_TRUE(InProcessGuiTest::screenInput().press());
        ASSERT_TRUE(InProcessGuiTest::pumpUntil([&] { return content.isMouseButtonDown(); }));
        ASSERT_TRUE(InProcessGuiTest::screenInput().moveTo({ start.x + 50, start.y + 40 }));
        if (each.moves)
        {
            // The pointer moves by 50 and 40, taking the window from 100, 100 to 150, 140. A
            // window that must stay still has nothing to wait for and is checked after the
            // release.
            EXPECT_TRUE(InProcessGuiTest::pumpUntil([&] { return window->getPosition() == juce::Point<int>(150, 140); }));
        }
        ASSERT_TRUE(InProcessGuiTest::screenInput().release());
        EXPECT_TRUE(InProcessGuiTest::pumpUntil([&] { return ! content.isMouseButtonDown(); }));
        InProcessGuiTest::pumpPendingMessages();
        // Checked after the release and the remaining messages, so a late drag event would also be
        // noticed. The button must be up before the next case presses it.
        EXPECT_EQ(window->getPosition(), each.moves ? juce::Point<int>(150, 140) : juce::Point<int>(100, 100));
    }
}

// Plain space goes to the transport, Escape closes, and the other keys tried here go to the
// shortcut handler.
TEST_F(InsertEffectEditorWindowsTest, KeysGoToTheTransportTheShortcutsOrCloseTheWindow)
{
    std::vector<juce::String> calls;
    // Returning true tells the window that the key was used, which is what the key calls below
    // expect back.
    holder().onTogglePlayback = [&] {
        calls.push_back("play");
        return true;
    };
    holder().onShortcutKey = [&](const juce::KeyPress& key) {
        calls.push_back("shortcut " + key.getTextDescription());
        return true;
    };
    auto* window = open(addToMaster(InsertEffectType::reverb));
    ASSERT_NE(window, nullptr);
    auto& content = *window->getContent();
    ASSERT_TRUE(InProcessGuiTest::focusWindow(*window));
    content.grabKeyboardFocus();
    ASSERT_TRUE(content.hasKeyboardFocus(false));

    auto input = inputTo(*window);
    EXPECT_TRUE(input.key(juce::KeyPress(juce::KeyPress::spaceKey)));
    EXPECT_TRUE(input.key(juce::KeyPress('z', juce::ModifierKeys::commandModifier, 0)));
    // With Shift held, space is no longer the transport key and goes to the shortcuts.
    EXPECT_TRUE(input.key(juce::KeyPress(juce::KeyPress::spaceKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_EQ(calls, (std::vector<juce::String> { "play", "shortcut ctrl + Z", "shortcut shift + spacebar" }));
    // Sent to the window instead of its content: a key that lands there takes the same way.
    EXPECT_TRUE(window->keyPressed(juce::KeyPress('k')));
    EXPECT_EQ(calls.back(), "shortcut K");

    // Escape hides and unpins, without a step.
    clickPin(*window);
    // Counted after the click on PIN, which is a step itself, so the comparison below sees only
    // what closing adds.
    const auto steps = undoNames().size();
    ASSERT_TRUE(window->isAlwaysOnTop());
    content.grabKeyboardFocus();
    // The input is taken afresh here, as pinning has given the window a new native window.
    EXPECT_TRUE(inputTo(*window).key(juce::KeyPress(juce::KeyPress::escapeKey)));
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(window->isPinned());
    EXPECT_FALSE(window->isAlwaysOnTop());
    EXPECT_FALSE(content.getPinToggle().isActive());
    // Closing clears the pin without an undo step, although a click on PIN makes one.
    EXPECT_EQ(undoNames().size(), steps);

    // The close button does the same; reopened, the window is unpinned.
    open(window->getEffectId());
    clickPin(*window);
    inputTo(*window).click(centreInWindow(*window, content.getCloseButton()));
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(window->isPinned());
    open(window->getEffectId());
    EXPECT_FALSE(window->isPinned());
    EXPECT_FALSE(content.getPinToggle().isActive());
}

// Pinning gives the window a new native window, whose first focus event focuses the window
// itself: the Content must still get the keys, so Escape closes the pinned editor.
TEST_F(InsertEffectEditorWindowsTest, APinnedWindowFocusedAgainStillClosesOnEscape)
{
    // This handler accepts whatever key it gets. If Escape went to it, the key would count as used
    // but the window would stay open, and the checks below would fail.
    holder().onShortcutKey = [](const juce::KeyPress&) { return true; };
    auto* window = open(addToMaster(InsertEffectType::reverb));
    ASSERT_NE(window, nullptr);
    auto& content = *window->getContent();
    ASSERT_TRUE(InProcessGuiTest::focusWindow(*window));
    clickPin(*window);
    ASSERT_TRUE(window->isAlwaysOnTop());

    // The new native window's first focus event, as the display sends it.
    ASSERT_TRUE(InProcessGuiTest::focusWindow(*window));
    // Called by hand so that the focus event surely arrives; the window must pass the focus on to
    // its content.
    window->getPeer()->handleFocusGain();
    EXPECT_TRUE(content.hasKeyboardFocus(false));

    EXPECT_TRUE(inputTo(*window).key(juce::KeyPress(juce::KeyPress::escapeKey)));
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(window->isPinned());
}

// The expected bounds are worked out from the edges of the 560 x 372 content, first at full size
// and then in one too small to hold the parts.
TEST_F(InsertEffectEditorWindowsTest, TheContentLaysOutItsHeaderCategoryAndPanel)
{
    auto* window = open(addToMaster(InsertEffectType::reverb));
    ASSERT_NE(window, nullptr);
    auto& content = *window->getContent();
    EXPECT_EQ(content.getCloseButton().getBounds(), juce::Rectangle<int>(10, 6, 28, 32));
    // The switches are laid out from the right: 560 - 10 - 76 = 474 for PIN, then 474 - 6 - 104 =
    // 364 for BYPASS. The title ends at 354, 10 px before it.
    EXPECT_EQ(content.getPinToggle().getBounds(), juce::Rectangle<int>(474, 7, 76, 30));
    EXPECT_EQ(content.getBypassToggle().getBounds(), juce::Rectangle<int>(364, 7, 104, 30));
    EXPECT_EQ(content.getTitleArea(), juce::Rectangle<int>(54, 0, 300, 44));
    EXPECT_EQ(content.getCategoryArea(), juce::Rectangle<int>(18, 56, 524, 18));
    ASSERT_NE(content.getActivePanel(), nullptr);
    // The category ends at 56 + 18 = 74; 10 px below it the panel begins at 84 and leaves 12 px at
    // the bottom: 372 - 84 - 12 = 276.
    EXPECT_EQ(content.getActivePanel()->getBounds(), juce::Rectangle<int>(18, 84, 524, 276));
    EXPECT_TRUE(content.getActivePanel()->isVisible());
    // The overlay covers the whole content but stays hidden, so it hides nothing until a menu is
    // shown.
    EXPECT_EQ(content.getAutomationMenuOverlay().getBounds(), content.getLocalBounds());
    EXPECT_FALSE(content.getAutomationMenuOverlay().isVisible());
    EXPECT_EQ(content.getCloseButton().getTooltip(), "Close");
    EXPECT_EQ(content.getBypassToggle().getTooltip(), "Bypass");
    EXPECT_EQ(content.getPinToggle().getTooltip(), "Pin window");

    int shownPanels = 0;
    for (auto* child : content.getChildren())
        if (auto* panel = dynamic_cast<desktop::effects::InsertEffectKnobPanel*>(child))
        {
            // The other panels remain children of the content, with empty bounds, so changing the
            // type only has to lay out and show a different one.
            if (panel != content.getActivePanel())
            {
                EXPECT_TRUE(panel->getBounds().isEmpty());
            }
            shownPanels += panel->isVisible() ? 1 : 0;
        }
    EXPECT_EQ(shownPanels, 1);

    // Smaller contents shrink every part, never below nothing.
    content.setSize(200, 60);
    EXPECT_EQ(content.getTitleArea(), juce::Rectangle<int>(54, 0, 0, 44));
    EXPECT_EQ(content.getCategoryArea(), juce::Rectangle<int>(18, 56, 164, 0));
    EXPECT_EQ(content.getActivePanel()->getBounds(), juce::Rectangle<int>(18, 56, 164, 0));
}

// One type for each category text, compared with the knobs in order. The number of labels also
// checks how many slots a type shows.
TEST_F(InsertEffectEditorWindowsTest, EachTypeShowsItsCategoryAndKnobs)
{
    struct Case
    {
        InsertEffectType type;
        const char* category;
        std::vector<juce::String> labels;
    };
    const Case cases[] = {
        { InsertEffectType::reverb, "REVERB", { "MIX", "SIZE", "DAMPING", "WIDTH" } },
        { InsertEffectType::tapeDelay, "DELAY", { "MIX", "TIME", "FEEDBACK", "TONE", "FLUTTER" } },
        { InsertEffectType::phaser, "MODULATION", { "AMOUNT", "MIX" } },
        { InsertEffectType::drumCompressor, "DYNAMICS", { "THRESHOLD", "RATIO", "ATTACK", "RELEASE", "GAIN" } },
        { InsertEffectType::eqMid, "EQUALIZER", { "GAIN", "FREQ", "Q" } },
        { InsertEffectType::vinylSim, "VINYL SIM", { "AMOUNT", "NOISE", "WOW", "TONE" } },
        { InsertEffectType::filterBandPass, "FILTER", { "CUTOFF", "RESONANCE" } },
    };
    for (const auto& each : cases)
    {
        SCOPED_TRACE(each.category);
        // Each round's window replaces the last one, as none is pinned, so the pointers hold for a
        // single round.
        auto* window = open(addToMaster(each.type));
        ASSERT_NE(window, nullptr);
        auto& content = *window->getContent();
        EXPECT_EQ(Content::categoryText(each.type), each.category);
        auto* panel = content.getActivePanel();
        ASSERT_NE(panel, nullptr);
        std::vector<juce::String> labels;
        for (int slot = 0; slot < panel->getVisibleCount(); ++slot)
            labels.push_back(panel->label(slot).getText());
        EXPECT_EQ(labels, each.labels);
        // The insert just added is the last in the chain, so these are its stored values; the
        // knobs must show them slot by slot.
        const auto& params = session().insertChainFor(master)->effects.back().params;
        for (int slot = 0; slot < panel->getVisibleCount(); ++slot)
            EXPECT_FLOAT_EQ(panel->knob(slot).getValue(), params[static_cast<std::size_t>(slot)]);
    }
    for (const auto type : { InsertEffectType::pitch, InsertEffectType::pitchFree, InsertEffectType::timeStretch,
                             InsertEffectType::stutter, static_cast<InsertEffectType>(77) })
        EXPECT_EQ(Content::categoryText(type), "INSERT EFFECT") << static_cast<int>(type);
}

// Bypassing and enabling are separate named steps, and the toggle must follow the session whether
// the change comes from a click, an undo or a refusal.
TEST_F(InsertEffectEditorWindowsTest, BypassIsAnUndoStepAndARefusalChangesNothing)
{
    const auto reverb = addToMaster(InsertEffectType::reverb);
    auto* window = open(reverb);
    ASSERT_NE(window, nullptr);
    auto& toggle = window->getContent()->getBypassToggle();

    clickBypass(*window);
    EXPECT_TRUE(session().insertChainFor(master)->effects.front().bypassed);
    EXPECT_TRUE(toggle.isActive());
    EXPECT_EQ(undoNames().back(), "Bypass Reverb insert");
    clickBypass(*window);
    EXPECT_FALSE(session().insertChainFor(master)->effects.front().bypassed);
    EXPECT_FALSE(toggle.isActive());
    EXPECT_EQ(undoNames().back(), "Enable Reverb insert");

    // Takes back the last step, which was enabling, so the insert is bypassed again. The refusal
    // below needs it in this state.
    ASSERT_TRUE(impl().undoFromUi());
    EXPECT_TRUE(session().insertChainFor(master)->effects.front().bypassed);
    EXPECT_TRUE(toggle.isActive()) << "the window follows the undo";

    // With 32 other inserts active, enabling is refused: no step, the toggle stays on.
    for (std::uint16_t pad = 1; pad <= 16; ++pad)
        for (std::uint16_t group = 1; group <= 2; ++group)
            ASSERT_TRUE(session().addInsertEffect(runtime::MixerInsertTarget::pad(
                                                      domain::PadTrackId(domain::GroupId { group }, pad)),
                                                  InsertEffectType::delay));
    // The loops add 16 x 2 = 32 active inserts. The names are kept as a whole list, so a step that
    // was renamed or replaced would show as well as an added one.
    const auto steps = undoNames();
    // The bypassed reverb does not count among the active inserts, but enabling it would make 33.
    clickBypass(*window);
    EXPECT_TRUE(session().insertChainFor(master)->effects.front().bypassed);
    EXPECT_TRUE(toggle.isActive());
    EXPECT_EQ(undoNames(), steps);
    // A refused change must also close the undo gesture it began, or later changes would fall into
    // it.
    EXPECT_FALSE(Access::projectUndoGesture(impl()).isProjectGestureOpen());
}

// The pin belongs to the window and not to the project, yet it takes part in the same undo
// history. Window state, always-on-top and toggle must agree after each move.
TEST_F(InsertEffectEditorWindowsTest, PinIsAnUndoStepThatUndoAndRedoFollow)
{
    auto* window = open(addToMaster(InsertEffectType::reverb));
    ASSERT_NE(window, nullptr);
    auto& toggle = window->getContent()->getPinToggle();

    clickPin(*window);
    EXPECT_TRUE(window->isPinned());
    EXPECT_TRUE(window->isAlwaysOnTop());
    EXPECT_TRUE(toggle.isActive());
    EXPECT_EQ(undoNames().back(), "Change PIN to ON for Reverb insert");

    struct Step
    {
        bool undo;
        bool pinnedAfter;
    };
    for (const auto& step : { Step { true, false }, Step { false, true }, Step { true, false } })
    {
        ASSERT_TRUE(step.undo ? impl().undoFromUi() : impl().redoFromUi());
        EXPECT_EQ(window->isPinned(), step.pinnedAfter);
        EXPECT_EQ(window->isAlwaysOnTop(), step.pinnedAfter);
        EXPECT_EQ(toggle.isActive(), step.pinnedAfter);
    }
    // The last move in the loop was an undo, so the window is pinned again first; only then does
    // the click turn the pin off.
    ASSERT_TRUE(impl().redoFromUi());
    clickPin(*window);
    EXPECT_EQ(undoNames().back(), "Change PIN to OFF for Reverb insert");
}

// A pin step can outlive its window. Undoing it must then count as done, so that the project steps
// beneath it can still be reached.
TEST_F(InsertEffectEditorWindowsTest, APinStepOfADestroyedWindowUndoesAsNothingAndKeepsTheHistory)
{
    const auto reverb = addToMaster(InsertEffectType::reverb);
    const auto delay = addToMaster(InsertEffectType::delay);
    auto* first = open(reverb);
    ASSERT_NE(first, nullptr);
    clickBypass(*first); // a project step
    clickPin(*first);
    // Closing hides and unpins the window but leaves its pin step in the history. Being unpinned,
    // it is destroyed when the delay's editor opens.
    first->closeButtonPressed();
    ASSERT_NE(open(delay), nullptr);
    ASSERT_EQ(windowOf(reverb), nullptr) << "closed, so no longer pinned, so destroyed";
    ASSERT_EQ(undoNames(), (std::vector<juce::String> { "Bypass Reverb insert", "Change PIN to ON for Reverb insert" }));

    EXPECT_TRUE(impl().undoFromUi());
    EXPECT_EQ(undoNames(), std::vector<juce::String> { "Bypass Reverb insert" });
    // The first undo took only the pin step; the bypass below it is untouched.
    EXPECT_TRUE(session().insertChainFor(master)->effects.front().bypassed);
    EXPECT_TRUE(impl().undoFromUi()) << "the project step below still undoes";
    EXPECT_FALSE(session().insertChainFor(master)->effects.front().bypassed);
    EXPECT_TRUE(impl().redoFromUi());
    // The second redo is the pin step, which again finds no window and must still succeed, leaving
    // both steps in the list.
    EXPECT_TRUE(impl().redoFromUi());
    EXPECT_EQ(undoNames().size(), 2u);
}

// The window is tied to its effect by id: if the id disappears the window hides, and if the id
// comes back with another type the window changes its panel.
TEST_F(InsertEffectEditorWindowsTest, WindowsFollowUndoThatRemovesOrRetypesTheirEffect)
{
    // An insert added as a project step, its editor open.
    Access::projectUndoGesture(impl()).beginProjectSnapshotUndoGesture("Add Reverb insert");
    // Adding through the session makes no undo step on its own, so the add is enclosed in a
    // gesture to get one.
    const auto reverb = addToMaster(InsertEffectType::reverb);
    Access::projectUndoGesture(impl()).finishProjectSnapshotUndoGesture({});
    auto* window = open(reverb);
    ASSERT_NE(window, nullptr);

    ASSERT_TRUE(impl().undoFromUi());
    EXPECT_FALSE(window->isVisible()) << "its effect is gone";
    // The window is kept, so the pointer stays valid and a later open can show it again.
    EXPECT_EQ(windowOf(reverb), window) << "hidden, not destroyed";
    ASSERT_TRUE(impl().redoFromUi());
    EXPECT_FALSE(window->isVisible()) << "stays hidden until opened again";
    EXPECT_EQ(open(reverb), window);

    // The same id changes type: the window shows the new panel and category.
    auto chain = *session().insertChainFor(master);
    chain.effects.front().type = InsertEffectType::drumCompressor;
    // The parameters are replaced together with the type, because the same slots mean something
    // else in another effect.
    chain.effects.front().params = domain::defaultInsertEffectParams(InsertEffectType::drumCompressor);
    Access::projectUndoGesture(impl()).beginProjectSnapshotUndoGesture("Change insert");
    ASSERT_TRUE(session().setInsertChain(master, chain));
    Access::projectUndoGesture(impl()).finishProjectSnapshotUndoGesture({});
    // The window can follow only while the id stays the same, so this is made sure before the
    // undo.
    ASSERT_EQ(session().insertChainFor(master)->effects.front().id, reverb);

    auto& content = *window->getContent();
    ASSERT_TRUE(impl().undoFromUi());
    EXPECT_EQ(content.getEffect().type, InsertEffectType::reverb);
    // The reverb shows four knobs and the compressor five, so the count tells which panel is
    // active after each move.
    EXPECT_EQ(content.getActivePanel()->getVisibleCount(), 4);
    ASSERT_TRUE(impl().redoFromUi());
    EXPECT_EQ(content.getEffect().type, InsertEffectType::drumCompressor);
    EXPECT_EQ(Content::categoryText(content.getEffect().type), "DYNAMICS");
    ASSERT_NE(content.getActivePanel(), nullptr);
    EXPECT_EQ(content.getActivePanel()->getVisibleCount(), 5);
    EXPECT_EQ(content.getActivePanel()->label(0).getText(), "THRESHOLD");
    EXPECT_TRUE(content.getActivePanel()->isVisible());
}

// Setting an unchanged tick must not refresh the editors. A knob value changed by hand serves as
// the mark that a refresh would wipe out.
TEST_F(InsertEffectEditorWindowsTest, TheSameTickAgainTouchesNoWindow)
{
    auto* window = open(addToMaster(InsertEffectType::reverb));
    ASSERT_NE(window, nullptr);
    auto& content = *window->getContent();
    auto& size = content.getActivePanel()->knob(1);
    // The refresh later has to bring back this stored value; SIZE has no lane, so the tick itself
    // does not change it.
    ASSERT_FLOAT_EQ(size.getValue(), 0.5f);

    Access::ui(impl()).setAutomationPlaybackTick(std::int64_t { 96 });
    EXPECT_EQ(content.getAutomationPlaybackTick(), std::optional<std::int64_t>(96));
    size.setValue(0.9f); // a stand-in for anything a window shows
    Access::ui(impl()).setAutomationPlaybackTick(std::int64_t { 96 });
    // The mark is still there, so the repeated tick was not passed on as a refresh.
    EXPECT_FLOAT_EQ(size.getValue(), 0.9f);
    Access::ui(impl()).setAutomationPlaybackTick(std::int64_t { 192 });
    EXPECT_FLOAT_EQ(size.getValue(), 0.5f) << "a new tick shows the values again";
    // An empty tick means there is no playback position, and it must reach the content as well.
    Access::ui(impl()).setAutomationPlaybackTick(std::nullopt);
    EXPECT_EQ(content.getAutomationPlaybackTick(), std::nullopt);

    // A window opened later takes the holder's tick.
    holder().setAutomationPlaybackTick(std::int64_t { 384 });
    // Hides the window directly, without Escape. It still exists, so open shows the same one and
    // content stays valid.
    content.getParentComponent()->setVisible(false);
    open(window->getEffectId());
    EXPECT_EQ(content.getAutomationPlaybackTick(), std::optional<std::int64_t>(384));
}

} // namespace
} // namespace nolk::test
