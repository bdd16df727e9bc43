// The insert-effect chooser: modes, search, section layout, scrolling, the active insert limit
// and what presses do, with real peer input on a window.
#include "desktop/settings/DesktopInsertEffectChooserModal.h"
#include "domain/ProjectModel.h"
#include "runtime/ProjectSession.h"
#include "tests/desktop/settings/PluginChooserFixture.h"

#include <gtest/gtest.h>

namespace nolk::test
{
namespace
{

using desktop::DesktopInsertEffectChooserModal;
using domain::InsertEffectType;
using runtime::MixerInsertTarget;

// Runs one chooser as a child of a test window and checks what it reports through its callbacks.
// The four callbacks write a short text into one shared log and store the target, and they leave
// the project alone, so a test reads its result from the log. Tests open the chooser, set section
// flags or search text, paint it, and then press row areas recorded by that paint; after a change
// of layout the old areas could miss, so a new paint comes first.
class InsertEffectChooserTest : public InProcessGuiTest
{
protected:
    void SetUp() override
    {
        InProcessGuiTest::SetUp();
        window.addAndMakeVisible(chooser);
        chooser.setBounds(window.getLocalBounds());
        chooser.pluginChoicesProvider = [this] { return plugins; };
        chooser.onInsertEffectChosen = [this](MixerInsertTarget target, InsertEffectType type) {
            calls.push_back("add " + juce::String(std::string(domain::insertEffectDisplayName(type))).toUpperCase());
            lastTarget = target;
        };
        chooser.onInsertEffectReplacementChosen = [this](MixerInsertTarget target, std::string id, InsertEffectType type) {
            calls.push_back("replace " + juce::String(id) + " "
                            + juce::String(std::string(domain::insertEffectDisplayName(type))).toUpperCase());
            lastTarget = target;
        };
        chooser.onExternalPluginChosen = [this](MixerInsertTarget target, domain::ExternalPluginInsertState state) {
            calls.push_back("add plugin " + juce::String(state.name));
            lastTarget = target;
        };
        chooser.onExternalPluginReplacementChosen = [this](MixerInsertTarget target, std::string id,
                                                           domain::ExternalPluginInsertState state) {
            calls.push_back("replace " + juce::String(id) + " plugin " + juce::String(state.name));
            lastTarget = target;
        };
    }

    void resize(int width, int height)
    {
        window.setSize(width, height);
        chooser.setBounds(window.getLocalBounds());
    }

    // Sets both flags directly instead of pressing the headers, then paints, because the row areas
    // and row types come from the last paint and would still describe the earlier state.
    void expand(bool internal, bool vst)
    {
        chooser.internalSection.expanded = internal;
        chooser.vstSection.expanded = vst;
        paintOnce(chooser);
    }

    // Row texts of the visible internal rows of the last paint.
    std::vector<juce::String> visibleEffectTexts() const
    {
        std::vector<juce::String> texts;
        for (auto type : chooser.effectRowTypes)
            texts.push_back(juce::String(std::string(domain::insertEffectDisplayName(type))).toUpperCase());
        return texts;
    }

    // Master inserts until the project holds that many active ones.
    void fillActiveInserts(int count)
    {
        // The ASSERT also ends the loop: a refused add would leave the count unchanged and the
        // loop would not finish. It returns from this helper but not from the calling test, which
        // has to check the count itself.
        while (domain::activeInsertEffectCount(session.getProject()) < count)
            ASSERT_TRUE(session.addInsertEffect(master, InsertEffectType::delay));
    }

    ui::ThemeSettings theme;
    runtime::ProjectSession session { domain::createDefaultDesktopProject() };
    TestWindow window { { 0, 0, 1280, 720 } };
    DesktopInsertEffectChooserModal chooser { theme, session };
    PeerInput input { window };
    // Orbit Audio belongs to Space Echo alone and LV2 to Warm Tape alone, so a search can hit the
    // maker or the format without hitting a name.
    std::vector<desktop::ExternalPluginChoice> plugins { pluginChoice("Test Gain"), pluginChoice("Space Echo", "Orbit Audio", "VST3"),
                                                          pluginChoice("Warm Tape", "Nolk Labs", "LV2") };
    std::vector<juce::String> calls;
    MixerInsertTarget lastTarget = MixerInsertTarget::pad(domain::PadTrackId());
    const MixerInsertTarget master = MixerInsertTarget::master();
    const MixerInsertTarget pad = MixerInsertTarget::pad(domain::PadTrackId(domain::GroupId { 1 }, 3));
};

TEST_F(InsertEffectChooserTest, OpensInAddOrChangeModeWithBothSectionsCollapsedAndAnEmptySearch)
{
    chooser.open(pad, "PAD", "insert-7");
    EXPECT_TRUE(chooser.isVisible());
    EXPECT_EQ(chooser.modeTitle(), "CHANGE INSERT");
    EXPECT_EQ(chooser.title(), "PAD");
    // Leaves an open section and a search text behind, so the next open has something to reset.
    chooser.internalSection.expanded = true;
    chooser.searchField.setText("eq", true);

    chooser.close();
    EXPECT_FALSE(chooser.isVisible());
    EXPECT_EQ(chooser.replaceEffectId(), "");
    chooser.open(master, "MASTER");
    EXPECT_EQ(chooser.modeTitle(), "ADD INSERT");
    EXPECT_EQ(chooser.target(), master);
    EXPECT_TRUE(chooser.searchField.isEmpty());
    EXPECT_FALSE(chooser.internalSection.expanded);
    EXPECT_FALSE(chooser.vstSection.expanded);
    // The row lists are filled by painting, so without this paint they could be empty for the
    // wrong reason.
    paintOnce(chooser);
    EXPECT_TRUE(chooser.effectRowAreas.empty());
    EXPECT_TRUE(chooser.pluginRowAreas.empty());
}

TEST_F(InsertEffectChooserTest, SearchFiltersBothSectionsByNameAndPluginsAlsoByMakerAndFormat)
{
    // In table order, which the chooser has to keep: the list is compared whole for the empty
    // search and as a prefix for the rows on screen.
    const std::vector<juce::String> allSixteen { "FILTER LOW PASS", "FILTER HIGH PASS", "FILTER BAND PASS", "EQ L",
                                                 "EQ M", "EQ H", "COMP", "DRUM COMPRESSOR", "LIMIT", "DELAY",
                                                 "TAPE DELAY", "FLANGER", "PHASER", "REVERB", "RING MOD", "VINYL SIM" };
    struct Case
    {
        const char* query;
        std::vector<juce::String> effects;
        std::vector<juce::String> plugins;
    };
    const std::vector<Case> cases {
        { "", allSixteen, { "Test Gain", "Space Echo", "Warm Tape" } },
        { "eq", { "EQ L", "EQ M", "EQ H" }, {} },
        { "  EQ ", { "EQ L", "EQ M", "EQ H" }, {} },
        { "orbit", {}, { "Space Echo" } },  // maker only
        { "lv2", {}, { "Warm Tape" } },     // format only
        { "tape", { "TAPE DELAY" }, { "Warm Tape" } },
        { "pitch", {}, {} },                // never offered
        { "stutter", {}, {} },
        { "zzz", {}, {} },
    };
    chooser.open(master, "MASTER");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.query);
        // The matches are read straight after the text is set, with no messages pumped in between,
        // so they have to follow the field's current text.
        chooser.searchField.setText(c.query, true);
        std::vector<juce::String> effects, names;
        for (auto type : chooser.matchingEffects())
            effects.push_back(juce::String(std::string(domain::insertEffectDisplayName(type))).toUpperCase());
        for (const auto& plugin : chooser.matchingPlugins())
            names.push_back(juce::String(plugin.state.name));
        EXPECT_EQ(effects, c.effects);
        EXPECT_EQ(names, c.plugins);
    }

    // What the expanded sections show: the first rows in table order, or the empty texts.
    chooser.searchField.setText("", true);
    expand(true, false);
    const auto shown = visibleEffectTexts();
    // A row is 34 px high with a 6 px gap, as 16 rows make 16 * 34 + 15 * 6 = 634. In the 380 px
    // list nine rows need 354 px and fit whole, and a tenth starts at 360 and is cut off. The
    // comparison below takes as many names as were painted.
    ASSERT_GE(shown.size(), 9u);
    EXPECT_EQ(shown, std::vector<juce::String>(allSixteen.begin(), allSixteen.begin() + static_cast<long>(shown.size())));
    chooser.searchField.setText("zzz", true);
    expand(true, true);
    EXPECT_TRUE(chooser.effectRowAreas.empty());
    EXPECT_TRUE(chooser.pluginRowAreas.empty());
}

TEST_F(InsertEffectChooserTest, ListsShareTheAreaWhenBothAreOpenAndScrollingStopsAtTheLastRow)
{
    chooser.open(master, "MASTER");
    // 1280 x 720: the list area is 464 high; below the INTERNAL header and its gap 422 remain.
    expand(true, true);
    // The VST header and its gaps take 50 of the 422 px, and the two lists split the other 372
    // into 186 each.
    EXPECT_EQ(chooser.layout().internalList.getHeight(), (422 - 50) / 2);
    EXPECT_EQ(chooser.layout().vstList.getHeight(), 422 - 186 - 50);
    expand(true, false);
    EXPECT_EQ(chooser.layout().internalList.getHeight(), 422 - 42);
    EXPECT_TRUE(chooser.layout().vstList.isEmpty());
    expand(false, true);
    EXPECT_TRUE(chooser.layout().internalList.isEmpty());

    // A window 640 high leaves INTERNAL alone a 300 px list for its 16 rows (634).
    resize(1280, 640);
    expand(true, false);
    ASSERT_EQ(chooser.layout().internalList.getHeight(), 300);
    EXPECT_EQ(chooser.internalSection.contentHeight, 634);
    const auto inList = chooser.layout().internalList.getCentre().toFloat();
    // One wheel step moves 72 px, so five steps already pass the end, 5 * 72 = 360 against 634 -
    // 300 = 334; the other seven must not move the list further.
    for (int i = 0; i < 12; ++i)
        input.wheel(inList, -1.0f);
    EXPECT_EQ(chooser.internalSection.offset, 334);
    paintOnce(chooser);
    EXPECT_EQ(visibleEffectTexts().back(), "VINYL SIM");
    input.wheel(inList, 1.0f);
    // A step back moves the list at once, to 262. Had the surplus steps been added up, 12 * 72 -
    // 72 = 792 would still lie past the end.
    EXPECT_EQ(chooser.internalSection.offset, 334 - 72);

    // Typing puts both lists back at their first row.
    chooser.vstSection.offset = 20;
    chooser.searchField.grabKeyboardFocus();
    chooser.searchField.insertTextAtCaret("e");
    // The text field reports a change through a posted message, so the reset has not happened yet
    // when insertTextAtCaret returns and messages have to be pumped.
    EXPECT_TRUE(pumpUntil([this] { return chooser.internalSection.offset == 0 && chooser.vstSection.offset == 0; }));

    // A list taller than its content does not scroll.
    resize(1280, 720);
    chooser.searchField.setText("eq", true);
    expand(true, false);
    // Three matches need 3 * 34 + 2 * 6 = 114 px in a 380 px list, so the largest offset is 0 and
    // not a negative number.
    input.wheel(chooser.layout().internalList.getCentre().toFloat(), -3.0f);
    EXPECT_EQ(chooser.internalSection.offset, 0);
}

TEST_F(InsertEffectChooserTest, PressesChooseRowsToggleSectionsOrCloseWithoutACallback)
{
    chooser.open(master, "MASTER");
    paintOnce(chooser);
    input.click(chooser.layout().internalHeader.getCentre().toFloat());
    EXPECT_TRUE(chooser.internalSection.expanded);
    paintOnce(chooser); // the VST header moved down under the opened list
    input.click(chooser.layout().vstHeader.getCentre().toFloat());
    EXPECT_TRUE(chooser.vstSection.expanded);
    paintOnce(chooser);

    // Between two rows, and on the panel beside the lists: nothing.
    const auto first = chooser.effectRowAreas.at(0);
    // Rows lie 6 px apart, so 3 px below the first row is the middle of the gap.
    input.click({ static_cast<float>(first.getCentreX()), static_cast<float>(first.getBottom() + 3) });
    input.click({ static_cast<float>(chooser.layout().frame.panel.getX() + 5),
                  static_cast<float>(chooser.layout().frame.panel.getBottom() - 5) });
    EXPECT_TRUE(chooser.isVisible());
    EXPECT_TRUE(calls.empty());

    // The fourth row is EQ L: the chooser closes and the add callback gets the master and EQ L.
    input.click(chooser.effectRowAreas.at(3).getCentre().toFloat());
    EXPECT_FALSE(chooser.isVisible());
    EXPECT_EQ(calls, std::vector<juce::String> { "add EQ L" });
    EXPECT_EQ(lastTarget, master);

    // CHANGE: a plug-in row replaces the given insert.
    chooser.open(pad, "PAD", "insert-9");
    // Opening collapsed both sections again, so VST has to be expanded before it has rows to
    // press.
    expand(false, true);
    input.click(chooser.pluginRowAreas.at(1).getCentre().toFloat());
    EXPECT_EQ(calls.back(), "replace insert-9 plugin Space Echo");
    EXPECT_EQ(lastTarget, pad);

    // Outside the panel, the X and Escape close without a callback.
    const auto before = calls.size();
    for (int way = 0; way < 3; ++way)
    {
        chooser.open(master, "MASTER");
        paintOnce(chooser);
        if (way == 0)
            input.click({ 5.0f, 5.0f });
        else if (way == 1)
            input.click(chooser.layout().frame.closeButton.getCentre().toFloat());
        else
            EXPECT_TRUE(chooser.keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)));
        EXPECT_FALSE(chooser.isVisible()) << way;
    }
    EXPECT_EQ(calls.size(), before);
}

TEST_F(InsertEffectChooserTest, AtThirtyTwoActiveInsertsOnlyReplacingAnActiveInsertMayChoose)
{
    fillActiveInserts(31);
    ASSERT_TRUE(session.addInsertEffect(master, InsertEffectType::reverb));
    ASSERT_EQ(domain::activeInsertEffectCount(session.getProject()), 32);
    const auto& effects = session.insertChainFor(master)->effects;
    const auto activeId = effects.back().id;
    const auto bypassedId = effects.front().id;
    // A bypassed insert stays in the chain but does not count: 32 - 1 = 31, which leaves room for
    // the comp.
    ASSERT_TRUE(session.setInsertEffectBypassed(master, bypassedId, true));
    ASSERT_TRUE(session.addInsertEffect(master, InsertEffectType::comp)); // 32 active again

    struct Case
    {
        std::string replaceId;
        bool enabled;
    };
    // Replacing an active insert frees the place the new one takes, so the count stays at 32. An
    // add frees none, and neither does replacing the bypassed insert, which was not counted, so
    // their rows are dead.
    for (const auto& c : { Case { "", false }, Case { activeId, true }, Case { bypassedId, false } })
    {
        SCOPED_TRACE(c.replaceId);
        chooser.open(master, "MASTER", c.replaceId);
        EXPECT_EQ(chooser.rowsEnabled(), c.enabled);
        expand(true, true);
        ASSERT_FALSE(chooser.effectRowAreas.empty());
        input.click(chooser.effectRowAreas.at(0).getCentre().toFloat());
        // The enabled case has chosen its row and closed the chooser; the checks below are for a
        // chooser that has to stay open.
        if (c.enabled)
            continue;
        input.click(chooser.pluginRowAreas.at(0).getCentre().toFloat());
        // Called directly as well, so the limit is shown to hold in the choosing itself and not
        // just for pointer input.
        chooser.chooseEffect(0);
        EXPECT_TRUE(chooser.isVisible());
    }
    EXPECT_EQ(calls, std::vector<juce::String> { "replace " + juce::String(activeId) + " FILTER LOW PASS" });

    // Below the limit a CHANGE for an insert no longer in the chain still fires; the receiver decides.
    ASSERT_TRUE(session.setInsertEffectBypassed(master, activeId, true));
    // The callbacks recorded the replacement without making it, so activeId was still in the
    // chain; bypassing it gives 31 active, and the rows work again.
    chooser.open(master, "MASTER", "gone");
    expand(true, false);
    chooser.chooseEffect(1);
    EXPECT_EQ(calls.back(), "replace gone FILTER HIGH PASS");
    // Indices outside the visible rows are ignored.
    chooser.open(master, "MASTER");
    expand(true, false);
    // With 31 active the limit is no reason to refuse, so it is the index that is rejected: -1,
    // one past the last visible row, and row 0 of a VST section that is collapsed and has no rows.
    chooser.chooseEffect(-1);
    chooser.chooseEffect(static_cast<int>(chooser.effectRowTypes.size()));
    chooser.chooseExternalPlugin(0);
    EXPECT_TRUE(chooser.isVisible());
}

} // namespace
} // namespace nolk::test
