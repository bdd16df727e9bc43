// The instrument plug-in chooser: the target decides the callback, search, scrolling and
// closing without a callback, with real peer input on a window.
#include "desktop/settings/DesktopInstrumentPluginChooserModal.h"
#include "tests/desktop/settings/PluginChooserFixture.h"

#include <gtest/gtest.h>

namespace nolk::test
{
namespace
{

using desktop::DesktopInstrumentPluginChooserModal;
using desktop::InstrumentChooserTarget;

// Checks that a chosen instrument reaches the callback of the chooser's target, a pad or an
// instrument track. The target lives in fields of the chooser and outlasts a close, so it is set
// before or while opening. Both callbacks log into one list, where a call to the wrong one or a
// second call would show up. Row areas and row choices come from the last paint, which is why a
// paint follows an opening.
class InstrumentPluginChooserTest : public InProcessGuiTest
{
protected:
    void SetUp() override
    {
        InProcessGuiTest::SetUp();
        window.addAndMakeVisible(chooser);
        chooser.setBounds(window.getLocalBounds());
        chooser.pluginChoicesProvider = [this] { return plugins; };
        chooser.onPadInstrumentChosen = [this](domain::PadTrackId pad, domain::ExternalPluginInsertState state) {
            calls.push_back("pad " + juce::String(pad.value()) + " " + juce::String(state.name));
        };
        chooser.onInstrumentTrackInstrumentChosen = [this](std::uint64_t track, domain::ExternalPluginInsertState state) {
            calls.push_back("track " + juce::String(static_cast<juce::int64>(track)) + " " + juce::String(state.name));
        };
    }

    // Fills the target fields by hand, because openWithTitle takes just a title and leaves them as
    // they are. The paint at the end gives rowAreas and rowChoices their entries.
    void openForPad()
    {
        chooser.targetKind = InstrumentChooserTarget::pad;
        chooser.padTrackId = pad;
        chooser.instrumentTrackId = 0;
        chooser.openWithTitle("SELECT INSTRUMENT");
        paintOnce(chooser);
    }

    ui::ThemeSettings theme;
    TestWindow window { { 0, 0, 1280, 720 } };
    DesktopInstrumentPluginChooserModal chooser { theme };
    PeerInput input { window };
    std::vector<desktop::ExternalPluginChoice> plugins { pluginChoice("Test Synth"),
                                                          pluginChoice("Bass Box", "Orbit Audio", "VST3"),
                                                          pluginChoice("Pluck", "Nolk Labs", "LV2") };
    std::vector<juce::String> calls;
    const domain::PadTrackId pad { domain::GroupId { 2 }, 5 };
};

TEST_F(InstrumentPluginChooserTest, ARowGoesOnlyToTheCallbackOfTheTargetKind)
{
    chooser.openForInstrumentTrack(9, "SELECT INSTRUMENT");
    paintOnce(chooser);
    EXPECT_EQ(chooser.targetKind, InstrumentChooserTarget::instrumentTrack);
    // Opening for a track clears the pad id, so no pad from an earlier opening stays behind.
    EXPECT_EQ(chooser.padTrackId, domain::PadTrackId());
    input.click(chooser.rowAreas.at(1).getCentre().toFloat());
    EXPECT_FALSE(chooser.isVisible());

    openForPad();
    input.click(chooser.rowAreas.at(0).getCentre().toFloat());
    EXPECT_EQ(calls, (std::vector<juce::String> { "track 9 Bass Box", "pad " + juce::String(pad.value()) + " Test Synth" }));

    // Outside the panel: closed, no callback, the target kept for the next opening.
    openForPad();
    input.click({ 4.0f, 4.0f });
    EXPECT_FALSE(chooser.isVisible());
    chooser.openWithTitle("SELECT INSTRUMENT");
    EXPECT_EQ(chooser.padTrackId, pad);
    EXPECT_EQ(chooser.targetKind, InstrumentChooserTarget::pad);
    paintOnce(chooser);
    // The three choices have indices 0 to 2, so -1 and 3 lie just outside; the chooser stays open
    // and calls nothing.
    chooser.chooseInstrument(-1);
    chooser.chooseInstrument(3);
    EXPECT_TRUE(chooser.isVisible());
    EXPECT_TRUE(chooser.keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)));
    EXPECT_FALSE(chooser.isVisible());
    EXPECT_EQ(calls.size(), 2u);
}

TEST_F(InstrumentPluginChooserTest, SearchKeepsMakerAndFormatMatchesAndNothingMatchingShowsTheEmptyText)
{
    struct Case
    {
        const char* query;
        std::vector<juce::String> names;
    };
    openForPad();
    for (const auto& c : { Case { "", { "Test Synth", "Bass Box", "Pluck" } }, Case { " ORBIT ", { "Bass Box" } },
                           Case { "lv2", { "Pluck" } }, Case { "nothing", {} } })
    {
        SCOPED_TRACE(c.query);
        chooser.searchField.setText(c.query, true);
        std::vector<juce::String> names;
        for (const auto& plugin : chooser.matchingPlugins())
            names.push_back(juce::String(plugin.state.name));
        EXPECT_EQ(names, c.names);
        paintOnce(chooser);
        // Three rows need 114 px and the list is 422 px high at this window size, so all matches
        // are painted and the two counts can be equal.
        EXPECT_EQ(chooser.rowAreas.size(), c.names.size());
    }
    // The list is emptied while the chooser is open, so the rows go away if the provider is asked
    // again and not if the choices were kept from the opening.
    plugins.clear();
    chooser.searchField.setText("", true);
    paintOnce(chooser);
    EXPECT_TRUE(chooser.rowAreas.empty());
}

TEST_F(InstrumentPluginChooserTest, TenMatchesInATwoHundredPixelListStopAtTheLastRow)
{
    plugins = numberedChoices(10);
    // 1280 x 498: list area 242, less the header and its gap: a 200 px list.
    window.setSize(1280, 498);
    chooser.setBounds(window.getLocalBounds());
    openForPad();
    ASSERT_EQ(chooser.layout().list.getHeight(), 200);
    // Ten rows of 34 px and nine gaps of 6 px: 340 + 54 = 394.
    EXPECT_EQ(chooser.contentHeight, 394);
    for (int i = 0; i < 6; ++i)
        input.wheel(chooser.layout().list.getCentre().toFloat(), -1.0f);
    // The last position is 394 - 200 = 194, and wheel steps past it are dropped.
    EXPECT_EQ(chooser.offset, 194);
    paintOnce(chooser);
    EXPECT_EQ(chooser.rowChoices.back().state.name, "Plugin 10");
    // All ten names contain the word, so the content stays 394 px high and an offset of 0 has to
    // come from the text change, not from a shorter list. The field posts its change as a message,
    // hence the pumping.
    chooser.searchField.setText("plugin", true);
    EXPECT_TRUE(pumpUntil([this] { return chooser.offset == 0; }));

    // The header is no row: a press on it chooses nothing.
    input.click(chooser.layout().sectionHeader.getCentre().toFloat());
    EXPECT_TRUE(chooser.isVisible());
    EXPECT_TRUE(calls.empty());
}

} // namespace
} // namespace nolk::test
