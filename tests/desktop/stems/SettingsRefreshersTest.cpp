// The header title and the settings dialog's pages follow the project and the stored key; the
// browser reads its folder slots and tags from the user settings.
#include "desktop/browser/DesktopBrowserConfiguration.h"
#include "desktop/controller/DesktopSettingsRefreshers.h"
#include "desktop/settings/SettingsModal.h"
#include "tests/desktop/stems/PadContentControllerFixture.h"

#include "desktop/controller/stems/DesktopStemServiceKeyStore.h"
#include "desktop/shell/DesktopHeader.h"

#include <gtest/gtest.h>

#include <functional>

namespace nolk::test
{
using SettingsToggleRowRef = std::reference_wrapper<desktop::SettingsToggleRow>;
}

namespace nolk::test
{
namespace
{
using desktop::DesktopBrowserAudioTagAssignment;
using desktop::DesktopBrowserConfiguration;
using desktop::DesktopSettingsRefreshers;

// The title is the trimmed project name, or NEW PROJECT when nothing but blanks remains. The
// trailing " *" needs both a saved location and unsaved changes; either one alone leaves the title
// bare.
TEST(HeaderProjectTitle, OnlyASavedProjectWithChangesIsMarked)
{
    // The rows vary one input at a time. " Beat Tape " without a location but dirty gives "Beat
    // Tape", the same name with a location but clean gives the same text, and only location plus
    // changes gives "Beat Tape *".
    const struct
    {
        const char* name;
        bool hasLocation;
        bool dirty;
        const char* title;
    } cases[] = {
        { " Beat Tape ", false, true, "Beat Tape" }, { "Beat Tape", true, false, "Beat Tape" },
        { "Beat Tape", true, true, "Beat Tape *" },  { "  ", false, false, "NEW PROJECT" },
        { "", true, true, "NEW PROJECT *" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(DesktopSettingsRefreshers::headerProjectTitle(c.name, c.hasLocation, c.dirty), c.title) << c.name;
}

class SettingsRefreshersTest : public ::testing::Test
{
protected:
    // The callbacks below read these members through this, so a test changes what the next refresh
    // sees simply by assigning to key or settings. They are declared ahead of refreshers and so
    // are built before it and destroyed after it.
    juce::String key;
    juce::PropertySet settings;
    int phoneSessionsStopped = 0;
    // Records each visibility change in order, which lets a test check the sequence of opening and
    // closing and not just the final state.
    std::vector<bool> shown;
    DesktopSettingsRefreshers refreshers { { [this] { return key; }, [this] { return &settings; },
                                             [] { return juce::File("/home/u/.config/Nolk Studio/logs"); },
                                             [] { return juce::File("/home/u/.config/Nolk Studio/Diagnostics"); },
                                             [this] { ++phoneSessionsStopped; },
                                             [this](bool visible) { shown.push_back(visible); },
                                             {} } };
};

TEST_F(SettingsRefreshersTest, TheDialogOpensOnProjectWithFreshPagesAndClosingStopsAPhoneImport)
{
    // Leaves the dialog on another page first, so that page 1 after opening proves a reset and not
    // just an untouched default.
    refreshers.setPage(5);
    // One flag is stored as a bool and the other as the text "0"; both forms have to be understood
    // when the diagnostics page is read.
    settings.setValue("desktop.diagnostics.includeProjectPaths", true);
    settings.setValue("desktop.diagnostics.includeMcpHistory", "0");
    refreshers.openSettingsModal(48000.0, 3);
    // A reference, not a copy: the checks after close() and after the later refresh read the same
    // object and see its new values.
    const auto& state = refreshers.state();
    EXPECT_EQ(state.page, 1);
    EXPECT_TRUE(state.visible);
    EXPECT_TRUE(state.includeProjectPaths);
    EXPECT_FALSE(state.includeMcpHistory);
    EXPECT_EQ(state.diagnosticsText,
              "Logs: /home/u/.config/Nolk Studio/logs\nSupport: /home/u/.config/Nolk Studio/Diagnostics");
    EXPECT_EQ(state.audioImportSampleRate, 48000.0);
    EXPECT_EQ(state.audioImportBitDepthCode, 3);

    refreshers.close();
    // Closing calls the stop callback exactly once, even though no phone import was started here.
    EXPECT_EQ(phoneSessionsStopped, 1);
    EXPECT_FALSE(state.visible);
    EXPECT_EQ(shown, (std::vector<bool> { true, false }));

    // Any text but "0" keeps the MCP history in.
    settings.setValue("desktop.diagnostics.includeMcpHistory", "yes");
    // The dialog is closed by now. The refresh still rereads the settings into the state, so it
    // does not depend on visibility.
    refreshers.refreshSettingsDiagnostics();
    EXPECT_TRUE(state.includeMcpHistory);
}

TEST_F(SettingsRefreshersTest, TheStemsPageShowsAStoredKeyMaskedWithItsHint)
{
    // Puts a highlighted message in place first. The refresh with no key stored must replace the
    // text and drop the highlight as well, or a stale warning would stay on the page.
    refreshers.setAiStemsStatus("LALAL.AI ALREADY RUNNING", true);
    refreshers.refreshSettingsAiStems();
    EXPECT_EQ(refreshers.state().aiStemsKeyField, "");
    EXPECT_EQ(refreshers.state().aiStemsStatus, "Enter your LALAL.AI license key to enable stem separation.");
    EXPECT_FALSE(refreshers.state().aiStemsStatusHighlighted);

    key = "sentinel-key-4711";
    refreshers.refreshSettingsAiStems();
    EXPECT_EQ(refreshers.state().aiStemsStatus, "LALAL.AI key saved. Use TEST KEY or MINUTES LEFT to verify it.");
    // The mask has one character for each character of the key, 17 here, so the field shows the
    // key's length but none of its text.
    EXPECT_EQ(refreshers.state().aiStemsKeyField.length(), key.length());
    EXPECT_FALSE(refreshers.state().aiStemsKeyField.contains("4711"));

    refreshers.setAiStemsStatus("", false);
    EXPECT_EQ(refreshers.state().aiStemsStatus, "Enter your LALAL.AI license key to enable stem separation.");
}

TEST(BrowserConfiguration, TagsAndSlotsAreReadFromTheSettings)
{
    juce::PropertySet settings;
    // Each row is a path, a tab and a comma-separated tag list, with either line ending. Row a.wav
    // yields KICK and SNARE, trimmed and in capitals, without its third entry. Rows with no tag,
    // no path or no tab are dropped whole, and "bass,BASS" collapses into a single BASS.
    settings.setValue("desktopBrowser.audioTags", "/samples/a.wav\tkick, Snare ,hat\r\n"
                                                  "/samples/b.wav\t,,,\n"
                                                  "\t/samples/c.wav\tkick\n"
                                                  "/samples/no tab.wav\n"
                                                  "/samples/d.wav\tbass,BASS");
    // kick and KICK become one entry once put in capitals, and foo does not make it into the list.
    settings.setValue("desktopBrowser.removedDefaultTags", "kick\nfoo\nKICK");
    // Fx and fx count as the same tag and the blank line is skipped. Whether kick is accepted
    // depends on the removed default tags loaded before it.
    settings.setValue("desktopBrowser.customTags", "Fx\r\nfx\nkick\n \n");
    const auto temp = juce::File::getSpecialLocation(juce::File::tempDirectory);
    // Slots 0, 1 and 10 get an existing folder too, so finding them empty later can only come from
    // their numbers and not from a bad path. Slots 2 and 9 are the two ends that must load.
    for (const int slot : { 0, 1, 2, 9, 10 })
        settings.setValue("desktopBrowser.folderSlot." + juce::String(slot), temp.getFullPathName());
    // A stored path whose folder does not exist leaves the slot empty, which the label check below
    // shows.
    settings.setValue("desktopBrowser.folderSlot.3", "/no/such/folder");

    DesktopBrowserConfiguration browser;
    browser.loadFolderSlotsFromConfig(&settings);
    // The removed tags have to be loaded before the custom ones, because the custom loader checks
    // against that list when it decides whether a default name such as KICK may be kept.
    browser.loadRemovedDefaultTagsFromConfig(&settings);
    browser.loadCustomTagsFromConfig(&settings);
    browser.loadAudioTagAssignmentsFromConfig(&settings);

    EXPECT_EQ(browser.audioTagAssignments(),
              (std::vector<DesktopBrowserAudioTagAssignment> { { "/samples/a.wav", { "KICK", "SNARE" } },
                                                               { "/samples/d.wav", { "BASS" } } }));
    EXPECT_EQ(browser.removedDefaultTags(), std::vector<juce::String> { "KICK" });
    // A default tag the user removed may come back as one of their own.
    EXPECT_EQ(browser.customTags(), (std::vector<juce::String> { "FX", "KICK" }));
    // Null settings empty the removed list, so KICK counts as a default tag again. Loading the
    // same custom text a second time then keeps only FX.
    browser.loadRemovedDefaultTagsFromConfig(nullptr);
    browser.loadCustomTagsFromConfig(&settings);
    EXPECT_EQ(browser.customTags(), std::vector<juce::String> { "FX" });
    for (const int slot : { 0, 1, 10 })
        EXPECT_EQ(browser.folderSlot(slot), juce::File()) << "slot " << slot << " is never read";
    EXPECT_EQ(browser.folderSlot(2), temp);
    EXPECT_EQ(browser.folderSlot(9), temp);
    EXPECT_EQ(browser.folderSlotLabel(3), "EMPTY");

    // Without settings the slots stay and the tag lists are emptied.
    browser.loadFolderSlotsFromConfig(nullptr);
    browser.loadCustomTagsFromConfig(nullptr);
    browser.loadAudioTagAssignmentsFromConfig(nullptr);
    // The slot still holds the folder from the first load, whereas the two lists below were
    // cleared by their null loads.
    EXPECT_EQ(browser.folderSlot(2), temp);
    EXPECT_TRUE(browser.customTags().empty());
    EXPECT_TRUE(browser.audioTagAssignments().empty());
}

class SettingsControllerTest : public PadContentControllerFixture
{
};

TEST_F(SettingsControllerTest, TheHeaderTitleFollowsTheProjectAndTheDialogOpensOnProject)
{
    // Bound by reference, so each later projectTitle() call reads what the header shows at that
    // moment.
    const auto& title = Access::ui(impl()).header->title();
    impl().updateHeaderProjectTitle();
    const auto shownAtStart = title.projectTitle();
    EXPECT_FALSE(shownAtStart.endsWith("*"));
    // Changes the project without saving it. There is still no location, so the title must stay as
    // it was at the start.
    ASSERT_TRUE(session().setPadSource(domain::PadTrackId(domain::GroupId { 1 }, 1),
                                       domain::PadSource::midiInstrumentSource({})));
    impl().updateHeaderProjectTitle();
    EXPECT_EQ(title.projectTitle(), shownAtStart) << "a project never saved shows no mark";

    // Moves the refreshers off the project page, so that opening has something to reset. The page
    // is then checked in the state and in the dialog itself, since the two could disagree.
    Access::settingsRefreshers(impl()).setPage(4);
    impl().openSettingsModal();
    EXPECT_TRUE(Access::ui(impl()).settingsModal->isVisible());
    EXPECT_EQ(Access::settingsRefreshers(impl()).state().page, 1);
    EXPECT_EQ(Access::ui(impl()).settingsModal->page(), desktop::SettingsPage::project);
    EXPECT_EQ(Access::ui(impl()).settingsModal->diagnosticsText,
              Access::settingsRefreshers(impl()).state().diagnosticsText)
        << "the refreshers write into the dialog itself";
    EXPECT_EQ(Access::settingsRefreshers(impl()).state().diagnosticsText,
              "Logs: " + diagnostics.logsDirectory().getFullPathName() +
                  "\nSupport: " + diagnostics.supportDirectory().getFullPathName());
    EXPECT_EQ(Access::settingsRefreshers(impl()).state().aiStemsStatus,
              "Enter your LALAL.AI license key to enable stem separation.");
}

} // namespace
} // namespace nolk::test

namespace nolk::test
{
namespace
{

TEST_F(SettingsControllerTest, TheDialogShowsTheStoredTogglesWithTheirDefaults)
{
    // The dialog and its rows are held by reference over both openings, so the test relies on the
    // controller reusing one dialog object instead of building a new one each time.
    auto& dialog = *Access::ui(impl()).settingsModal;
    // Nothing stored: MCP history and LOD on movement on, the other four off.
    impl().openSettingsModal();
    const struct
    {
        const char* name;
        // Holds the live row, not a copy, so isOn() below reads the widget that opening the dialog
        // has just set.
        SettingsToggleRowRef row;
        bool on;
    } cases[] = {
        { "INCLUDE PROJECT PATHS", dialog.includeProjectPathsRow, false },
        { "INCLUDE MCP HISTORY", dialog.includeMcpHistoryRow, true },
        { "INVERT PADS", dialog.invertPadsRow, false },
        { "LOD ON MOVEMENT", dialog.waveformLodOnMovementRow, true },
        { "LOD ON EDIT AUDIO CLIP", dialog.waveformLodOnAudioClipEditRow, false },
        { "LOD ON PLAY", dialog.waveformLodOnPlayRow, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.row.get().isOn(), c.on) << c.name;

    auto* settings = Access::applicationProperties(impl()).getUserSettings();
    ASSERT_NE(settings, nullptr);
    settings->setValue("desktop.diagnostics.includeMcpHistory", "0");
    // Storing the value alone is not expected to move the row; the dialog is opened again so that
    // the toggles are read from the settings once more.
    impl().openSettingsModal();
    EXPECT_FALSE(dialog.includeMcpHistoryRow.isOn()) << "a stored \"0\" turns the MCP history off";
    settings->removeValue("desktop.diagnostics.includeMcpHistory");
}

} // namespace
} // namespace nolk::test
