// The preview card and the pattern drag of the details column, the same on the STEPS and the
// PIANO page: which areas draw a card, where a press arms the drag, the drag image, the 5 px
// start that happens once per press, and what the description says. Real windows on the
// private display, since a drag needs a mouse source that is really dragging.
#include "desktop/patterns/DesktopPianoWorkspace.h"
#include "desktop/patterns/DesktopStepsWorkspace.h"
#include "desktop/patterns/PatternDragFormat.h"
#include "desktop/patterns/StepsPageLayout.h"

#include "audio/engine/PadAuditionEngine.h"
#include "audio/engine/PadAuditionEngineOptions.h"
#include "domain/ProjectModel.h"
#include "runtime/EngineSessionSequencer.h"
#include "runtime/ProjectSession.h"
#include "sequencer/Pattern.h"
#include "sequencer/SequencerPatternEngine.h"
#include "tests/support/InProcessGuiTest.h"
#include "tests/ui/sequencer/PianoRollTestSupport.h"
#include "ui/theme/ThemeSettings.h"

#include <memory>

namespace nolk::test
{
namespace
{

// A parent that lets its children drag, and counts the drags that start.
class DragHost final : public juce::Component, public juce::DragAndDropContainer
{
public:
    // JUCE calls this on the container whose startDragging succeeded. The description is copied
    // because the test decodes it after the release, when the drag is over.
    void dragOperationStarted(const juce::DragAndDropTarget::SourceDetails& details) override
    {
        ++started;
        lastDescription = details.description;
    }
    int started = 0;
    juce::var lastDescription;
};

// Each test body is compiled once per page type, so a page needs a constructor from theme and
// session, setAuditionEngine() and details(). The base depends on Page, which is why the tests
// reach members through this->.
template <typename Page>
class PatternDetailsCardAndDragTest : public InProcessGuiTest
{
protected:
    void SetUp() override
    {
        InProcessGuiTest::SetUp();
        window = std::make_unique<TestWindow>(juce::Rectangle<int>(0, 0, 1280, 420));
        // Host and page both fill the window from its origin, so a point on the page has the same
        // coordinates in the window that receives the input.
        host.setBounds(window->getLocalBounds());
        window->addAndMakeVisible(host);
        page = std::make_unique<Page>(theme, session);
        page->setBounds(host.getLocalBounds());
        host.addAndMakeVisible(*page);
        // The page gets a raw pointer to the engine that makePattern() fills; the fixture keeps
        // ownership and destroys the page first.
        page->setAuditionEngine(engine.get());
        input = std::make_unique<PeerInput>(*window);
    }

    void TearDown() override
    {
        // The input was built on the window, so it goes before it. The host is a plain member that
        // outlives the window, so it is detached rather than deleted.
        input.reset();
        host.removeAllChildren();
        page.reset();
        window->removeAllChildren();
        window.reset();
    }

    // PATTERN 1 of group A with one event on pad 2 at tick 96, or none.
    std::uint64_t makePattern(bool withEvent)
    {
        auto& patterns = engine->sequencerPatternEngine();
        const auto id = patterns.createPattern(0, "PATTERN 1");
        if (withEvent)
        {
            sequencer::PadEventDefaults defaults;
            defaults.velocity = 100;
            defaults.lengthTicks = 24;
            // Pad indices count from 0, so 1 is pad 2. The drag test expects this event back as
            // the note { 96, 24, 1 }.
            patterns.addEvent(id, 1, 96, defaults);
        }
        session.markSequencerStateDirty(sequencer, false);
        return id;
    }

    desktop::DesktopPatternDetailsColumn& details() { return page->details(); }
    // The preview area is in page coordinates, so the page's position is added to get the window
    // point that PeerInput needs. It is pure geometry and gives a point even when no card is
    // drawn.
    juce::Point<float> cardCentre()
    {
        return (desktop::patternPreviewCardArea(details().getPreviewArea()).getCentre() + page->getPosition()).toFloat();
    }

    // The column painted alone over a plain background.
    juce::Image paintedColumn()
    {
        // The image starts cleared to black and is as large as the page, because the column paints
        // at its page coordinates.
        juce::Image image(juce::Image::RGB, page->getWidth(), page->getHeight(), true);
        juce::Graphics g(image);
        details().paint(g);
        return image;
    }

    // The area must lie inside the image: outside it getPixelAt() returns transparent black, which
    // differs from opaque black and would count as painted. An empty area gives false.
    static bool anyPixelIn(const juce::Image& image, juce::Rectangle<int> area)
    {
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (image.getPixelAt(x, y) != juce::Colours::black)
                    return true;
        return false;
    }

    ui::ThemeSettings theme;
    // Declared before the sequencer, whose initialiser dereferences it; members are built in this
    // order and destroyed in reverse.
    std::unique_ptr<audio::PadAuditionEngine> engine =
        std::make_unique<audio::PadAuditionEngine>(audio::PadAuditionEngineOptions {});
    runtime::EngineSessionSequencer sequencer { *engine };
    runtime::ProjectSession session { domain::createDefaultDesktopProject() };
    std::unique_ptr<TestWindow> window;
    DragHost host;
    std::unique_ptr<Page> page;
    std::unique_ptr<PeerInput> input;
};

using Pages = ::testing::Types<desktop::DesktopStepsWorkspace, desktop::DesktopPianoWorkspace>;
TYPED_TEST_SUITE(PatternDetailsCardAndDragTest, Pages);

TYPED_TEST(PatternDetailsCardAndDragTest, ANarrowPreviewDrawsNoCardYetArmsTheDrag)
{
    this->makePattern(true);
    auto& details = this->details();
    details.layout({ 900, 0, 300, 400 });
    const auto wide = desktop::patternPreviewCardArea(details.getPreviewArea());
    EXPECT_TRUE(this->anyPixelIn(this->paintedColumn(), wide)) << "a wide column shows the card";

    // Only the width changes, from 300 to 52, so the missing card is due to the narrowness and not
    // to the pattern.
    details.layout({ 900, 0, 52, 400 });
    const auto preview = details.getPreviewArea();
    ASSERT_EQ(preview.getWidth(), 52);
    EXPECT_FALSE(this->anyPixelIn(this->paintedColumn(), preview)) << "a 52 px preview draws no card";
    const juce::Point<int> press { preview.getX() + 10, preview.getY() + 30 };
    // Arming needs no moving mouse, so the handlers are called directly instead of going through
    // PeerInput.
    this->page->mouseDown(mouseEventOn(*this->page, press, press));
    EXPECT_TRUE(details.isPatternDragArmed());
    this->page->mouseUp(mouseEventOn(*this->page, press, press));
    EXPECT_FALSE(details.isPatternDragArmed());
}

TYPED_TEST(PatternDetailsCardAndDragTest, TheDragImageIsTheCardAtMost168By74Centred)
{
    this->makePattern(true);
    const auto area = desktop::patternDragImageArea({ 10, 20, 304, 232 }); // a 300 x 200 card
    // The card starts at (12, 36) and its centre is (162, 136); taking off half of 168 x 74 puts
    // the image at (78, 99).
    EXPECT_EQ(area, juce::Rectangle<int>(10 + 2 + 150 - 84, 20 + 16 + 100 - 37, 168, 74));
    const auto image = this->details().createPatternDragImage(area);
    ASSERT_TRUE(image.isValid());
    EXPECT_EQ(image.getBounds(), juce::Rectangle<int>(0, 0, 168, 74));
    EXPECT_TRUE(image.hasAlphaChannel());
    EXPECT_FALSE(this->details().createPatternDragImage({}).isValid());
}

TYPED_TEST(PatternDetailsCardAndDragTest, ADragStartsAtFivePixelsOncePerPress)
{
    const auto id = this->makePattern(true);
    const auto start = this->cardCentre();
    this->input->press(start);
    ASSERT_TRUE(this->details().isPatternDragArmed());
    // Distances count from the press point, not from the previous move: 4 px stays below the
    // threshold, and 5 px just reaches it.
    this->input->dragTo(start + juce::Point<float>(4.0f, 0.0f));
    EXPECT_EQ(this->host.started, 0) << "4 px is not yet a drag";
    this->input->dragTo(start + juce::Point<float>(5.0f, 0.0f));
    EXPECT_EQ(this->host.started, 1);
    this->input->dragTo(start + juce::Point<float>(30.0f, 10.0f));
    EXPECT_EQ(this->host.started, 1) << "once per press";
    this->input->release(start + juce::Point<float>(30.0f, 10.0f));
    InProcessGuiTest::pumpPendingMessages();

    const auto info = desktop::patternDragInfoFromDescription(this->host.lastDescription);
    // The decoder returns an optional, so this must stop the test before the lines below
    // dereference it.
    ASSERT_TRUE(info);
    EXPECT_EQ(info->patternId, id);
    EXPECT_EQ(info->name, "PATTERN 01");
    EXPECT_EQ(info->bars, 2);
    EXPECT_EQ(info->signatureNumerator, 4);
    EXPECT_EQ(info->signatureDenominator, 4);
    EXPECT_EQ(info->groupIndex, 0);
    EXPECT_EQ(info->notes, (std::vector<desktop::PatternPreviewNote> { { 96, 24, 1 } }));
}

TYPED_TEST(PatternDetailsCardAndDragTest, APatternWithoutEventsShowsNoCardAndNeverDrags)
{
    this->makePattern(false);
    EXPECT_FALSE(this->anyPixelIn(this->paintedColumn(), this->details().getPreviewArea()));
    const auto start = this->cardCentre();
    this->input->press(start);
    EXPECT_FALSE(this->details().isPatternDragArmed());
    // 40 px is far beyond the 5 px threshold, so a count of 0 comes from the press not arming.
    this->input->dragTo(start + juce::Point<float>(40.0f, 0.0f));
    this->input->release(start + juce::Point<float>(40.0f, 0.0f));
    EXPECT_EQ(this->host.started, 0);
}

TYPED_TEST(PatternDetailsCardAndDragTest, WithoutADragContainerNothingStarts)
{
    this->makePattern(true);
    // The page keeps its bounds under its new parent, so cardCentre() still hits the card, but the
    // host is no longer among its ancestors.
    this->host.removeChildComponent(this->page.get());
    this->window->addAndMakeVisible(*this->page);
    const int desktopComponents = juce::Desktop::getInstance().getNumComponents();
    const auto start = this->cardCentre();
    this->input->press(start);
    ASSERT_TRUE(this->details().isPatternDragArmed());
    this->input->dragTo(start + juce::Point<float>(40.0f, 0.0f));
    // Checked while the button is still down, since a drag image would go away on release. The
    // host's count alone proves little here, as the page is no longer its child.
    EXPECT_EQ(juce::Desktop::getInstance().getNumComponents(), desktopComponents) << "no drag image appeared";
    this->input->release(start + juce::Point<float>(40.0f, 0.0f));
    EXPECT_EQ(this->host.started, 0);
}

} // namespace
} // namespace nolk::test
