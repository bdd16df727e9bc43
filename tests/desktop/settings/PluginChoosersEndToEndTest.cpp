// The real controller on a private 1280 x 720 display, its settings knowing Test Gain and Test
// Synth, driven with real pointer and key events (xdotool): the VST page lists both, the
// MASTER strip's "+" opens ADD INSERT, its CHANGE opens CHANGE INSERT for the reverb, and what
// each choice hands to the controller's add and replace hooks is recorded. The handlers behind
// those hooks edit the project and are proven through these choosers where they are built.
#include "../DesktopControllerFixture.h"
#include "../DesktopPlayerComponentTestAccess.h"
#include "../TestPluginBundles.h"

#include "desktop/pluginhost/ExternalPluginScanSettings.h"
#include "desktop/settings/SettingsModalVstRows.h"
#include "ui/padeditor/PadDetailsComponent.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/InProcessGuiTest.h"
#include "tests/support/XDisplayInspection.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <string>

namespace
{
using namespace nolk::desktop;
using namespace nolk::test;
using namespace std::chrono_literals;
using nolk::runtime::MixerInsertTarget;

// Takes the choosers through the whole controller: pointer and key events on the display open and
// operate them, and the hooks they end in write to calls and targets instead of editing the
// project. The scanned plug-ins have to be in the settings before the controller is made, and the
// hooks are replaced once it is made and shown. Events arrive asynchronously, so the tests wait
// with pumpUntil for a visible effect before they rely on it.
class PluginChoosersEndToEndTest : public InProcessGuiTest
{
protected:
    using Access = DesktopPlayerComponentTestAccess;
    // decltype(auto) passes on the exact return type of the access call, so a reference stays a
    // reference; plain auto would turn it into a copy.
    decltype(auto) impl() { return DesktopPlayerComponentTestAccess::controllerImpl(*controller); }

    void SetUp() override
    {
        InProcessGuiTest::SetUp();
        // Skipping here also keeps the test body from running, so the tests need no check of their
        // own for a display.
        if (displayName().empty())
            GTEST_SKIP() << "no virtual display";
        // Both test plug-ins in the user's own scanned list, as a scan stores it.
        juce::KnownPluginList known;
        known.addType(readDescription(juce::File(NOLK_TEST_GAIN_VST3)));
        known.addType(readDescription(juce::File(NOLK_TEST_SYNTH_VST3)));
        auto& settings = *parts->settings.getUserSettings();
        // Stored and written out before the controller is made, so the list is already there when
        // the controller starts.
        settings.setValue(knownPluginListKey, known.createXml().get());
        settings.saveIfNeeded();

        controller = parts->makeController({});
        window.addAndMakeVisible(*controller);
        controller->setBounds(window.getLocalBounds());
        ASSERT_TRUE(pumpUntil([this] { return window.isShowing() && controller->isShowing(); }));
        // Key events go to the focused window, so without focus the typed search text and Escape
        // would not arrive.
        ASSERT_TRUE(focusWindow(window));

        auto& hooks = Access::pluginChooserHooks(impl());
        hooks.addInsertEffect = [this](MixerInsertTarget target, nolk::domain::InsertEffectType type) {
            record(target, "add " + juce::String(std::string(nolk::domain::insertEffectDisplayName(type))).toUpperCase());
        };
        hooks.replaceInsertEffect = [this](MixerInsertTarget target, std::string id, nolk::domain::InsertEffectType type) {
            record(target, "replace " + juce::String(id) + " "
                               + juce::String(std::string(nolk::domain::insertEffectDisplayName(type))).toUpperCase());
        };
        hooks.addExternalPlugin = [this](MixerInsertTarget target, nolk::domain::ExternalPluginInsertState state) {
            record(target, "add plugin " + juce::String(state.name));
        };
        hooks.replaceExternalPlugin = [this](MixerInsertTarget target, std::string id,
                                             nolk::domain::ExternalPluginInsertState state) {
            record(target, "replace " + juce::String(id) + " plugin " + juce::String(state.name));
        };
        // A pad's instrument is no mixer insert, so this hook puts the pad id into the text and
        // adds nothing to targets.
        hooks.assignPadInstrument = [this](nolk::domain::PadTrackId pad, nolk::domain::ExternalPluginInsertState state) {
            calls.push_back("pad " + juce::String(pad.value()) + " " + juce::String(state.name));
        };
    }

    // Also runs after a skipped or failed SetUp, when controller may still be null, which reset
    // allows. Destroying the controller here matters because its hooks write to calls and targets,
    // and those are declared after it and would otherwise be destroyed first.
    void TearDown() override { controller.reset(); }

    // Adds to both lists, so an index in targets belongs to the same index in calls as long as no
    // pad hook has run.
    void record(const MixerInsertTarget& target, const juce::String& text)
    {
        calls.push_back(text);
        targets.push_back(target);
    }

    DesktopControllerUi& ui() { return Access::ui(impl()); }

    void screenshot(const char* name) { screenshotOnceShown(window, name); }

    // The first showing component of that type under the root, depth first.
    template <typename T>
    static T* findShowing(juce::Component& root)
    {
        // A child is tested before its own children, and the root itself is not tested. A match
        // that is not showing is passed over, but the search still goes into it.
        for (auto* child : root.getChildren())
        {
            if (auto* found = dynamic_cast<T*>(child); found != nullptr && found->isShowing())
                return found;
            if (auto* found = findShowing<T>(*child))
                return found;
        }
        return nullptr;
    }

    DesktopInsertEffectChooserModal& chooser() { return ui().insertEffectChooser; }
    DesktopChannelStripComponent& masterStrip()
    {
        return ui().lowerWorkspaceHost.mixerWorkspace().outputSectionComponent().masterStripComponent();
    }

    // An ASSERT in a helper ends just the helper, so callers wrap this in ASSERT_NO_FATAL_FAILURE
    // to stop as well.
    void showMixer()
    {
        auto& button = ui().modeBar.pageButton(Page::MIXER);
        ASSERT_TRUE(clickOn(button));
        // Showing is not enough: the wait also asks for a non-empty add button area, because an
        // empty one gives no point to press.
        ASSERT_TRUE(pumpUntil([this] { return masterStrip().isShowing() && !masterStrip().regions().addInsert.isEmpty(); }))
            << "the MIXER page did not show its master strip";
    }

    // The chooser painted at least once since it opened with this many plug-in rows.
    std::vector<juce::String> visiblePluginNames()
    {
        std::vector<juce::String> names;
        for (const auto& choice : chooser().pluginRowChoices)
            names.push_back(juce::String(choice.state.name));
        return names;
    }

    std::unique_ptr<DesktopControllerParts> parts = std::make_unique<DesktopControllerParts>();
    TestWindow window { { 0, 0, 1280, 720 } };
    std::unique_ptr<DesktopPlayerComponent> controller;
    std::vector<juce::String> calls;
    std::vector<MixerInsertTarget> targets;
};

TEST_F(PluginChoosersEndToEndTest, TheVstPageListsTheScannedPlugins)
{
    ASSERT_TRUE(clickOn(ui().header->settingsButton()));
    auto* dialog = ui().settingsModal.get();
    ASSERT_TRUE(pumpUntil([dialog] { return dialog->isShowing(); })) << "the settings dialog did not open";
    // The page is picked by position; the wait below confirms that it is the VST page.
    auto& vstTab = dialog->pageSelector.button(5);
    ASSERT_TRUE(clickOn(vstTab));
    ASSERT_TRUE(pumpUntil([dialog] { return dialog->page() == SettingsPage::vst && dialog->vstScannedPluginListViewport.isShowing(); }));

    ASSERT_EQ(dialog->vstScannedPlugins.size(), 2u);
    const auto& gain = dialog->vstScannedPlugins[0];
    const auto& synth = dialog->vstScannedPlugins[1];
    EXPECT_EQ(gain.displayName.toUpperCase(), "TEST GAIN");
    EXPECT_EQ(synth.displayName.toUpperCase(), "TEST SYNTH");
    for (const auto* item : { &gain, &synth })
    {
        EXPECT_EQ(item->formatName, "VST3");
        EXPECT_TRUE(item->enabled);
        // The detail text ends with the file name of the bundle, and the item's address tells
        // which of the two paths to expect.
        EXPECT_TRUE(item->detail.endsWith(" / " + juce::File(item == &gain ? NOLK_TEST_GAIN_VST3 : NOLK_TEST_SYNTH_VST3).getFileName()))
            << item->detail;
    }
    ASSERT_EQ(dialog->vstScannedPluginRows.size(), 2u);
    EXPECT_TRUE(dialog->vstScannedPluginRows[0]->isShowing());
    // SetUp stored scanned plug-ins but no scan path, so the path list shows its empty text
    // although plug-ins are listed.
    EXPECT_TRUE(dialog->vstScanPathListContent.showsEmptyText);
    EXPECT_EQ(dialog->vstScanPathListContent.emptyText(), "DEFAULT PLUGIN LOCATIONS ONLY");
    EXPECT_EQ(dialog->vstScanFormatButton.value(), "VST");
    screenshot("plugin-choosers-vst-page.png");
}

TEST_F(PluginChoosersEndToEndTest, TheMasterStripAddsAnInsertThroughTheChooser)
{
    ASSERT_NO_FATAL_FAILURE(showMixer());
    auto& strip = masterStrip();
    ASSERT_TRUE(clickOn(strip, strip.regions().addInsert));
    ASSERT_TRUE(pumpUntil([this] { return chooser().isShowing(); })) << "the chooser did not open";
    EXPECT_EQ(chooser().modeTitle(), "ADD INSERT");
    EXPECT_EQ(chooser().title(), "MASTER");
    EXPECT_FALSE(chooser().internalSection.expanded);
    EXPECT_FALSE(chooser().vstSection.expanded);
    screenshot("plugin-choosers-add-insert-collapsed.png");

    ASSERT_TRUE(clickOn(chooser(), chooser().layout().internalHeader));
    // Counts painted rows, not matching ones; four are enough because the fourth is pressed below.
    // The full number, 16, is asked of matchingEffects.
    ASSERT_TRUE(pumpUntil([this] { return chooser().effectRowTypes.size() >= 4; })) << "INTERNAL did not open";
    EXPECT_EQ(chooser().matchingEffects().size(), 16u);
    // The layout is asked for again here, since the opened INTERNAL list has pushed the VST header
    // down.
    ASSERT_TRUE(clickOn(chooser(), chooser().layout().vstHeader));
    ASSERT_TRUE(pumpUntil([this] { return !chooser().pluginRowChoices.empty(); })) << "VST did not open";
    EXPECT_EQ(visiblePluginNames(), std::vector<juce::String> { "Test Gain" }) << "instruments are not offered";
    screenshot("plugin-choosers-add-insert-open.png");

    // Ties the index to the effect first, so a changed order fails here and not as a wrong entry
    // in the log.
    ASSERT_EQ(chooser().effectRowTypes.at(3), nolk::domain::InsertEffectType::eqLow);
    ASSERT_TRUE(clickOn(chooser(), chooser().effectRowAreas.at(3)));
    ASSERT_TRUE(pumpUntil([this] { return !chooser().isVisible(); })) << "EQ L did not close the chooser";
    EXPECT_EQ(calls, std::vector<juce::String> { "add EQ L" });
    EXPECT_EQ(targets.at(0), MixerInsertTarget::master());

    // Reopened: typing "gain" leaves only TEST GAIN.
    ASSERT_TRUE(clickOn(strip, strip.regions().addInsert));
    ASSERT_TRUE(pumpUntil([this] { return chooser().isShowing(); }));
    // The reopened chooser starts with both sections collapsed, and a collapsed VST section has no
    // rows for the names checked below.
    ASSERT_TRUE(clickOn(chooser(), chooser().layout().vstHeader));
    ASSERT_TRUE(clickOn(chooser(), chooser().layout().frame.searchField));
    ASSERT_TRUE(screenInput().type("gain", 30ms));
    // The names alone prove little, as Test Gain was the one plug-in offered before any typing
    // too. The text shows that all four keys arrived, and the empty effects show that the search
    // is applied, since no internal name contains "gain".
    ASSERT_TRUE(pumpUntil([this] {
        return chooser().searchField.getText() == "gain" && chooser().matchingEffects().empty()
               && visiblePluginNames() == std::vector<juce::String> { "Test Gain" };
    })) << "typed: " << chooser().searchField.getText();
    screenshot("plugin-choosers-search-gain.png");
    // Escape comes while the search field has text in it, and still has to close the chooser.
    ASSERT_TRUE(screenInput().key("Escape"));
    ASSERT_TRUE(pumpUntil([this] { return !chooser().isVisible(); }));
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(PluginChoosersEndToEndTest, ChangeOnTheMasterReverbReplacesItThroughTheChooser)
{
    auto& session = Access::core(impl()).session;
    ASSERT_TRUE(session.addInsertEffect(MixerInsertTarget::master(), nolk::domain::InsertEffectType::reverb));
    const auto reverbId = session.insertChainFor(MixerInsertTarget::master())->effects.at(0).id;
    ASSERT_NO_FATAL_FAILURE(showMixer());
    auto& strip = masterStrip();
    // The insert went into the session directly, past the mixer page, so the mixer is told to
    // refresh its values.
    ui().lowerWorkspaceHost.mixerWorkspace().refreshMixerValues();
    ASSERT_TRUE(pumpUntil([&strip] { return strip.insertCount() == 1 && !strip.regions().insertList.isEmpty(); }));

    // The row's menu: BYPASS, REMOVE, CHANGE.
    const auto list = strip.regions().insertList;
    // The list can be taller than its one row, so the point lies 8 px below its top edge and not
    // in its centre.
    ASSERT_TRUE(inputOn(strip).click({ list.getCentreX(), list.getY() + 8 }, 3));
    auto& overlay = ui().menuOverlay;
    // The menu is fetched anew in each round, because there may be none until the press has been
    // handled; three children are awaited so that index 2 below exists.
    ASSERT_TRUE(pumpUntil([&overlay] {
        auto* menu = overlay.activeMenuComponent();
        return menu != nullptr && menu->isShowing() && menu->getNumChildComponents() == 3;
    })) << "the insert's menu did not open";
    auto* change = overlay.activeMenuComponent()->getChildComponent(2);
    ASSERT_TRUE(clickOn(*change));
    ASSERT_TRUE(pumpUntil([this] { return chooser().isShowing(); })) << "CHANGE did not open the chooser";
    EXPECT_EQ(chooser().modeTitle(), "CHANGE INSERT");
    EXPECT_EQ(chooser().replaceEffectId(), reverbId);

    ASSERT_TRUE(clickOn(chooser(), chooser().layout().vstHeader));
    ASSERT_TRUE(pumpUntil([this] { return !chooser().pluginRowChoices.empty(); }));
    screenshot("plugin-choosers-change-insert.png");
    ASSERT_TRUE(clickOn(chooser(), chooser().pluginRowAreas.at(0)));
    ASSERT_TRUE(pumpUntil([this] { return !chooser().isVisible(); }));
    EXPECT_EQ(calls, std::vector<juce::String> { "replace " + juce::String(reverbId) + " plugin Test Gain" });
    EXPECT_EQ(targets.at(0), MixerInsertTarget::master());
}

} // namespace

namespace
{
// On the PADS page, the selected empty pad made a "VST Instrument" with PAD TYPE, a click on its
// instrument panel opens INSTRUMENT BROWSER for that pad; a click on TEST SYNTH reaches the pad
// hook with the pad's id.
TEST_F(PluginChoosersEndToEndTest, AnInstrumentPadChoosesTestSynthThroughTheBrowser)
{
    auto& padsButton = ui().modeBar.pageButton(Page::PADS);
    ASSERT_TRUE(clickOn(padsButton));
    // Set by the wait below, which captures it by reference. If no pad editor shows, the ASSERT
    // ends the test before the pointer is used.
    nolk::ui::PadDetailsComponent* details = nullptr;
    ASSERT_TRUE(pumpUntil([&] {
        details = findShowing<nolk::ui::PadDetailsComponent>(*controller);
        return details != nullptr && details->getPadTypeButton().isShowing();
    })) << "the pad editor did not show";
    const auto* pad = Access::core(impl()).session.selectedPadTrack();
    ASSERT_NE(pad, nullptr);
    ASSERT_EQ(pad->state(), nolk::domain::PadSourceKind::empty);
    // Copied now, since the type change below edits the pad and the id is needed for the
    // comparisons at the end.
    const auto padId = pad->id();

    auto& padType = details->getPadTypeButton();
    ASSERT_TRUE(clickOn(padType));
    auto& overlay = ui().menuOverlay;
    ASSERT_TRUE(pumpUntil([&overlay] {
        auto* menu = overlay.activeMenuComponent();
        return menu != nullptr && menu->isShowing() && menu->getNumChildComponents() == 3;
    })) << "the PAD TYPE menu did not open";
    auto* vstInstrument = overlay.activeMenuComponent()->getChildComponent(1);
    // Entries are picked by position, so the title is checked before the press.
    ASSERT_EQ(vstInstrument->getTitle(), "VST Instrument");
    ASSERT_TRUE(clickOn(*vstInstrument));
    auto& panel = details->getInstrumentPanel();
    ASSERT_TRUE(pumpUntil([&panel] { return panel.isShowing(); })) << "no instrument panel";
    ASSERT_TRUE(clickOn(panel));

    auto& browser = ui().instrumentPluginChooser;
    // Rows are recorded by painting, so waiting for them as well as for the component means there
    // is a row area to press.
    ASSERT_TRUE(pumpUntil([&browser] { return browser.isShowing() && !browser.rowChoices.empty(); }))
        << "the instrument browser did not open with rows";
    ASSERT_EQ(browser.rowChoices.size(), 1u) << "effects are not offered";
    EXPECT_EQ(browser.rowChoices[0].state.name, "Test Synth");
    EXPECT_EQ(browser.padTrackId, padId);
    screenshot("plugin-choosers-instrument-browser.png");
    ASSERT_TRUE(clickOn(browser, browser.rowAreas.at(0)));
    ASSERT_TRUE(pumpUntil([&browser] { return !browser.isVisible(); }));
    EXPECT_EQ(calls, std::vector<juce::String> { "pad " + juce::String(padId.value()) + " Test Synth" });
}
} // namespace
