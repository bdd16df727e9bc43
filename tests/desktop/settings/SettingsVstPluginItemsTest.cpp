// The VST page's plug-in rows as the controller builds them from the host's scanned list and
// its quarantine, and how a quarantined row behaves on the page.
#include "desktop/controller/SettingsVstPluginItems.h"
#include "desktop/settings/SettingsModalVstRows.h"
#include "tests/desktop/settings/SettingsModalFixture.h"

#include <gtest/gtest.h>

namespace
{
using namespace nolk;
using desktop::PluginQuarantineCause;
using desktop::PluginQuarantineEntry;

// Checks how scanned plug-ins and quarantine entries are merged into the page's rows, and that a
// quarantined row ignores clicks. This helper makes one scanned entry, whose identifier and file
// differ, so the merge test can tell which of them a row uses. The merge test calls the builder
// function directly without a dialog; the row test hands a finished quarantined item to the dialog
// and clicks it.
desktop::ExternalPluginListItem scanned(const char* name, const char* file, bool enabled = true)
{
    desktop::ExternalPluginListItem item;
    item.state.name = name;
    item.state.manufacturerName = "Nolk Labs";
    item.state.category = "Fx";
    item.state.formatName = "VST3";
    item.state.identifier = std::string("VST3-") + name;
    item.state.fileOrIdentifier = file;
    item.enabled = enabled;
    return item;
}

TEST(SettingsVstPluginItemsTest, QuarantinedPluginsSayWhyAndScanCrashesAreListedAfterTheScannedOnes)
{
    // Gain is also in the scanned list below, under the same file path, while Crasher and Old are
    // not. Old has no reason text.
    const std::vector<PluginQuarantineEntry> quarantine {
        { "VST3", "/plugins/Crasher.vst3", "crashed exit 139", PluginQuarantineCause::scan },
        { "VST3", "/plugins/Gain.vst3", "probe timeout", PluginQuarantineCause::probe },
        { "VST3", "/plugins/Old.vst3", "", PluginQuarantineCause::scan },
    };
    const auto items = desktop::settingsVstPluginItems(
        { scanned("Gain", "/plugins/Gain.vst3"), scanned("Verb", "/plugins/Verb.vst3", false) }, quarantine);

    struct Expected
    {
        const char* name;
        const char* detail;
        bool enabled;
        bool quarantined;
    };
    // Scanned plug-ins come first in their own order, then the entries known only from the
    // quarantine. Gain keeps its enabled flag although it is quarantined; the added rows are off.
    // The reason is put in capitals, and an empty one drops the colon as well.
    const Expected expected[] = {
        { "Gain", "QUARANTINED: PROBE TIMEOUT", true, true },
        { "Verb", "Nolk Labs / Fx / Verb.vst3", false, false },
        { "Crasher", "QUARANTINED: CRASHED EXIT 139", false, true },
        { "Old", "QUARANTINED", false, true },
    };
    // Stops the test on a wrong count, since the loop indexes both lists by the same number.
    ASSERT_EQ(items.size(), std::size(expected));
    for (std::size_t i = 0; i < items.size(); ++i)
    {
        EXPECT_EQ(items[i].displayName, expected[i].name) << i;
        EXPECT_EQ(items[i].detail, expected[i].detail) << i;
        EXPECT_EQ(items[i].enabled, expected[i].enabled) << i;
        EXPECT_EQ(items[i].quarantined, expected[i].quarantined) << i;
        EXPECT_EQ(items[i].formatName, "VST3") << i;
    }
    // A plug-in that never made it into the scanned list has no identifier of its own, so its row
    // carries the file path.
    EXPECT_EQ(items[2].identifier, "/plugins/Crasher.vst3");
}

class SettingsVstQuarantinedRowTest : public test::SettingsModalFixture
{
};

TEST_F(SettingsVstQuarantinedRowTest, AQuarantinedRowCannotBeSwitchedOn)
{
    int changes = 0;
    modal->onScannedPluginEnabledChanged = [&](juce::String, bool) { ++changes; };
    open();
    modal->setPage(desktop::SettingsPage::vst);
    modal->resized();
    modal->setVstScannedPlugins({ { "/plugins/Crasher.vst3", "Crasher", "QUARANTINED: TIMEOUT", "VST3", false, true } });
    ASSERT_EQ(modal->vstScannedPluginRows.size(), 1u);
    auto& row = *modal->vstScannedPluginRows[0];
    test::PeerInput input { window };
    // The click is given as a point in the window, so the row's centre is converted from the row's
    // coordinates first.
    input.click(window.getLocalArea(&row, row.getLocalBounds()).getCentre().toFloat());
    // Both halves matter: no callback reaches the owner, and the row does not flip its own switch
    // either.
    EXPECT_EQ(changes, 0);
    EXPECT_FALSE(row.isPluginEnabled());
    EXPECT_TRUE(row.isQuarantined());
    EXPECT_EQ(row.detailText(), "QUARANTINED: TIMEOUT");
}

} // namespace
