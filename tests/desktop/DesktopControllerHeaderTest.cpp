// The header and the MCP dialog as the real controller wires them: typed and stepped values
// reach the session through the header's steppers, gestures become named steps, and the MCP
// button opens the dialog with the server's current state.
#include "DesktopControllerFixture.h"
#include "DesktopPlayerComponentTestAccess.h"
#include "tests/support/MessageLoop.h"
#include "ui/controls/ValueStepperComponent.h"

#include <gtest/gtest.h>

namespace
{
using namespace nolk::desktop;

// Drives the tempo and signature steppers through their callbacks, as typing, stepping and
// gestures would, and reads the outcome from the text the header shows and the names in the undo
// history. Text and steps change the value at once, whereas the undo step is recorded when the
// gesture around them ends. The last test opens the MCP dialog from the header's button and checks
// what it shows while the server is off.
class DesktopControllerHeaderTest : public nolk::test::DesktopControllerFixture
{
protected:
    using Access = DesktopPlayerComponentTestAccess;
    decltype(auto) impl() { return DesktopPlayerComponentTestAccess::controllerImpl(*controller); }
    DesktopHeader& header() { return *Access::ui(impl()).header; }
    nolk::ui::ValueStepperComponent& tempo() { return header().tempoStepper().valueStepper(); }
    nolk::ui::ValueStepperComponent& signature() { return header().signatureStepper().valueStepper(); }
    juce::String tempoShown() { return header().tempoStepper().display().valueText(); }
    juce::String signatureShown() { return header().signatureStepper().display().valueText(); }
    std::vector<juce::String> undoNames() { return Access::core(impl()).undoService.undoNamesNewestFirst(); }

    // An empty device map, so the controller runs without an output device.
    std::unique_ptr<DesktopPlayerComponent> controller = makeController({});
};

TEST_F(DesktopControllerHeaderTest, TheHeaderSitsAtTheTopWithTheProjectTitle)
{
    ASSERT_NE(Access::ui(impl()).header, nullptr);
    EXPECT_EQ(header().getParentComponent(), &DesktopPlayerComponentTestAccess::content(*controller));
    // 720 / 14 is 51.4, and whole pixels leave 51.
    EXPECT_EQ(header().getBounds(), juce::Rectangle<int>(0, 0, 1280, 51)) << "720 / 14";
    EXPECT_EQ(header().title().projectTitle(), "NEW PROJECT");
    EXPECT_EQ(tempoShown(), "120");
    EXPECT_EQ(signatureShown(), "4/4");
}

TEST_F(DesktopControllerHeaderTest, TypedValuesAreParsedThroughTheHeader)
{
    const struct
    {
        const char* typed;
        const char* shown;
    } tempos[] = { { "140.5", "140.5" }, { "400", "320" }, { "1.2.3", "320" }, { "12a", "320" }, { "120.50", "120.5" } };
    // The rows build on each other: 400 is held to 320, and the two unreadable texts after it keep
    // that 320. Reordering them would change what is expected. The last row shows that a trailing
    // zero is dropped.
    for (const auto& c : tempos)
    {
        tempo().onTextSubmitted(c.typed);
        EXPECT_EQ(tempoShown(), c.shown) << c.typed;
    }

    const struct
    {
        const char* typed;
        const char* shown;
    } signatures[] = { { "6 / 8", "6/8" }, { "6/7", "6/8" }, { "x/4", "6/8" } };
    // The first row sets 6/8, and the two refused texts must leave it in place: 7 is not accepted
    // as the lower number, nor x as the upper.
    for (const auto& c : signatures)
    {
        signature().onTextSubmitted(c.typed);
        EXPECT_EQ(signatureShown(), c.shown) << c.typed;
    }
}

TEST_F(DesktopControllerHeaderTest, StepsCycleAndGesturesBecomeNamedSteps)
{
    const struct
    {
        const char* from;
        int steps;
        const char* to;
    } cycle[] = { { "4/4", -1, "7/8" }, { "7/8", 1, "4/4" }, { "4/4", 1, "3/4" } };
    for (const auto& c : cycle)
    {
        // Sets the start of each row, so the rows do not depend on each other: 7/8 comes just
        // before 4/4 and 3/4 just after it.
        signature().onTextSubmitted(c.from);
        signature().onStep(c.steps);
        EXPECT_EQ(signatureShown(), c.to) << c.from << " by " << c.steps;
    }
    EXPECT_TRUE(header().signatureStepper().valueStepper().canStep(-1));

    signature().onTextSubmitted("4/4");
    // Cleared after the signature is back at 4/4, so nothing recorded so far shows up among the
    // names checked below.
    Access::core(impl()).undoService.undoManager.clearUndoHistory();
    ASSERT_TRUE(undoNames().empty());

    tempo().onEditGestureStart();
    tempo().onEditGestureEnd();
    EXPECT_TRUE(undoNames().empty()) << "an unchanged value records nothing";

    // The step between start and end moves the tempo from 120 to 121, and the end records it as
    // one undo step.
    tempo().onEditGestureStart();
    tempo().onStep(1);
    tempo().onEditGestureEnd();
    signature().onEditGestureStart();
    signature().onStep(1);
    signature().onEditGestureEnd();
    // The newest comes first. A signature step names the old and the new value, a tempo step only
    // the new one.
    EXPECT_EQ(undoNames(), (std::vector<juce::String> { "Change SIGNATURE 4/4 to 3/4", "Change TEMPO to 121" }));
}

TEST_F(DesktopControllerHeaderTest, AnArrowStepBecomesOneStepWhenItsGestureTimesOut)
{
    ASSERT_TRUE(undoNames().empty());
    // Nothing here ends the gesture, so the new value shows at once but the undo step comes only
    // while messages run.
    tempo().stepBy(1);
    EXPECT_EQ(tempoShown(), "121");
    ASSERT_TRUE(nolk::test::dispatchMessagesUntil([&] { return !undoNames().empty(); }, std::chrono::seconds(30)));
    EXPECT_EQ(undoNames(), std::vector<juce::String> { "Change TEMPO to 121" });
    EXPECT_TRUE(controller->canUndoFromEditMenu());
}

TEST_F(DesktopControllerHeaderTest, TheMcpButtonOpensTheDialogAndAHiddenDialogIsNotRefreshed)
{
    auto& modal = Access::ui(impl()).mcpModal;
    EXPECT_FALSE(modal.isVisible());
    // Called while the dialog is hidden, so its connection info must still equal a default one.
    impl().refreshMcpModal();
    EXPECT_EQ(modal.connectionInfo(), DesktopMcpConnectionInfo {}) << "hidden: nothing was filled in";

    // The click arrives as a message, hence the wait for the dialog.
    header().mcpButton().triggerClick();
    ASSERT_TRUE(nolk::test::dispatchMessagesUntil([&] { return modal.isVisible(); }, std::chrono::seconds(60)));
    EXPECT_FALSE(modal.connectionInfo().enabled) << "the server is off by default";
    // With the server off there is no address to show or copy, so the field holds a dash and both
    // buttons are disabled.
    EXPECT_EQ(modal.addressField().getText(), "-");
    EXPECT_FALSE(modal.copyClaudeButton().isEnabled());
    EXPECT_FALSE(modal.regenerateButton().isEnabled());
    EXPECT_EQ(modal.getBounds(), DesktopPlayerComponentTestAccess::content(*controller).getLocalBounds());
}

} // namespace
