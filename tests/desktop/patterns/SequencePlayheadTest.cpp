// The SEQUENCE page's playhead on the private display: the display-rate attachment exists only
// while the page is active, shown and has an engine, and a sequence playing for a second
// repaints only the strips under the old and the new line, never the page.
#include "tests/desktop/patterns/SequenceWorkspaceFixture.h"

#include "tests/support/FakeAudioIODevice.h"
#include "tests/support/InProcessGuiTest.h"
#include "tests/support/OfflineAudioDriver.h"

#include <set>
#include <thread>

namespace nolk::test
{
namespace
{
class SequencePlayheadTest : public SequenceWorkspaceFixture
{
public:
    static void SetUpTestSuite() { InProcessGuiTest::SetUpTestSuite(); }
    static void TearDownTestSuite() { InProcessGuiTest::TearDownTestSuite(); }

protected:
    void showInWindow()
    {
        window.setBounds(0, 0, 1280, 330);
        page->setVisible(false);
        window.addChildComponent(*page);
        window.addToDesktop(0);
        window.setVisible(true);
        page->setVisible(true); // as the host shows its page
    }

    ~SequencePlayheadTest() override { window.removeChildComponent(page.get()); }

    juce::Component window;
};

TEST_F(SequencePlayheadTest, TheAttachmentLivesWhileActiveShownAndWithAnEngine)
{
    ASSERT_FALSE(InProcessGuiTest::displayName().empty());
    EXPECT_FALSE(page->hasPlayheadAttachment()) << "not on screen yet";
    showInWindow();
    EXPECT_TRUE(page->hasPlayheadAttachment());
    page->setUiActive(false);
    EXPECT_FALSE(page->hasPlayheadAttachment()) << "another page is shown";
    page->setUiActive(true);
    EXPECT_TRUE(page->hasPlayheadAttachment());
    page->setVisible(false);
    EXPECT_FALSE(page->hasPlayheadAttachment());
    page->setVisible(true);
    page->setAuditionEngine(nullptr);
    EXPECT_FALSE(page->hasPlayheadAttachment());
}

TEST_F(SequencePlayheadTest, PlayingForASecondRepaintsOnlyTheStripsAroundTheLine)
{
    ASSERT_FALSE(InProcessGuiTest::displayName().empty());
    showInWindow();
    ASSERT_TRUE(page->ensureSequence(true));
    FakeAudioIODevice device;
    OfflineAudioDriver driver(*engine, device, { 2, 0, 512 });
    driver.start();
    engine->playSequencerTransport();
    driver.renderBlock(512);
    ASSERT_TRUE(engine->isSequencerTransportPlaying());

    std::vector<juce::Rectangle<int>> repaints;
    page->setCachedComponentImage(new RepaintRecorder(repaints));
    repaints.clear(); // installing the recorder repaints the page once
    std::set<int> positions;
    const auto started = juce::Time::getMillisecondCounterHiRes();
    while (juce::Time::getMillisecondCounterHiRes() - started < 1000.0)
    {
        driver.renderBlock(480);
        InProcessGuiTest::pumpPendingMessages();
        page->syncPlayheadOverlay(juce::Time::getMillisecondCounterHiRes() / 1000.0);
        if (page->playheadOverlay().playheadVisible)
            positions.insert(juce::roundToInt(page->playheadOverlay().playheadX));
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    page->setCachedComponentImage(nullptr);

    EXPECT_GE(positions.size(), 2u) << "the line moved";
    ASSERT_FALSE(repaints.empty());
    const auto timeline = page->getTimelineArea();
    for (const auto& area : repaints)
    {
        EXPECT_NE(area, (juce::Rectangle<int> { -1, -1, -1, -1 })) << "the whole page";
        EXPECT_LE(area.getWidth(), 14) << area.toString();
        EXPECT_TRUE(timeline.contains(area)) << area.toString();
    }

    // Leaving the page hides the line and drops the attachment.
    page->setUiActive(false);
    EXPECT_FALSE(page->playheadOverlay().playheadVisible);
    EXPECT_FALSE(page->hasPlayheadAttachment());
    driver.stop();
}

} // namespace
} // namespace nolk::test
