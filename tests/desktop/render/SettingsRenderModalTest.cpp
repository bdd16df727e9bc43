// The render dialog on a private display: its stem rows and their selection, the opening
// values, the five menus through the window's menu overlay with real clicks, the layout, the
// name, keys and RENDER.
#include "desktop/settings/SettingsRenderModal.h"
#include "desktop/settings/SettingsRenderStemRows.h"
#include "tests/runtime/SessionPadFixtures.h"
#include "tests/support/InProcessGuiTest.h"
#include "tests/support/DropdownMenuDriver.h"
#include "ui/menu/DropdownMenuOverlay.h"
#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

namespace
{
using namespace nolk;
using desktop::SettingsRenderModal;
using Kind = SettingsRenderModal::StemRowKind;

ui::SettingsRenderPadItem padRow(int group, int slot, const char* name, int muteGroup)
{
    // The id takes 16-bit numbers while the item keeps plain ints. The closing true marks the pad
    // as selected, the state in which the rows open.
    return { runtime::test::padId(static_cast<std::uint16_t>(group), static_cast<std::uint16_t>(slot)), group, slot,
             muteGroup, name, true };
}

// The theme comes first because the dialog and the overlay are constructed with it, and the window
// comes before its children, so they are destroyed while it still exists. The input helper is
// bound to the window and sends its clicks through it.
class SettingsRenderModalTest : public test::InProcessGuiTest
{
protected:
    void SetUp() override
    {
        InProcessGuiTest::SetUp();
        // Adding the dialog this way leaves it hidden until open() shows it. The overlay is added
        // second and so lies in front, where its menu rows can receive the clicks.
        window.addChildComponent(dialog);
        window.addChildComponent(menuOverlay);
        dialog.setBounds(0, 0, 600, 700);
        // The overlay covers the whole 900 by 800 window, not just the 600 by 700 dialog.
        menuOverlay.setBounds(window.getLocalBounds());
        menuOverlay.setVisible(true);
        // A plain pointer that the dialog does not own. One test sets it to null to see what the
        // menus do without an overlay.
        dialog.menuOverlay = &menuOverlay;
        // Requests are collected instead of rendered, so the size of the list is the number of
        // times RENDER reported.
        dialog.onRender = [this](ui::SettingsRenderRequest request) { renders.push_back(std::move(request)); };
    }

    // DRUMS with Kick (mute 2) and an unnamed pad 12, an unnamed group 3 with pad 3, a track 7.
    static ui::SettingsRenderSourceModel sources()
    {
        // The model is built anew for each call, so a test may change its copy. Group numbers 1
        // and 3 leave a gap, which makes a title taken from the list position instead of the group
        // number show up.
        ui::SettingsRenderSourceModel model;
        model.projectName = "Song";
        model.defaultDestination = juce::File("/library/Projects");
        ui::SettingsRenderGroupItem drums;
        drums.groupIndex = 1;
        drums.name = "Drums";
        drums.pads = { padRow(1, 3, "Kick", 2), padRow(1, 12, "", 0) };
        ui::SettingsRenderGroupItem unnamed;
        unnamed.groupIndex = 3;
        unnamed.pads = { padRow(3, 3, "Hat", 0) };
        model.groups = { drums, unnamed };
        model.audioTracks = { { 7, "", true } };
        return model;
    }

    SettingsRenderModal::StemToggleRow& row(int index)
    {
        // The index counts headings and pads together in list order: 0 DRUMS, 1 Kick, 2 PAD 12, 3
        // GROUP 3, 4 Hat, 5 the audio track. Opening the dialog again can change the list, so look
        // a row up afresh after open().
        return *dialog.rows()[static_cast<std::size_t>(index)].row;
    }

    // Shows STEMS the way a user does, through the TYPE menu.
    void chooseFromMenu(desktop::SettingsDropdownButton& field, const juce::String& text)
    {
        // A fatal assertion in a helper leaves just the helper, so after a failed choice the
        // calling test carries on with the old setting.
        ASSERT_TRUE(test::DropdownMenuDriver(menuOverlay).choose(input, field, text));
    }

    juce::Component* findMenuRow(const juce::String& text) { return test::DropdownMenuDriver(menuOverlay).row(text); }

    ui::ThemeSettings theme;
    test::TestWindow window { { 0, 0, 900, 800 } };
    SettingsRenderModal dialog { theme };
    ui::DropdownMenuOverlay menuOverlay { theme };
    test::PeerInput input { window };
    std::vector<ui::SettingsRenderRequest> renders;
};

TEST_F(SettingsRenderModalTest, StemRowsNameTheirSourcesInListOrder)
{
    dialog.open(sources());
    struct Expected
    {
        Kind kind;
        const char* title;
        const char* detail;
        int indent;
    };
    // Group names are shown in capitals and pad numbers with two digits. An item without a name is
    // titled by its number alone, and mute group 0 gives an empty detail.
    const std::vector<Expected> expected {
        { Kind::group, "DRUMS", "2 PADS", 0 },       { Kind::pad, "PAD 03  Kick", "MUTE 2", 18 },
        { Kind::pad, "PAD 12", "", 18 },             { Kind::group, "GROUP 3", "1 PADS", 0 },
        { Kind::pad, "PAD 03  Hat", "", 18 },        { Kind::audioTrack, "AUDIO TRACK 7", "AUDIO", 0 },
    };
    // This has to be fatal, as the loop below uses the expected index on the dialog's rows.
    ASSERT_EQ(dialog.rows().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        SCOPED_TRACE(expected[i].title);
        const auto& record = dialog.rows()[i];
        EXPECT_EQ(record.kind, expected[i].kind);
        EXPECT_EQ(record.row->title, expected[i].title);
        EXPECT_EQ(record.row->detail, expected[i].detail);
        EXPECT_EQ(record.row->indent, expected[i].indent);
        EXPECT_TRUE(record.row->selected);
    }
    EXPECT_FALSE(dialog.stemList().empty);
}

TEST_F(SettingsRenderModalTest, RowClicksFlipTheRequestAndGroupsFollowTheirPads)
{
    dialog.setVisible(true);
    dialog.open(sources());
    chooseFromMenu(dialog.typeButton, "STEMS");
    // The rows are clicked at their place on screen, so the list must be showing before the first
    // click. With TYPE on MASTER it is hidden.
    ASSERT_TRUE(dialog.stemViewport.isVisible());
    // The row is looked up for each click, and pending messages are run afterwards so that the
    // request is up to date when the checks read it.
    const auto clickRow = [this](int index) {
        auto& toggle = row(index);
        input.click(toggle);
        pumpPendingMessages();
    };
    // Reads the two DRUMS pads from the dialog's request and not from the rows, so the checks
    // cover the data that would be rendered as well as the ticks.
    const auto pads = [this] {
        const auto& pads = dialog.currentRequest().groups[0].pads;
        return std::make_pair(pads[0].selected, pads[1].selected);
    };

    // The clicks take DRUMS through its three states: one pad off leaves it partly selected, which
    // counts as not selected; a click on the heading then selects both pads; a second one clears
    // both.
    clickRow(1); // Kick off
    EXPECT_EQ(pads(), std::make_pair(false, true));
    EXPECT_FALSE(row(0).selected) << "one pad off unticks its group";
    EXPECT_FALSE(dialog.currentRequest().groups[0].selected);
    EXPECT_FALSE(row(1).selected);

    clickRow(0); // a partly selected group selects all
    EXPECT_EQ(pads(), std::make_pair(true, true));
    EXPECT_TRUE(row(0).selected);
    EXPECT_TRUE(row(1).selected);

    clickRow(0); // a fully selected group clears all
    EXPECT_EQ(pads(), std::make_pair(false, false));
    EXPECT_FALSE(row(2).selected);

    // Row 5 is the audio track, which belongs to no group, so its click changes its own flag
    // alone.
    clickRow(5);
    EXPECT_FALSE(dialog.currentRequest().audioTracks[0].selected);
    EXPECT_TRUE(dialog.currentRequest().groups[1].pads[0].selected) << "other groups untouched";

    // Changing the format keeps the selection; a new opening selects everything again.
    chooseFromMenu(dialog.fileTypeButton, "MP3");
    EXPECT_FALSE(dialog.currentRequest().audioTracks[0].selected);
    dialog.open(sources());
    EXPECT_TRUE(row(5).selected);
    EXPECT_TRUE(dialog.currentRequest().groups[0].pads[0].selected);
}

TEST_F(SettingsRenderModalTest, RowGeometryLeavesTheTextAndDetailTheirWidths)
{
    using Row = SettingsRenderModal::StemToggleRow;
    struct Case
    {
        int width, indent;
        bool detail;
        int titleWidth, detailWidth;
    };
    // In these cases 42 pixels of the width go to neither text. The detail is served first with up
    // to 88, and the title gets what remains after the indent: 300 - 42 - 88 = 170, or 152 with an
    // indent of 18. At a width of 100 the detail takes the 58 left and the title gets none. At 10
    // both end at 0 instead of going negative.
    for (const auto& c : std::vector<Case> { { 300, 0, false, 258, 0 },
                                             { 300, 0, true, 170, 88 },
                                             { 300, 18, true, 152, 88 },
                                             { 100, 0, true, 0, 58 },
                                             { 10, 18, true, 0, 0 } })
    {
        SCOPED_TRACE(juce::String(c.width) + " indent " + juce::String(c.indent));
        const auto geometry = Row::geometryFor({ 0, 0, c.width, 32 }, c.indent, c.detail);
        EXPECT_EQ(geometry.title.getWidth(), c.titleWidth);
        EXPECT_EQ(geometry.detail.getWidth(), c.detailWidth);
        if (c.detail && c.detailWidth > 0)
        {
            EXPECT_EQ(geometry.detail.getRight(), c.width - 8) << "the detail is right-aligned";
        }
    }
}

TEST_F(SettingsRenderModalTest, NarrowListsKeepRowsWideAndAnEmptyListSaysSo)
{
    dialog.setBounds(0, 0, 340, 700); // content 240 wide
    dialog.open(sources());
    chooseFromMenu(dialog.typeButton, "STEMS");
    // The viewport must be narrower than 320, the width at which the list stops shrinking, or the
    // checks below would not reach that limit. Rows are then 308 wide, 12 less than the list.
    ASSERT_LT(dialog.stemViewport.getWidth(), 320);
    for (const auto& record : dialog.rows())
        EXPECT_EQ(record.row->getWidth(), 308);
    EXPECT_EQ(row(0).getY(), 8);
    // A top margin of 8, the group row of 32 and a gap of 2 put the first pad row at 42.
    EXPECT_EQ(row(1).getY(), 8 + 32 + 2);
    EXPECT_EQ(row(1).getHeight(), 28) << "pad rows are lower";
    EXPECT_EQ(dialog.stemList().getWidth(), 320);

    dialog.open({});
    EXPECT_TRUE(dialog.rows().empty());
    EXPECT_TRUE(dialog.stemList().empty);
    chooseFromMenu(dialog.typeButton, "STEMS");
    // With a viewport higher than 16 the maximum below is the viewport's height, so the empty list
    // fills the visible area.
    ASSERT_GT(dialog.stemViewport.getHeight(), 16);
    EXPECT_EQ(dialog.stemList().getHeight(), std::max(16, dialog.stemViewport.getHeight()));
}

TEST_F(SettingsRenderModalTest, OpeningShowsTheDefaultsAndTheRangeFollowsTheSongLoop)
{
    auto model = sources();
    model.defaultRange = ui::SettingsRenderRange::loop;
    dialog.open(model);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.rangeButton.value(), "LOOP");
    // Opening again with another default replaces the LOOP shown before: the range comes from the
    // model and is not carried over from the last opening.
    model.defaultRange = ui::SettingsRenderRange::all;
    dialog.open(model);
    struct Field
    {
        // A reference, so the table reads the dialog's own buttons. It stays valid because the
        // buttons are members of the dialog.
        desktop::SettingsDropdownButton& field;
        const char* label;
        juce::String value;
    };
    // The model names /library/Projects, but the field shows the Renders folder below it, where
    // the files will go.
    for (const auto& f : std::vector<Field> { { dialog.rangeButton, "RANGE", "ALL" },
                                              { dialog.typeButton, "TYPE", "MASTER" },
                                              { dialog.destinationButton, "DESTINATION", "/library/Projects/Renders" },
                                              { dialog.fileTypeButton, "FILE TYPE", "WAV" },
                                              { dialog.sampleRateButton, "SAMPLE RATE", "44100 HZ" },
                                              { dialog.bitRateButton, "BIT RATE", "24 BIT" } })
    {
        EXPECT_EQ(f.field.label(), f.label);
        EXPECT_EQ(f.field.value(), f.value) << f.label;
    }
    EXPECT_EQ(dialog.nameEditor.getText(), "Song");
    EXPECT_FALSE(dialog.stemViewport.isVisible());
    EXPECT_TRUE(dialog.stemsLabelArea().isEmpty());
}

TEST_F(SettingsRenderModalTest, TheBitRateRowShowsTheSettingOfTheFileType)
{
    dialog.open(sources());
    chooseFromMenu(dialog.fileTypeButton, "MP3");
    EXPECT_EQ(dialog.bitRateButton.label(), "KB/S");
    EXPECT_EQ(dialog.bitRateButton.value(), "320 KB/S");
    chooseFromMenu(dialog.bitRateButton, "192 KB/S");
    EXPECT_EQ(dialog.bitRateButton.value(), "192 KB/S");
    chooseFromMenu(dialog.fileTypeButton, "WAV");
    EXPECT_EQ(dialog.bitRateButton.label(), "BIT RATE");
    EXPECT_EQ(dialog.bitRateButton.value(), "24 BIT");
    // One field serves two settings. This choice is made while WAV is active and must change the
    // bit depth without touching the 192 KB/S chosen for MP3.
    chooseFromMenu(dialog.bitRateButton, "32 BIT FLOAT");
    chooseFromMenu(dialog.fileTypeButton, "MP3");
    EXPECT_EQ(dialog.bitRateButton.value(), "192 KB/S") << "each setting is kept on its own";
    chooseFromMenu(dialog.sampleRateButton, "48000 HZ");
    chooseFromMenu(dialog.rangeButton, "LOOP");

    // The request carries both settings whatever the file type is, so the float depth is still in
    // it although MP3 is chosen.
    const auto request = dialog.makeRequest();
    EXPECT_EQ(request.mp3BitRate, ui::SettingsRenderMp3BitRate::kbps192);
    EXPECT_EQ(request.bitDepth, ui::SettingsRenderBitDepth::float32);
    EXPECT_EQ(request.sampleRate, ui::SettingsRenderSampleRate::hz48000);
    EXPECT_EQ(request.range, ui::SettingsRenderRange::loop);
    EXPECT_FALSE(dialog.bitRateButton.isMenuOpen()) << "the field's open state ends with its menu";
}

TEST_F(SettingsRenderModalTest, MenusAreAsWideAsTheFieldWithoutItsChevron)
{
    // A field 400 wide loses its height of 60 and gives 340. A field of 100 gets a menu of 120,
    // wider than itself, so a narrow field does not squeeze its menu.
    EXPECT_EQ(SettingsRenderModal::menuWidthFor(200, 60), 160);
    EXPECT_EQ(SettingsRenderModal::menuWidthFor(100, 60), 120);
    EXPECT_EQ(SettingsRenderModal::menuWidthFor(400, 60), 340);

    dialog.open(sources());
    // The size is set after open() and before the menu is asked for, so that the 160 pixels
    // expected for a field of 200 by 60 can be checked on a real menu.
    dialog.rangeButton.setBounds(dialog.rangeButton.getX(), dialog.rangeButton.getY(), 200, 60);
    dialog.showRangeMenu();
    ASSERT_TRUE(pumpUntil([this] { return menuOverlay.isMenuOpen(); }));
    EXPECT_TRUE(dialog.rangeButton.isMenuOpen());
    ASSERT_NE(findMenuRow("LOOP"), nullptr);
    EXPECT_EQ(menuOverlay.activeMenuWidth(), 160);

    // Escape closes the menu, and with it the dialog.
    input.key(juce::KeyPress(juce::KeyPress::escapeKey));
    pumpPendingMessages();
    dialog.close();
    EXPECT_FALSE(menuOverlay.isMenuOpen());
    EXPECT_FALSE(dialog.rangeButton.isMenuOpen());

    // Without an overlay the request for a menu must do nothing. Marking the field as open would
    // leave it so, with no menu whose closing could reset it.
    dialog.menuOverlay = nullptr;
    dialog.open(sources());
    dialog.showTypeMenu();
    EXPECT_FALSE(dialog.typeButton.isMenuOpen()) << "no overlay, no menu";
}

TEST_F(SettingsRenderModalTest, LayoutOfA600By700Dialog)
{
    dialog.open(sources());
    const auto content = dialog.titleArea().getWidth() + dialog.closeButton.getWidth();
    // The title and the close button share the content width of 500, which leaves 50 pixels on
    // either side of the 600. Two equal fields with a gap of 10 are then (500 - 10) / 2 = 245
    // wide, and the right one ends at 600 - 50 = 550.
    EXPECT_EQ(content, 500);
    EXPECT_EQ(dialog.rangeButton.getWidth(), 245);
    EXPECT_EQ(dialog.typeButton.getWidth(), 245);
    EXPECT_EQ(dialog.typeButton.getRight(), 550);
    EXPECT_EQ(dialog.destinationButton.getY(), dialog.rangeButton.getBottom() + 12) << "MASTER: right under RANGE";

    chooseFromMenu(dialog.typeButton, "STEMS");
    EXPECT_EQ(dialog.stemViewport.getHeight(), 200);
    EXPECT_FALSE(dialog.stemsLabelArea().isEmpty());
    // The lower rows take the bottom 250 pixels of the content.
    EXPECT_EQ(dialog.renderButton.getBottom(), 700 - 56 - 32 + 44);
    // RENDER ends at 700 - 56 - 32 + 44 = 656, so with STEMS the destination row starts at 406,
    // counted up from the bottom. With MASTER the same row is placed down from RANGE.
    EXPECT_EQ(dialog.destinationButton.getY(), dialog.renderButton.getBottom() - 250);
    EXPECT_EQ(dialog.renderButton.getWidth(), 118);
    EXPECT_EQ(dialog.cancelButton.getRight(), dialog.renderButton.getX() - 10);

    // Switching back must undo the STEMS layout completely, both the visible list and the position
    // of the rows below it.
    chooseFromMenu(dialog.typeButton, "MASTER");
    EXPECT_FALSE(dialog.stemViewport.isVisible());
    EXPECT_EQ(dialog.destinationButton.getY(), dialog.rangeButton.getBottom() + 12);
}

TEST_F(SettingsRenderModalTest, TheNameFallsBackAndIsCappedAt80Characters)
{
    struct Case
    {
        const char* projectName;
        const char* typed;
        const char* expected;
    };
    // The three steps of the name: typed text with its outer spaces cut, then the project name if
    // nothing is left, then NEW PROJECT if the project has no name either.
    for (const auto& c : std::vector<Case> { { "Song", "  Mix 1 ", "Mix 1" },
                                             { "Song", "   ", "Song" },
                                             { "", "", "NEW PROJECT" } })
    {
        auto model = sources();
        model.projectName = c.projectName;
        dialog.open(model);
        EXPECT_EQ(dialog.nameEditor.getText(), juce::String(c.projectName).isEmpty() ? "NEW PROJECT" : c.projectName);
        dialog.nameEditor.setText(c.typed);
        EXPECT_EQ(dialog.makeRequest().name, c.expected);
    }

    // Typed keys reach the editor only in a visible window that has the focus, so both are set up
    // before the length limit is tried.
    window.setVisible(true);
    ASSERT_TRUE(focusWindow(window));
    dialog.open(sources());
    dialog.nameEditor.grabKeyboardFocus();
    // With the old name selected, the first typed character replaces it, so the 80 characters left
    // come from the 90 typed.
    dialog.nameEditor.selectAll();
    input.type(juce::String::repeatedString("x", 90));
    EXPECT_EQ(dialog.nameEditor.getText().length(), 80);
}

TEST_F(SettingsRenderModalTest, KeysCloseButtonsAndRenderClicks)
{
    window.setVisible(true);
    dialog.open(sources());
    ASSERT_TRUE(focusWindow(window));
    dialog.grabKeyboardFocus();
    // False tells JUCE that the key was not used, so it can be passed on to other components.
    // Escape is used by the dialog and returns true.
    EXPECT_FALSE(dialog.keyPressed(juce::KeyPress('a')));
    EXPECT_TRUE(dialog.keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)));
    EXPECT_FALSE(dialog.isVisible());

    for (auto* button : std::initializer_list<juce::Button*> { &dialog.cancelButton, &dialog.closeButton })
    {
        dialog.open(sources());
        input.click(*button);
        EXPECT_FALSE(dialog.isVisible()) << button->getName();
    }

    dialog.open(sources());
    // The dialog does not disable RENDER after a click, so each of the three clicks delivers a
    // request. Guarding against a second render is left to the receiver.
    for (int click = 1; click <= 3; ++click)
    {
        input.click(dialog.renderButton);
        EXPECT_EQ(renders.size(), static_cast<std::size_t>(click));
    }
    EXPECT_EQ(renders.back().name, "Song");
    // The request holds the folder of the model itself, not the Renders folder shown in the field.
    // The Renders part is added when the plan is made.
    EXPECT_EQ(renders.back().destination, juce::File("/library/Projects"));
    EXPECT_TRUE(dialog.isVisible()) << "RENDER leaves closing to the owner";

    dialog.onRender = nullptr;
    // triggerClick() posts the click as a message, so it takes effect only once the pending
    // messages have run. With no callback set it must pass without a call.
    dialog.renderButton.triggerClick();
    pumpPendingMessages();
    EXPECT_EQ(renders.size(), 3u);
}

TEST_F(SettingsRenderModalTest, TheChosenDestinationReplacesTheFolderAndLabel)
{
    // Keeps the dialog's answer function, so the test can reply later and more than once, as a
    // folder chooser would after the user has decided.
    std::function<void(juce::File, juce::String, juce::String)> pending;
    dialog.onChooseDestination = [&](auto done) { pending = std::move(done); };
    dialog.open(sources());
    input.click(dialog.destinationButton);
    ASSERT_TRUE(pending);
    // The library chosen: its files go into its Renders folder, which the field shows.
    pending(juce::File("/library/Projects"), "/library/Projects", "");
    EXPECT_EQ(dialog.destinationButton.value(), "/library/Projects/Renders");
    // With an empty label the field shows the path of the folder. Outside the library no Renders
    // folder is added.
    pending(juce::File("/renders/out"), "", "detail");
    EXPECT_EQ(dialog.destinationButton.value(), "/renders/out");
    EXPECT_EQ(dialog.makeRequest().destinationDetail, "detail");

    // An empty folder keeps the destination and only changes the texts.
    pending(juce::File(), "Somewhere", "");
    EXPECT_EQ(dialog.makeRequest().destination, juce::File("/renders/out"));
    EXPECT_EQ(dialog.destinationButton.value(), "Somewhere");

    // An answer after the dialog is gone is dropped.
    {
        // The inner scope destroys this dialog while its answer function is still held in pending.
        // The call after it has no result to compare: it must return without touching the
        // destroyed dialog.
        SettingsRenderModal shortLived(theme);
        shortLived.onChooseDestination = [&](auto done) { pending = std::move(done); };
        shortLived.chooseDestination();
    }
    pending(juce::File("/late"), "late", "");
}

} // namespace
