// The header in a real window on the private display: where its children go, when the
// project title shows, how its value steppers enter and leave editing, and how a press on the
// bar moves the window that holds it.
#include "desktop/shell/DesktopHeader.h"
#include "runtime/PerformanceStatusProvider.h"
#include "tests/support/InProcessGuiTest.h"
#include "ui/controls/ValueStepperComponent.h"
#include "ui/drawing/SpacedText.h"
#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

namespace
{
using namespace nolk::desktop;
using Box = juce::Rectangle<int>;

TEST(DesktopHeaderTitleWidthTest, TheTitleKeeps180PixelsUntilThereIsRoomForMore)
{
    const int cases[][2] = { { 0, 0 }, { 100, 100 }, { 180, 180 }, { 400, 180 }, { 542, 180 }, { 600, 238 } };
    for (const auto& c : cases)
        EXPECT_EQ(DesktopHeader::titleWidthFor(c[0]), c[1]) << c[0];
}

class DesktopHeaderTest : public nolk::test::InProcessGuiTest
{
protected:
    DesktopHeaderValueCallbacks tempoCallbacks()
    {
        return { .valueText = [this] { return juce::String(tempo); },
                 .step = [this](int steps) { tempo += steps; },
                 .canStep = [this](int steps) { return steps < 0 ? tempo > 30 : tempo < 320; },
                 .commitText = [this](const juce::String& text) { tempo = text.getIntValue(); },
                 .gestureBegin = [this] { events.push_back("begin"); },
                 .gestureEnd = [this] { events.push_back("end"); } };
    }

    std::unique_ptr<DesktopHeader> makeHeader()
    {
        return std::make_unique<DesktopHeader>(
            theme, status, tempoCallbacks(), DesktopHeaderValueCallbacks {},
            DesktopHeaderActions { .importFromPhone = [this] { events.push_back("phone"); },
                                   .openMcpServer = [this] { events.push_back("mcp"); },
                                   .openSettings = [this] { events.push_back("settings"); },
                                   .closeWindow = [this] { events.push_back("close"); },
                                   .minimiseWindow = [this] { events.push_back("minimise"); },
                                   .maximiseWindow = [this] { events.push_back("maximise"); } });
    }

    nolk::ui::ThemeSettings theme;
    nolk::runtime::PerformanceStatusProvider status;
    int tempo = 120;
    std::vector<juce::String> events;
};

TEST_F(DesktopHeaderTest, ChildrenTakeFixedSlotsAndOverlapWhenTooNarrow)
{
    auto header = makeHeader();
    header->setSize(1280, 58);
    EXPECT_EQ(header->closeButton().getBounds(), Box(20, 19, 20, 20));
    EXPECT_EQ(header->minimiseButton().getBounds(), Box(43, 19, 20, 20));
    EXPECT_EQ(header->maximiseButton().getBounds(), Box(66, 19, 20, 20));
    EXPECT_EQ(header->settingsButton().getBounds(), Box(1220, 9, 40, 40));
    EXPECT_EQ(header->mcpButton().getBounds(), Box(1174, 9, 40, 40));
    EXPECT_EQ(header->phoneButton().getBounds(), Box(1128, 9, 40, 40));
    EXPECT_EQ(header->signatureStepper().getBounds(), Box(1018, 11, 104, 36));
    EXPECT_EQ(header->tempoStepper().getBounds(), Box(908, 11, 104, 36));
    EXPECT_EQ(header->title().getBounds(), Box(110, 0, 1146 - 362, 58));
    // Right-aligned displays, 102 wide with hover-to-edit.
    EXPECT_EQ(header->tempoStepper().display().getBounds(), Box(2, 0, 102, 36));

    header->setSize(200, 58);
    EXPECT_EQ(header->settingsButton().getWidth(), 40);
    EXPECT_EQ(header->signatureStepper().getBounds().getWidth(), 104);
    EXPECT_EQ(header->tempoStepper().getBounds().getHeight(), 36);
    EXPECT_EQ(header->closeButton().getBounds(), Box(20, 19, 20, 20));
    EXPECT_TRUE(header->tempoStepper().getBounds().intersects(header->settingsButton().getBounds()))
        << "children overlap instead of shrinking";
    EXPECT_EQ(header->title().getWidth(), 66);
}

TEST_F(DesktopHeaderTest, ButtonsCallTheirActions)
{
    auto header = makeHeader();
    header->closeButton().triggerClick();
    header->minimiseButton().triggerClick();
    header->maximiseButton().triggerClick();
    header->phoneButton().triggerClick();
    header->mcpButton().triggerClick();
    header->settingsButton().triggerClick();
    pumpUntil([this] { return events.size() == 6; });
    EXPECT_EQ(events, (std::vector<juce::String> { "close", "minimise", "maximise", "phone", "mcp", "settings" }));
    EXPECT_EQ(header->settingsButton().getTooltip(), "Settings");
    EXPECT_EQ(header->mcpButton().getTooltip(), "MCP AI Server");
    EXPECT_EQ(header->phoneButton().getTooltip(), "Import From App");
    EXPECT_EQ(header->title().versionText(), "0.2.100");
}

TEST_F(DesktopHeaderTest, AProjectTitleNeedsTwentyFivePixels)
{
    DesktopHeaderTitleComponent title(theme);
    title.setVersionText("0.2.100");
    title.setProjectTitle("BEAT");
    const auto accent = theme.colour(nolk::ui::ThemeColourRole::accent);
    const auto accentPixels = [&](int width) {
        title.setSize(width, 40);
        juce::Image image(juce::Image::RGB, width, 40, true);
        juce::Graphics g(image);
        title.paint(g);
        int count = 0;
        const auto area = title.projectTitleArea();
        for (int y = 0; y < 40; ++y)
            for (int x = area.getX(); x < width; ++x)
                if (image.getPixelAt(x, y).getGreen() > 80 && image.getPixelAt(x, y).getBlue() > 80
                    && std::abs(image.getPixelAt(x, y).getHue() - accent.getHue()) < 0.05f)
                    ++count;
        return count;
    };
    title.setSize(1000, 40);
    const int start = title.projectTitleArea().getX();
    EXPECT_GT(accentPixels(start + 25), 0) << "25 pixels show the title";
    EXPECT_EQ(accentPixels(start + 24), 0) << "24 do not";
    EXPECT_EQ(title.projectTitleArea().getWidth(), 24);

    title.setVersionText({});
    title.setSize(1000, 40);
    EXPECT_LT(title.projectTitleArea().getX(), start) << "without a version the title follows the brand";
}

// A title too long for its place keeps its start at the header's size and ends in an ellipsis;
// the unsaved mark stays after it.
TEST_F(DesktopHeaderTest, ALongTitleKeepsItsStartAndItsUnsavedMark)
{
    const auto ellipsis = juce::String::charToString(0x2026);
    const auto name = juce::String::repeatedString("night drive ", 17).trimEnd();
    DesktopHeaderTitleComponent title(theme);
    title.setVersionText("0.2.100");
    const struct
    {
        const char* name;
        juce::String title;
        juce::String end;
    } cases[] = {
        { "saved", name, ellipsis },
        { "unsaved", name + " *", ellipsis + " *" },
        { "a name that is only the mark", " *", " *" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        title.setProjectTitle(c.title);
        // The title's width in the header of a window 1920 and 900 wide, and a narrow one.
        for (const int width : { DesktopHeader::titleWidthFor(1920 - 134), DesktopHeader::titleWidthFor(900 - 134), 300 })
        {
            SCOPED_TRACE(width);
            title.setSize(width, 58);
            const auto shown = title.shownProjectTitle();
            EXPECT_FLOAT_EQ(shown.font.getHeight(), 12.0f) << "the title shrank";
            EXPECT_TRUE(shown.text.endsWith(c.end)) << shown.text;
            EXPECT_TRUE(name.toUpperCase().startsWith(shown.text.dropLastCharacters(c.end.length()))) << shown.text;
            EXPECT_LE(nolk::desktop::spacedTextWidth(shown.font, shown.text, 1.0f),
                      static_cast<float>(title.projectTitleArea().getWidth()));
        }
    }
    title.setProjectTitle("night drive *");
    title.setSize(1920, 58);
    EXPECT_EQ(title.shownProjectTitle().text, "NIGHT DRIVE *") << "a title that fits is shown whole";
}

TEST_F(DesktopHeaderTest, HoverEditsUntilThePointerLeavesOrEscape)
{
    nolk::test::TestWindow window({ 0, 0, 1280, 58 });
    auto header = makeHeader();
    window.addAndMakeVisible(*header);
    header->setBounds(0, 0, 1280, 58);
    auto& stepper = header->tempoStepper();
    nolk::test::PeerInput input(window);

    const auto displayCentre = (stepper.display().getBounds() + stepper.getPosition()).getCentre().toFloat();
    input.move({ 600.0f, 30.0f });
    EXPECT_FALSE(stepper.isEditing());
    input.move(displayCentre);
    ASSERT_TRUE(stepper.isEditing());
    EXPECT_TRUE(stepper.valueStepper().isVisible());
    EXPECT_FALSE(stepper.display().isVisible());

    // Onto each arrow and back: still editing.
    for (int i = 0; i < stepper.valueStepper().getNumChildComponents(); ++i)
    {
        auto* child = stepper.valueStepper().getChildComponent(i);
        if (!child->isVisible() || child->getWidth() == 0)
            continue;
        input.move((child->getScreenBounds().getCentre() - window.getScreenPosition()).toFloat());
        EXPECT_TRUE(stepper.isEditing()) << child->getName();
    }
    // A click on "Next" steps once, in one gesture.
    for (int i = 0; i < stepper.valueStepper().getNumChildComponents(); ++i)
        if (auto* child = stepper.valueStepper().getChildComponent(i); child->getName() == "Next")
            input.click((child->getScreenBounds().getCentre() - window.getScreenPosition()).toFloat());
    EXPECT_EQ(tempo, 121);
    EXPECT_EQ(events.front(), "begin");

    input.move({ 600.0f, 30.0f });
    EXPECT_FALSE(stepper.isEditing()) << "leaving its area ends editing";
    EXPECT_TRUE(stepper.display().isVisible());

    input.move(displayCentre);
    ASSERT_TRUE(stepper.isEditing());
    ASSERT_TRUE(focusWindow(window));
    stepper.grabKeyboardFocus();
    EXPECT_TRUE(input.key(juce::KeyPress(juce::KeyPress::escapeKey))) << "Escape is consumed";
    EXPECT_FALSE(stepper.isEditing());
    EXPECT_FALSE(stepper.keyPressed(juce::KeyPress('a'))) << "other keys pass";
}

TEST_F(DesktopHeaderTest, EmptyCallbacksShow120AndStepBothWays)
{
    DesktopHeaderInlineValueStepper stepper(theme, "SIG", {});
    EXPECT_EQ(stepper.display().valueText(), "120");
    EXPECT_TRUE(stepper.valueStepper().canStep(-1));
    EXPECT_TRUE(stepper.valueStepper().canStep(1));
    stepper.valueStepper().stepBy(1); // nothing to call: no crash
}

class HeaderWindow final : public juce::DocumentWindow
{
public:
    explicit HeaderWindow(DesktopHeader& header) : juce::DocumentWindow("header test", juce::Colours::black, 0)
    {
        setUsingNativeTitleBar(false);
        setTitleBarHeight(0);
        setResizable(true, false);
        setContentNonOwned(&header, false);
        setBounds(100, 100, 900, 58);
        setVisible(true);
        addToDesktop();
    }
    void closeButtonPressed() override {}
};

struct MouseCounter final : juce::MouseListener
{
    void mouseDrag(const juce::MouseEvent&) override { ++drags; }
    void mouseUp(const juce::MouseEvent&) override { ++ups; }
    int drags = 0, ups = 0;
};

// The framework moves a window by the pointer's real screen position, so these gestures go
// through the X server.
TEST_F(DesktopHeaderTest, APressDragsTheWindowButNotTheSecondPressOfADoubleClickNorAFullScreenOne)
{
    auto header = makeHeader();
    HeaderWindow window(*header);
    ASSERT_TRUE(pumpUntil([&] { return window.isShowing(); }));
    MouseCounter counter;
    header->addMouseListener(&counter, true);
    const auto at = [&](int x, int y) {
        const auto screen = window.localPointToGlobal(juce::Point<int>(x, y));
        return std::vector<std::string> { std::to_string(screen.x), std::to_string(screen.y) };
    };
    const auto run = [&](std::vector<std::string> first, const std::vector<std::string>& rest) {
        first.insert(first.end(), rest.begin(), rest.end());
        return xdotool(first);
    };

    // On the brand: the title lets the press through to the header.
    auto press = at(150, 30);
    auto dragTo = at(190, 40);
    ASSERT_TRUE(run({ "mousemove", press[0], press[1], "mousedown", "1", "mousemove" }, dragTo));
    ASSERT_TRUE(pumpUntil([&] { return counter.drags > 0; }));
    ASSERT_TRUE(xdotool({ "mouseup", "1" }));
    ASSERT_TRUE(pumpUntil([&] { return counter.ups == 1; }));
    EXPECT_EQ(window.getPosition(), juce::Point<int>(140, 110));

    // A double click elsewhere on the bar: its second press drags nothing.
    press = at(400, 30);
    dragTo = at(450, 35);
    counter.drags = 0;
    ASSERT_TRUE(run({ "mousemove", press[0], press[1], "click", "1", "mousedown", "1", "mousemove" }, dragTo));
    ASSERT_TRUE(pumpUntil([&] { return counter.drags > 0; }));
    EXPECT_EQ(window.getPosition(), juce::Point<int>(140, 110));
    ASSERT_TRUE(xdotool({ "mouseup", "1" }));
    ASSERT_TRUE(pumpUntil([&] { return counter.ups == 3; }));
    juce::Desktop::getInstance().getAnimator().cancelAnimation(&window, false);

    window.setFullScreen(true);
    const auto fullScreen = window.getBounds();
    press = at(600, 30);
    dragTo = at(650, 80);
    counter.drags = 0;
    ASSERT_TRUE(run({ "mousemove", press[0], press[1], "mousedown", "1", "mousemove" }, dragTo));
    ASSERT_TRUE(pumpUntil([&] { return counter.drags > 0; }));
    ASSERT_TRUE(xdotool({ "mouseup", "1" }));
    ASSERT_TRUE(pumpUntil([&] { return counter.ups == 4; }));
    EXPECT_EQ(window.getBounds(), fullScreen) << "a full-screen window does not move";
    header->removeMouseListener(&counter);
}

} // namespace
