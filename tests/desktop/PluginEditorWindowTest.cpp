// A hosted plug-in's editor window with the application's own chrome, over real Test Gain and
// Test Synth instances the host prepared: layout, sizes, keys, BYPASS, PIN and its undo steps,
// the grip, native audio drags, names and the liveness check.
#include "tests/desktop/PluginEditorWindowFixture.h"
#include "tests/desktop/PluginInstanceDouble.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/XDisplayInspection.h"

#include "desktop/commands/DesktopWindowPinUndo.h"
#include "desktop/pluginhost/SafeProcessorName.h"
#include "ui/theme/ThemeSettings.h"

#include <stdexcept>

namespace nolk::test
{
namespace
{

// These tests open editor windows over prepared inserts or in-process doubles, act on them by
// direct calls, input through the window's peer or the real screen pointer, and then compare
// bounds, callback records, undo names and log lines. What the window reports comes back through
// lambdas in Callbacks, which write to locals of the test; those locals are declared before the
// window so that they outlive it. The undo history and the captured log belong to the fixture, so
// a test clears the log where it needs lines from one action alone. Input through a peer comes
// after showFromHost, and a window is destroyed before another is opened over the same instance.
TEST_F(PluginEditorWindowTest, TheHeaderLaysOutItsControlsTitleEditorAndGrip)
{
    ASSERT_TRUE(prepareInsert("fx-gain", gainState));
    host.prepareExternalInstrument("pad-instrument:synth", synthState, 48000.0, 256, 2);

    struct Case
    {
        const char* effectId;
        bool withBypass;
        int width;
        int height;
        juce::Rectangle<int> close;
        juce::Rectangle<int> pin;
        juce::Rectangle<int> bypass; // empty when hidden
        juce::Rectangle<int> title;
        juce::Rectangle<int> editor;
        juce::Rectangle<int> grip;
    };
    // At 800 wide PIN ends at 714 + 76 = 790, 10 short of the edge; BYPASS ends at 604 + 104 =
    // 708, 6 before PIN; the title runs from 54 to 594, 10 before BYPASS. Without BYPASS the title
    // reaches 704, 10 before PIN. The editor takes what is below the 44 of the header: 600 - 44 =
    // 556.
    const Case cases[] = {
        { "fx-gain", true, 800, 600, { 10, 6, 28, 32 }, { 714, 7, 76, 30 }, { 604, 7, 104, 30 }, { 54, 0, 540, 44 },
          { 0, 44, 800, 556 }, { 770, 570, 30, 30 } },
        { "pad-instrument:synth", false, 800, 600, { 10, 6, 28, 32 }, { 714, 7, 76, 30 }, {}, { 54, 0, 650, 44 },
          { 0, 44, 800, 556 }, { 770, 570, 30, 30 } },
        { "fx-gain", true, 360, 264, { 10, 6, 28, 32 }, { 274, 7, 76, 30 }, { 164, 7, 104, 30 }, { 54, 0, 100, 44 },
          { 0, 44, 360, 220 }, { 330, 234, 30, 30 } },
        // Too small for the toggles: they shrink to what is left, never below nothing.
        { "fx-gain", true, 100, 30, { 10, 6, 28, 18 }, { 14, 7, 76, 16 }, { 10, 7, 0, 16 }, { 54, 0, 0, 30 },
          { 0, 44, 100, 0 }, { 70, 0, 30, 30 } },
    };
    for (const auto& each : cases)
    {
        SCOPED_TRACE(juce::String(each.effectId) + " " + juce::String(each.width) + "x" + juce::String(each.height));
        Callbacks callbacks;
        // The presence of a setter is what shows BYPASS; the callback is never invoked here, as no
        // case clicks it.
        if (each.withBypass)
            callbacks.setBypassed = [](bool) { return true; };
        // The window lives for one pass of the loop, so the two later Test Gain cases open over an
        // instance whose earlier editor is already gone.
        auto window = openWindow(each.effectId, callbacks);
        ASSERT_NE(window, nullptr);
        auto& content = *window->getContent();
        // The content is sized directly because the window's own limits stop at 360 x 264, and the
        // last case needs 100 x 30.
        content.setSize(each.width, each.height);

        EXPECT_EQ(childNamed(content, "Close")->getBounds(), each.close);
        EXPECT_EQ(childNamed(content, "PIN")->getBounds(), each.pin);
        EXPECT_EQ(childNamed(content, "BYPASS")->isVisible(), each.withBypass);
        EXPECT_EQ(childNamed(content, "BYPASS")->getBounds(), each.bypass);
        EXPECT_EQ(content.getTitleArea(), each.title);
        ASSERT_NE(content.getEditor(), nullptr);
        EXPECT_EQ(content.getEditor()->getBounds(), each.editor);
        EXPECT_EQ(Access::resizeHandle(content).getBounds(), each.grip);
        // The grip covers the editor's bottom right corner, for example 770, 570 to 800, 600.
        // Later children are painted on top and hit first, so an editor added after the grip would
        // swallow its mouse presses.
        EXPECT_EQ(content.getChildren().getLast(), &Access::resizeHandle(content)) << "the grip stays above the editor";
    }
}

// Window sizes are derived from an editor measured on its own beforehand, so the expectations hold
// whatever size the plug-in or the framework picks.
TEST_F(PluginEditorWindowTest, TheWindowIsTheEditorWithTheHeaderAbove)
{
    ASSERT_TRUE(prepareInsert("fx-gain", gainState));
    const auto noEditor = knownVariant("Test Gain No Editor");
    ASSERT_TRUE(prepareInsert("fx-no-editor", noEditor, 0, 1));

    // The plug-in's own editor at its own size.
    juce::Rectangle<int> ownEditor;
    {
        // createEditorIfNeeded hands back the active editor when there is one, and the caller owns
        // the result. The inner block deletes this one before the window opens; otherwise both
        // could end up with the same editor.
        std::unique_ptr<juce::AudioProcessorEditor> alone(slotOf("fx-gain")->instance->createEditorIfNeeded());
        ASSERT_NE(alone, nullptr);
        ownEditor = alone->getLocalBounds();
    }
    ASSERT_FALSE(ownEditor.isEmpty());
    auto gainWindow = openWindow("fx-gain", {});
    EXPECT_EQ(gainWindow->getWidth(), ownEditor.getWidth());
    EXPECT_EQ(gainWindow->getHeight(), ownEditor.getHeight() + 44);
    // The null cast shows that the window took the plug-in's own editor and not the generic
    // fallback.
    EXPECT_EQ(dynamic_cast<juce::GenericAudioProcessorEditor*>(gainWindow->getContent()->getEditor()), nullptr);
    EXPECT_FALSE(gainWindow->isVisible()) << "shown only by the host";
    EXPECT_FALSE(gainWindow->isAlwaysOnTop());
    EXPECT_FALSE(gainWindow->isUsingNativeTitleBar());
    EXPECT_EQ(gainWindow->getTitleBarHeight(), 0);
    const auto* limits = gainWindow->getConstrainer();
    ASSERT_NE(limits, nullptr);
    // The rectangle is just a carrier for four numbers: minimum width and height, then maximum
    // width and height. One comparison then prints all four on failure. The minimum height of 264
    // is the 44 of the header plus 220 for the editor.
    EXPECT_EQ(juce::Rectangle<int>(limits->getMinimumWidth(), limits->getMinimumHeight(), limits->getMaximumWidth(),
                                   limits->getMaximumHeight()),
              juce::Rectangle<int>(360, 264, 4096, 4096));

    // Without an editor of its own: the framework's generic one, within its limits.
    auto genericWindow = openWindow("fx-no-editor", {});
    auto* generic = dynamic_cast<juce::GenericAudioProcessorEditor*>(genericWindow->getContent()->getEditor());
    ASSERT_NE(generic, nullptr);
    const auto* genericLimits = generic->getConstrainer();
    EXPECT_EQ(juce::Rectangle<int>(genericLimits->getMinimumWidth(), genericLimits->getMinimumHeight(),
                                   genericLimits->getMaximumWidth(), genericLimits->getMaximumHeight()),
              juce::Rectangle<int>(220, 300, 1000, 10000));
    {
        juce::GenericAudioProcessorEditor alone(*slotOf("fx-no-editor")->instance);
        // The same limits go on the reference editor before it is measured, because applying
        // limits may change its size.
        alone.setResizeLimits(220, 300, 1000, 10000);
        // The generic editor may be as narrow as 220, so the window's minimum of 360 can win. The
        // height needs no such maximum: at least 300 + 44 = 344 is already above 264.
        EXPECT_EQ(genericWindow->getWidth(), std::max(360, alone.getWidth()));
        EXPECT_EQ(genericWindow->getHeight(), alone.getHeight() + 44);
    }

    // A hosted editor reports at least some size; an editor of none gets the default.
    PluginInstanceDouble zeroSize({ {}, false, false, true });
    auto zeroWindow = openWindowOver(zeroSize, "fx-zero", {});
    // The empty editor is still the one hosted; only the window's size is replaced, by 720 x 420
    // plus the 44 of the header.
    EXPECT_EQ(zeroWindow->getContent()->getEditor()->getParentComponent(), zeroWindow->getContent());
    EXPECT_EQ(zeroWindow->getWidth(), 720);
    EXPECT_EQ(zeroWindow->getHeight(), 464);
}

// A plug-in's framework may run its view on a thread of its own until the view is attached, which
// showing the window does: nothing of a window's placing or sizing reaches the view before that.
TEST_F(PluginEditorWindowTest, TheViewIsAttachedBeforeAnySizeReachesIt)
{
    std::vector<std::string> viewCalls;
    // With viewCalls set, the double builds an editor that records a size only while its top-level
    // component has a peer, and records the attachment when it first shows.
    PluginInstanceDouble plugin({ .viewCalls = &viewCalls });
    auto window = openWindowOver(plugin, "fx-view", {});
    // This resizes the editor too, so a window that was already on the desktop would leave a size
    // entry here.
    window->setBounds(100, 100, 700, 500);
    EXPECT_EQ(viewCalls, std::vector<std::string> {}) << "the view was called before it was attached";

    window->showFromHost();
    window->setSize(800, 600);
    // The bounds given while hidden arrive as one size right after the attachment. The editor is 8
    // narrower and 52 shorter than the window: 44 for the header, and 8 each way between window
    // and content. So 700 x 500 gives 692 x 448, and 800 x 600 gives 792 x 548.
    EXPECT_EQ(viewCalls, (std::vector<std::string> { "attach", "size 692x448", "size 792x548" }));
}

// The probe builds editors in its own process only, so this variant passes it; the second
// window of this process then gets the generic editor.
TEST_F(PluginEditorWindowTest, AnEditorThatFailsToBuildFallsBackToTheGenericEditor)
{
    const auto failingLater = knownVariant("Test Gain Throw On Fourth Editor");
    ASSERT_TRUE(prepareInsert("fx-later", failingLater));

    auto first = openWindow("fx-later", {});
    ASSERT_NE(first->getContent()->getEditor(), nullptr);
    EXPECT_EQ(dynamic_cast<juce::GenericAudioProcessorEditor*>(first->getContent()->getEditor()), nullptr);
    // The first window has to go before the second opens, so that an editor must be built again
    // and the failure can happen. Clearing the log next leaves just the lines of that second
    // attempt.
    first.reset();
    log.clear();

    auto second = openWindow("fx-later", {});
    EXPECT_NE(dynamic_cast<juce::GenericAudioProcessorEditor*>(second->getContent()->getEditor()), nullptr);
    // The expected line is the same text as the prefix, so equality also proves that the failure
    // was logged once and that nothing follows the message.
    EXPECT_EQ(log.linesStartingWith("Nolk Studio VST runtime: createEditor exception plugin=Test Gain Throw On "
                                    "Fourth Editor message=Test plug-in failed in createEditor"),
              std::vector<juce::String> { "Nolk Studio VST runtime: createEditor exception plugin=Test Gain Throw On "
                                          "Fourth Editor message=Test plug-in failed in createEditor" });
    EXPECT_TRUE(second->getContent()->getEditor()->isVisible());
}

// Both drags are measured from the point where the grip was pressed, not from the previous drag
// position, and the top left corner stays at 100, 100 throughout.
TEST_F(PluginEditorWindowTest, DraggingTheGripStopsAtTheSmallestSizeAndTheReleaseLaysTheEditorOut)
{
    ASSERT_TRUE(prepareInsert("fx-gain", gainState));
    auto window = openWindow("fx-gain", {});
    window->setBounds(100, 100, 700, 500);
    window->showFromHost();
    auto& content = *window->getContent();
    PeerInput input(*window);

    const auto grip = centreInWindow(*window, Access::resizeHandle(content));
    input.press(grip);
    input.dragTo(grip + juce::Point<float>(40.0f, 30.0f));
    // 700 + 40 by 500 + 30.
    EXPECT_EQ(window->getBounds(), juce::Rectangle<int>(100, 100, 740, 530));
    input.dragTo(grip - juce::Point<float>(600.0f, 600.0f));
    // Following the pointer would give 100 x -100, so both directions stop at the minimum.
    EXPECT_EQ(window->getBounds(), juce::Rectangle<int>(100, 100, 360, 264));

    // The editor may have put itself elsewhere meanwhile; the release puts it back.
    content.getEditor()->setBounds(3, 3, 10, 10);
    // The release is at the last drag position, so the window's size does not change and no resize
    // can lay the editor out by chance; the release itself has to.
    input.release(grip - juce::Point<float>(600.0f, 600.0f));
    // Measured from the content, because the window is slightly larger than its content.
    EXPECT_EQ(content.getEditor()->getBounds(),
              juce::Rectangle<int>(0, 44, content.getWidth(), content.getHeight() - 44));
    EXPECT_EQ(window->getBounds(), juce::Rectangle<int>(100, 100, 360, 264));
}

TEST_F(PluginEditorWindowTest, DraggingTheHeaderMovesTheWindow)
{
    ASSERT_TRUE(prepareInsert("fx-gain", gainState));
    auto window = openWindow("fx-gain", {});
    window->setBounds(100, 100, 700, 500);
    window->showFromHost();
    // The window system places windows in its own time. Until the peer reports 100, 100, a screen
    // position worked out from the content could miss the window.
    ASSERT_TRUE(InProcessGuiTest::pumpUntil(
        [&] { return window->isShowing() && window->getPeer()->getBounds().getPosition() == juce::Point<int>(100, 100); }));
    auto& content = *window->getContent();

    // The system's own mouse: a moved window follows the pointer's screen position.
    const auto start = content.localPointToGlobal(juce::Point<int>(300, 20));
    ASSERT_TRUE(InProcessGuiTest::screenInput().moveTo({ start.x, start.y }));
    // Screen input arrives asynchronously, so each stage waits until the content has seen it. A
    // press sent before the pointer is over the content might not start a drag there.
    ASSERT_TRUE(InProcessGuiTest::pumpUntil([&] { return content.isMouseOver(); }));
    ASSERT_TRUE(InProcessGuiTest::screenInput().press());
    ASSERT_TRUE(InProcessGuiTest::pumpUntil([&] { return content.isMouseButtonDown(); }));
    ASSERT_TRUE(InProcessGuiTest::screenInput().moveTo({ start.x + 50, start.y + 40 }));
    // The window moves by exactly the pointer's 50 and 40 and keeps its size.
    EXPECT_TRUE(InProcessGuiTest::pumpUntil(
        [&] { return window->getBounds() == juce::Rectangle<int>(150, 140, 700, 500); }));
    ASSERT_TRUE(InProcessGuiTest::screenInput().release());
    // Waiting for the release lets the drag end before the window is destroyed.
    EXPECT_TRUE(InProcessGuiTest::pumpUntil([&] { return ! content.isMouseButtonDown(); }));
}

TEST_F(PluginEditorWindowTest, SpaceBelongsToTheTransportAndOtherKeysToTheShortcuts)
{
    // One window per instance, as the host keeps them.
    ASSERT_TRUE(prepareInsert("fx-gain", gainState));
    ASSERT_TRUE(prepareInsert("fx-override", gainState, 0, 1));
    ASSERT_TRUE(prepareInsert("fx-bare", gainState, 0, 2));

    // The handlers read these answers by reference, so each case can change them after the windows
    // are open.
    bool overrideAnswer = true;
    bool shortcutAnswer = true;
    int overrideCalls = 0;
    std::vector<juce::KeyPress> offeredToShortcuts;
    Callbacks callbacks;
    callbacks.shortcutPressed = [&](const juce::KeyPress& key) {
        offeredToShortcuts.push_back(key);
        return shortcutAnswer;
    };
    // Opened before the override is added to the callbacks, so this window has a shortcut handler
    // but no transport override.
    auto withoutOverride = openWindow("fx-gain", callbacks);
    callbacks.transportPlayOverride = [&] {
        ++overrideCalls;
        return overrideAnswer;
    };
    auto withOverride = openWindow("fx-override", callbacks);

    const juce::KeyPress space(juce::KeyPress::spaceKey);
    const juce::KeyPress shiftSpace(juce::KeyPress::spaceKey, juce::ModifierKeys::shiftModifier, 0);
    const juce::KeyPress letter('z', juce::ModifierKeys::commandModifier, 'z');
    struct Case
    {
        const char* label;
        bool useOverrideWindow;
        juce::KeyPress key;
        bool overrideResult;
        bool shortcutResult;
        bool handled;
        bool overrideCalled;
        bool offeredToShortcuts;
    };
    // Plain Space goes to the override and its answer is final: a declined Space is not offered to
    // the shortcuts, although they would take it. With no override, Space is left unhandled. Shift
    // with Space counts as an ordinary key and skips the override.
    const Case cases[] = {
        { "space, override handles", true, space, true, true, true, true, false },
        { "space, override declines", true, space, false, true, false, true, false },
        { "space without override stays with the editor", false, space, true, true, false, false, false },
        { "space with a modifier is a shortcut", true, shiftSpace, true, true, true, false, true },
        { "a shortcut key", false, letter, true, true, true, false, true },
        { "a key no shortcut takes", true, letter, true, false, false, false, true },
    };
    for (const auto& each : cases)
    {
        SCOPED_TRACE(each.label);
        auto& window = each.useOverrideWindow ? *withOverride : *withoutOverride;
        overrideAnswer = each.overrideResult;
        shortcutAnswer = each.shortcutResult;
        // The window, the content and the key listener on the plug-in's editor answer alike.
        const std::function<bool()> receivers[] = {
            [&] { return window.keyPressed(each.key); },
            [&] { return window.getContent()->keyPressed(each.key); },
            [&] { return Access::editorKeyPressed(*window.getContent(), each.key); },
        };
        for (const auto& receiver : receivers)
        {
            // The records are cleared for each receiver, so the counts below show that one key
            // press causes at most one call on each route.
            overrideCalls = 0;
            offeredToShortcuts.clear();
            EXPECT_EQ(receiver(), each.handled);
            EXPECT_EQ(overrideCalls, each.overrideCalled ? 1 : 0);
            EXPECT_EQ(offeredToShortcuts.size(), each.offeredToShortcuts ? 1u : 0u);
            // front() on an empty vector is undefined, and several cases expect no offer.
            if (! offeredToShortcuts.empty())
            {
                EXPECT_EQ(offeredToShortcuts.front(), each.key);
            }
        }
    }

    // Without a shortcut handler nothing is taken but Space.
    auto bare = openWindow("fx-bare", {});
    EXPECT_FALSE(Access::editorKeyPressed(*bare->getContent(), letter));
    EXPECT_FALSE(bare->keyPressed(letter));
}

// The toggle asks for the opposite of its present state and changes only when the setter returns
// true.
TEST_F(PluginEditorWindowTest, BypassFollowsOnlyWhatTheSetterApplied)
{
    ASSERT_TRUE(prepareInsert("fx-gain", gainState));
    bool accept = false;
    std::vector<bool> asked;
    Callbacks callbacks;
    callbacks.setBypassed = [&](bool bypassed) {
        asked.push_back(bypassed);
        return accept;
    };
    // The last argument opens the window with the insert already bypassed.
    auto window = openWindow("fx-gain", callbacks, true);
    window->showFromHost();
    // The cast is to a reference, so a control of another type throws and fails the test instead
    // of giving a null pointer.
    auto& toggle = dynamic_cast<desktop::PluginWindowToggle&>(*childNamed(*window->getContent(), "BYPASS"));
    EXPECT_TRUE(toggle.isActive()) << "starts as the insert is";
    PeerInput input(*window);

    struct Step
    {
        bool accept;
        bool asks;
        bool activeAfter;
    };
    // Starting active: a refused request for false leaves it active, an accepted one turns it off,
    // a refused request for true leaves it off, and an accepted one turns it on again. A refusal
    // therefore makes the next click ask for the same value.
    const Step steps[] = { { false, false, true }, { true, false, false }, { false, true, false }, { true, true, true } };
    for (const auto& step : steps)
    {
        accept = step.accept;
        asked.clear();
        input.click(centreInWindow(*window, toggle));
        // The list was cleared before the click, so equality also shows that the setter was asked
        // exactly once.
        EXPECT_EQ(asked, std::vector<bool> { step.asks });
        EXPECT_EQ(toggle.isActive(), step.activeAfter);
    }
}

TEST_F(PluginEditorWindowTest, EveryPinChangeIsAnUndoStepThatRestoresItsState)
{
    ASSERT_TRUE(prepareInsert("fx-gain", gainState));
    auto window = openWindow("fx-gain", {});
    window->showFromHost();
    auto& toggle = dynamic_cast<desktop::PluginWindowToggle&>(*childNamed(*window->getContent(), "PIN"));
    PeerInput input(*window);

    input.click(centreInWindow(*window, toggle));
    EXPECT_TRUE(window->isPinned());
    EXPECT_TRUE(window->isAlwaysOnTop());
    EXPECT_TRUE(toggle.isActive());
    EXPECT_EQ(undo.visibleUndoNames(), std::vector<juce::String> { "Change PIN to ON for TEST GAIN insert" });

    // The pin is on after the first click, so three more give OFF, ON, OFF. Four separate names
    // show that quick repeated clicks are not merged into one step.
    for (int click = 0; click < 3; ++click)
        input.click(centreInWindow(*window, toggle));
    EXPECT_EQ(undo.visibleUndoNames(),
              (std::vector<juce::String> { "Change PIN to ON for TEST GAIN insert",
                                           "Change PIN to OFF for TEST GAIN insert",
                                           "Change PIN to ON for TEST GAIN insert",
                                           "Change PIN to OFF for TEST GAIN insert" }));
    EXPECT_FALSE(window->isPinned());

    // Each undo restores the state before its click. Taking back the fourth click gives pinned,
    // the third unpinned, the second pinned and the first unpinned, with window and toggle in
    // agreement each time.
    for (const bool pinnedAfterUndo : { true, false, true, false })
    {
        ASSERT_TRUE(undo.undo());
        EXPECT_EQ(window->isPinned(), pinnedAfterUndo);
        EXPECT_EQ(window->isAlwaysOnTop(), pinnedAfterUndo);
        EXPECT_EQ(toggle.isActive(), pinnedAfterUndo);
    }
    // With all four steps undone, the redo repeats the oldest one, which turned the pin on.
    ASSERT_TRUE(undo.redo());
    EXPECT_TRUE(window->isPinned());
    EXPECT_TRUE(window->isAlwaysOnTop());
}

TEST_F(PluginEditorWindowTest, APinStepOfADestroyedWindowChangesNothingAndKeepsTheHistory)
{
    ASSERT_TRUE(prepareInsert("fx-gain", gainState));
    auto window = openWindow("fx-gain", {});
    // The arguments are the value before, the value after and the function that applies either.
    // The function is handed a plain Component, and the cast back is valid because the step was
    // made for this window.
    auto step = desktop::makeWindowPinUndoAction(*window, false, true, [](juce::Component& pinned, bool value) {
        static_cast<Window&>(pinned).setPinnedState(value);
    });
    EXPECT_TRUE(step->perform()) << "recorded after the change";
    EXPECT_FALSE(window->isPinned()) << "so recording it changes nothing";
    EXPECT_TRUE(step->undo());
    // The first perform is skipped because the change is taken as already made; from the second on
    // it applies the new value, as a redo must.
    EXPECT_TRUE(step->perform());
    EXPECT_TRUE(window->isPinned());
    // The JUCE undo manager adds up these units to decide when old steps are dropped, so a pin
    // change weighs as little as possible.
    EXPECT_EQ(step->getSizeInUnits(), 1);

    // A failing step would make the undo manager drop the whole history.
    window.reset();
    // The step outlives its window and reports success both ways without one.
    EXPECT_TRUE(step->undo());
    EXPECT_TRUE(step->perform());

    // Through the history: the step of the destroyed window undoes as nothing, and the step
    // below it still undoes.
    int earlierUndone = 0;
    // The first callback undoes and the second redoes. Recording runs neither, so the counter
    // stays at 0 until this step is really undone.
    undo.recordAlreadyPerformed(std::make_unique<desktop::DesktopCallbackUndoAction>(
                                    [&] {
                                        ++earlierUndone;
                                        return true;
                                    },
                                    [] { return true; }),
                                "Earlier step", DesktopUndoRedoService::asNewStep);
    ASSERT_TRUE(prepareInsert("fx-other", gainState, 0, 1));
    auto other = openWindow("fx-other", {});
    other->showFromHost();
    PeerInput input(*other);
    input.click(centreInWindow(*other, *childNamed(*other->getContent(), "PIN")));
    ASSERT_EQ(undo.visibleUndoNames().size(), 2u);
    // Destroyed after its pin step was recorded, which leaves the newest step of the history
    // without a window.
    other.reset();
    EXPECT_TRUE(undo.undo());
    // A failed undo clears the history, so a step left to redo shows that this one counted as a
    // success.
    EXPECT_TRUE(undo.canRedo());
    EXPECT_EQ(undo.visibleUndoNames(), std::vector<juce::String> { "Earlier step" });
    EXPECT_TRUE(undo.undo());
    EXPECT_EQ(earlierUndone, 1);
}

// The visibility list is shared by both windows, so the last comparison covers the whole sequence.
TEST_F(PluginEditorWindowTest, ClosingAPinnedWindowUnpinsItWithoutAStep)
{
    ASSERT_TRUE(prepareInsert("fx-gain", gainState));
    std::vector<std::string> closeRequests;
    std::vector<bool> visibility;
    Callbacks callbacks;
    callbacks.onCloseRequested = [&](const std::string& effectId) { closeRequests.push_back(effectId); };
    callbacks.onVisibilityChanged = [&](bool visible) { visibility.push_back(visible); };
    auto window = openWindow("fx-gain", callbacks);
    window->showFromHost();
    EXPECT_EQ(visibility, std::vector<bool> { true });
    auto& pin = dynamic_cast<desktop::PluginWindowToggle&>(*childNamed(*window->getContent(), "PIN"));
    PeerInput input(*window);
    input.click(centreInWindow(*window, pin));
    ASSERT_TRUE(window->isAlwaysOnTop());

    input.click(centreInWindow(*window, *childNamed(*window->getContent(), "Close")));
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(window->isPinned());
    EXPECT_FALSE(window->isAlwaysOnTop());
    EXPECT_FALSE(pin.isActive());
    // The one step is the earlier click on PIN.
    EXPECT_EQ(undo.visibleUndoNames().size(), 1u) << "closing is no step";
    EXPECT_EQ(closeRequests, std::vector<std::string> { "fx-gain" });
    EXPECT_EQ(visibility, std::vector<bool> { true }) << "the close request tells the host instead";

    // Without a close hook the platform's close reports the window hidden.
    Callbacks visibilityOnly;
    visibilityOnly.onVisibilityChanged = [&](bool visible) { visibility.push_back(visible); };
    // The same insert is used again, so its first window must be gone before the next opens.
    window.reset();
    auto other = openWindow("fx-gain", visibilityOnly);
    other->showFromHost();
    // Called directly, as the framework does when the platform asks a window to close.
    other->closeButtonPressed();
    // Shown for the first window, shown for the second, then hidden for the second.
    EXPECT_EQ(visibility, (std::vector<bool> { true, true, false }));
    EXPECT_FALSE(other->isVisible());
}

// Events are logged in order, so each attempt to start a drag leaves two entries: the notice
// first, then the start itself.
TEST_F(PluginEditorWindowTest, ARenderableDragStartsOneNativeDragUntilItsDropOrFiveSeconds)
{
    ASSERT_TRUE(prepareInsert("fx-gain", gainState));
    std::vector<juce::String> events;
    bool startSucceeds = false;
    juce::Component* startedFrom = nullptr;
    Callbacks callbacks;
    // Interest in a drag depends on this answer alone, here on the type property of the dragged
    // description.
    callbacks.canRenderAudioDrag = [](const juce::var& description) {
        return description.getProperty("type", {}).toString() == "nolkstudio.timeline.audio-clip";
    };
    callbacks.onNativeAudioDragStarted = [&] { events.push_back("hold"); };
    callbacks.startAudioDrag = [&](const juce::var& description, juce::Component& from) {
        events.push_back("start " + description.getProperty("type", {}).toString());
        startedFrom = &from;
        return startSucceeds;
    };
    auto window = openWindow("fx-gain", callbacks);
    auto& content = *window->getContent();

    // DynamicObject is reference counted and the var below takes it over, so it needs no delete.
    auto* clipObject = new juce::DynamicObject();
    clipObject->setProperty("type", "nolkstudio.timeline.audio-clip");
    const juce::var clip(clipObject);
    auto* patternObject = new juce::DynamicObject();
    patternObject->setProperty("type", "nolkstudio.desktop.pattern");
    const juce::var pattern(patternObject);
    juce::Component source;
    const juce::DragAndDropTarget::SourceDetails fromSource(clip, &source, { 10, 60 });
    EXPECT_TRUE(content.isInterestedInDragSource(fromSource));
    EXPECT_FALSE(content.isInterestedInDragSource({ pattern, &source, { 10, 60 } }));
    EXPECT_TRUE(content.shouldDrawDragImageWhenOver());

    // A start that fails: told first all the same, and the next move tries again.
    content.itemDragEnter(fromSource);
    content.itemDragMove(fromSource);
    EXPECT_EQ(events, (std::vector<juce::String> { "hold", "start nolkstudio.timeline.audio-clip", "hold",
                                                   "start nolkstudio.timeline.audio-clip" }));
    EXPECT_EQ(startedFrom, &source);
    EXPECT_FALSE(Access::nativeDragActive(content));

    // One start, then none for 5 s; a source that is gone leaves the content as the source.
    startSucceeds = true;
    events.clear();
    // A null source stands for a component that was deleted during the drag.
    const juce::DragAndDropTarget::SourceDetails orphan(clip, nullptr, { 10, 60 });
    // Taken before the successful start, so the time measured below cannot come out shorter than
    // the drag really lasted.
    const auto started = juce::Time::getMillisecondCounterHiRes();
    content.itemDragMove(orphan);
    EXPECT_EQ(startedFrom, &content);
    content.itemDragMove(orphan);
    // Leaving and entering again during a running drag must not start a second one.
    content.itemDragExit(orphan);
    content.itemDragEnter(orphan);
    EXPECT_EQ(events, (std::vector<juce::String> { "hold", "start nolkstudio.timeline.audio-clip" }));
    // The condition itself sends the moves. They add nothing while the drag is active; the first
    // one after the timeout adds a notice and a start, which takes the count from 2 to 4.
    ASSERT_TRUE(InProcessGuiTest::pumpUntil([&] {
        content.itemDragMove(fromSource);
        return events.size() == 4u;
    }));
    // Not at once: the framework's timers may fire a little early, never seconds early.
    EXPECT_GE(juce::Time::getMillisecondCounterHiRes() - started, 4000.0);

    // Or until the drop.
    content.itemDragMove(fromSource);
    // That move in the loop began a new drag, so this one is ignored until the drop ends it.
    EXPECT_EQ(events.size(), 4u);
    content.itemDropped(fromSource);
    content.itemDragMove(fromSource);
    EXPECT_EQ(events.size(), 6u) << "the drop ended the drag";
}

TEST_F(PluginEditorWindowTest, AnUnnamedPluginIsCalledExternalPlugin)
{
    // The saved reference keeps a label of its own; the plug-in itself reports none.
    auto blank = knownVariant("Test Gain Blank Name");
    // A label differing from the reported name shows which of the two the window uses: the
    // plug-in's blank one, not this.
    blank.name = "Saved Label";
    ASSERT_TRUE(prepareInsert("fx-blank", blank));
    auto window = openWindow("fx-blank", {});
    EXPECT_EQ(window->getName(), "External Plugin");
    EXPECT_EQ(window->getPluginName(), "External Plugin");
    window->showFromHost();
    PeerInput input(*window);
    input.click(centreInWindow(*window, *childNamed(*window->getContent(), "PIN")));
    EXPECT_EQ(undo.visibleUndoNames(), std::vector<juce::String> { "Change PIN to ON for EXTERNAL PLUGIN insert" });
}

TEST_F(PluginEditorWindowTest, ANameThatCannotBeReadIsLoggedAndReplaced)
{
    struct Case
    {
        const char* label;
        std::function<juce::String()> name;
        const char* context;
        juce::String expected;
        std::vector<juce::String> logged;
    };
    // The logged text depends on what was thrown. A standard exception with text adds a message
    // part; an empty text or a thrown int leaves it out, and a null context is written as nothing
    // after the equals sign. Trimming alone, or a blank name, logs nothing.
    const Case cases[] = {
        { "trimmed", [] { return juce::String("  Delay \n"); }, "has-editor", "Delay", {} },
        { "blank", [] { return juce::String(" \t"); }, "has-editor", "External Plugin", {} },
        { "a standard exception", []() -> juce::String { throw std::runtime_error("name unavailable"); },
          "create-editor", "External Plugin",
          { "Nolk Studio VST runtime: processor name exception context=create-editor message=name unavailable" } },
        { "one without text", []() -> juce::String { throw std::runtime_error(""); }, nullptr, "External Plugin",
          { "Nolk Studio VST runtime: processor name exception context=" } },
        { "anything else", []() -> juce::String { throw 7; }, "generic-editor", "External Plugin",
          { "Nolk Studio VST runtime: processor name exception context=generic-editor" } },
    };
    for (const auto& each : cases)
    {
        SCOPED_TRACE(each.label);
        log.clear();
        PluginInstanceDouble plugin({ each.name });
        EXPECT_EQ(desktop::safeProcessorName(plugin, each.context), each.expected);
        // Whole lines are compared, so a stray message part on the last two cases would fail here.
        EXPECT_EQ(log.linesStartingWith("Nolk Studio VST runtime: processor name"), each.logged);
    }

    // A window over such a plug-in still opens, under the replacement name.
    log.clear();
    PluginInstanceDouble throwing({ []() -> juce::String { throw std::runtime_error("name unavailable"); } });
    auto window = openWindowOver(throwing, "fx-double", {});
    EXPECT_EQ(window->getName(), "External Plugin");
    const auto lines = log.linesStartingWith("Nolk Studio VST runtime: processor name exception");
    ASSERT_FALSE(lines.empty());
    // The first line alone is compared, since opening a window may read the name more than once.
    EXPECT_EQ(lines.front(),
              "Nolk Studio VST runtime: processor name exception context=editor-window-title message=name unavailable");
}

// Both checks are queued while both windows exist, and one window is destroyed before the queue
// runs. Its check must then find nothing to speak for, instead of using a dangling window.
TEST_F(PluginEditorWindowTest, TheLivenessCheckSpeaksOnlyForALiveWindow)
{
    ASSERT_TRUE(prepareInsert("fx-gain", gainState));
    ASSERT_TRUE(prepareInsert("fx-gone", gainState, 0, 1));
    auto kept = openWindow("fx-gain", {});
    auto gone = openWindow("fx-gone", {});
    desktop::postEditorWindowLivenessCheck(*kept);
    desktop::postEditorWindowLivenessCheck(*gone);
    gone.reset();
    // Cleared after the destruction and before dispatching, so that only what the queued checks
    // write is left.
    log.clear();
    ASSERT_TRUE(dispatchPendingMessages());
    EXPECT_EQ(log.linesStartingWith("Nolk Studio VST runtime: editor window async alive"),
              std::vector<juce::String> { "Nolk Studio VST runtime: editor window async alive effect=fx-gain" });
}

TEST_F(PluginEditorWindowTest, TestGainsWindowOnScreen)
{
    ASSERT_TRUE(prepareInsert("fx-gain", gainState));
    Callbacks callbacks;
    callbacks.setBypassed = [](bool) { return true; };
    auto window = openWindow("fx-gain", callbacks);
    window->setTopLeftPosition(40, 40);
    window->showFromHost();
    ASSERT_TRUE(window->isVisible());
    ASSERT_TRUE(InProcessGuiTest::pumpUntil([&] { return window->isShowing(); }));
    InProcessGuiTest::pumpPendingMessages();

    // The picture is read from the display itself, since a snapshot of the component would leave
    // out what the plug-in draws in its own window.
    XConnection x(InProcessGuiTest::displayName());
    ASSERT_TRUE(x);
    // The header is drawn in the footer colours, the editor below it by the plug-in in a window
    // of its own; both paint when their turn comes.
    const auto headerBackground = theme.colour(ui::ThemeColourRole::desktopTransportFooterBackground).getARGB();
    // The point at y 40 lies below the header's controls, which end at 38, and above the editor at
    // 44. Both points are converted to window coordinates because the picture starts at the
    // window's corner, not the content's.
    const auto inHeader = window->getLocalPoint(window->getContent(), juce::Point<int>(300, 40));
    const auto inEditor = window->getLocalPoint(window->getContent(), juce::Point<int>(20, 60));
    juce::Image picture;
    // Each try takes a new picture, and both pixels must be right in the same one. Opaque black in
    // the editor counts as not painted yet.
    EXPECT_TRUE(InProcessGuiTest::pumpUntil([&] {
        picture = x.captureScreen(window->getScreenBounds());
        return picture.getPixelAt(inHeader.x, inHeader.y).getARGB() == headerBackground
            && picture.getPixelAt(inEditor.x, inEditor.y).getARGB() != 0xff000000u;
    }));
    // The wait above is an expectation and not an assertion, so the last picture is saved even
    // when it fails and shows what was on screen.
    saveTestArtifact(picture, "plugin-editor-window-test-gain.png");
}

} // namespace
} // namespace nolk::test
