// The instrument list of the BROWSER page, the plug-in object and the drag that carries an
// instrument onto a pad.
#include "BrowserPageFixture.h"

#include "desktop/browser/BrowserInstrumentEntries.h"
#include "ui/pads/PadsWorkspaceComponent.h"

namespace nolk::test
{
namespace
{
using desktop::BrowserInstrumentEntries;

// Takes the plain name and not the displayed one, so "Alpha Keys" stays "Alpha Keys" although its
// row reads "Alpha Keys Deluxe".
std::vector<std::string> pluginNamesOf(const std::vector<desktop::BrowserEntry>& entries)
{
    std::vector<std::string> names;
    for (const auto& entry : entries)
        names.push_back(entry.plugin.name);
    return names;
}

// `instruments` is the list the page reads its rows from. A test that changes it must call
// refreshEntries() before the rows follow.
class BrowserInstrumentListTest : public BrowserPageFixture
{
protected:
    void SetUp() override
    {
        // The base class makes the page, so it comes first. The category is opened last, when the
        // list is complete.
        BrowserPageFixture::SetUp();
        instruments = { plugin("Zeta Pad", "Orbit Audio", "Synth", "VST3-Zeta"),
                        plugin("Alpha Keys", "Nolk Labs", "Instrument|Piano", "VST3-Alpha"),
                        plugin("Warm", "Analog Synth Co", "Instrument", "VST3-Warm"),
                        plugin("Drummer", "Orbit Audio", "Drum", "VST3-Drummer") };
        instruments[1].descriptiveName = "Alpha Keys Deluxe";
        page->handleCategoryClick(Page::instrumentsCategory);
    }

    // The editor tells of a change through the message loop.
    void search(const juce::String& text)
    {
        // The second argument makes the editor send its change message; without it the page would
        // not hear of the new text.
        Access::searchEditor(*page).setText(text, true);
        pumpPendingMessages();
    }
};

TEST_F(BrowserInstrumentListTest, RowsKeepTheProvidersOrderAndTheSearchMatchesAsOnePiece)
{
    // Neither sorted by name nor by maker: "Zeta Pad" stays ahead of "Alpha Keys".
    EXPECT_EQ(pluginNamesOf(page->entries()), (std::vector<std::string> { "Zeta Pad", "Alpha Keys", "Warm", "Drummer" }));
    EXPECT_EQ(Page::entryDisplayName(page->entries()[1]), "Alpha Keys Deluxe  Nolk Labs  VST3");

    // A match may lie in different fields: "synth" finds Zeta Pad by its category and Warm by its
    // maker, "deluxe" finds Alpha Keys by its descriptive name. The query is one piece of text, so
    // "analog synth" finds Warm and "synth analog" finds nothing, unlike the word by word search
    // for samples.
    const struct
    {
        const char* query;
        std::vector<std::string> expected;
    } cases[] = {
        { "synth", { "Zeta Pad", "Warm" } },
        { "ORBIT", { "Zeta Pad", "Drummer" } },
        { "analog synth", { "Warm" } },
        { "synth analog", {} },
        { "deluxe", { "Alpha Keys" } },
        { "vst3", { "Zeta Pad", "Alpha Keys", "Warm", "Drummer" } },
    };
    for (const auto& c : cases)
    {
        search(c.query);
        EXPECT_EQ(pluginNamesOf(page->entries()), c.expected) << c.query;
    }
}

TEST_F(BrowserInstrumentListTest, ASelectedInstrumentIsFoundAgainByItsKeyTheFirstOfTwo)
{
    // The copy keeps format, identifier and file, the parts that make up the key. Only the name
    // differs, and it is not in the key.
    auto twin = instruments[2];
    twin.name = "Warm Twin";
    instruments.push_back(twin);
    page->refreshEntries();
    page->openEntry(4);
    ASSERT_EQ(page->selectedEntryIndex(), 4);
    EXPECT_EQ(page->samplePreviewPanel().samplesSet, 0) << "an instrument is never previewed";

    // With Zeta Pad gone the rows are Alpha Keys 0, Warm 1, Drummer 2 and Warm Twin 3. The twin
    // was selected, yet the search by key stops at Warm.
    instruments.erase(instruments.begin());
    page->refreshEntries();
    EXPECT_EQ(page->selectedEntryIndex(), 1) << "Warm and Warm Twin share a key: the first wins";

    // Without identifier and file there is no key to find again.
    instruments = { plugin("Loose", "", "", "") };
    // With identifier and file both empty the key is empty, and an empty key must match nothing.
    // The row is still there after the refresh but is no longer selected.
    instruments[0].fileOrIdentifier.clear();
    page->refreshEntries();
    page->openEntry(0);
    page->refreshEntries();
    EXPECT_EQ(page->selectedEntryIndex(), -1);
}

TEST_F(BrowserInstrumentListTest, AnInvalidPluginIsListedButNeverDragged)
{
    // Has a file but no identifier, which is enough for a row, the fifth, but not for a drag.
    instruments.push_back(plugin("Broken", "Nolk Labs", "Synth", ""));
    instruments.back().fileOrIdentifier = "/plugins/Broken.vst3";
    page->refreshEntries();
    ASSERT_EQ(page->entries().size(), 5u);

    input->press(rowCentre(4));
    input->dragTo(rowCentre(4) + juce::Point<float>(30.0f, 0.0f));
    // The row did notice the drag, so the move was long enough, and the missing drag in the
    // container is a refusal.
    EXPECT_TRUE(row(4).dragHasStarted());
    EXPECT_FALSE(container.isDragAndDropActive());
    input->release(rowCentre(4) + juce::Point<float>(30.0f, 0.0f));

    // The same 30 pixel move on a valid instrument does start a drag, which confirms the gesture
    // used above.
    input->press(rowCentre(0));
    input->dragTo(rowCentre(0) + juce::Point<float>(30.0f, 0.0f));
    EXPECT_TRUE(container.isDragAndDropActive());
    const auto description = container.getCurrentDragDescription();
    EXPECT_EQ(description.getProperty("type", {}).toString(), "nolkstudio.browserInstrumentPlugin");
    // Reads the payload with the pad grid's own function, so the two sides cannot drift apart in
    // key names unnoticed.
    const auto read = ui::PadsWorkspaceComponent::instrumentPluginFromDescription(description);
    ASSERT_TRUE(read.has_value()) << "the pad grid reads what the row carries";
    EXPECT_EQ(read->name, "Zeta Pad");
    EXPECT_EQ(read->padNoteMidi, 60);
    input->release(rowCentre(0) + juce::Point<float>(30.0f, 0.0f));
    // The drag may end only after further messages, so the test waits for that before the page and
    // container are torn down.
    pumpUntil([this] { return !container.isDragAndDropActive(); }, std::chrono::seconds(10));
}

// An empty plug-in still gives all the keys: absent texts are empty strings and not left out.
// Entries 0 to 10 are strings, 11 to 13 integers.
TEST(BrowserPluginObject, HasFourteenKeysInOrderWithIntegersLast)
{
    domain::ExternalPluginInsertState empty;
    empty.padNoteMidi = 0;
    const auto object = BrowserInstrumentEntries::browserMcpPluginVar(empty);
    auto* dynamic = object.getDynamicObject();
    ASSERT_NE(dynamic, nullptr);
    const auto& properties = dynamic->getProperties();
    const char* keys[] = { "name",         "displayName", "descriptiveName",  "formatName", "identifier",
                           "fileOrIdentifier", "manufacturerName", "category", "version", "stateBase64",
                           "sharedInstanceId", "padNoteMidi", "uniqueId", "deprecatedUid" };
    // Must stop the test on a mismatch, since the loop below reads fourteen entries by index.
    ASSERT_EQ(properties.size(), 14);
    for (int i = 0; i < 14; ++i)
    {
        EXPECT_EQ(properties.getName(i).toString(), keys[i]) << i;
        EXPECT_EQ(properties.getValueAt(i).isString(), i < 11) << keys[i];
        EXPECT_EQ(properties.getValueAt(i).isInt(), i >= 11) << keys[i];
    }
    // The text is written on one line, so position 1 is right behind the opening brace.
    EXPECT_EQ(juce::JSON::toString(object, true).indexOf("\"name\""), 1) << "the JSON text keeps the order";
}

TEST(BrowserPluginObject, ThePayloadNamesThePluginByItsDisplayName)
{
    domain::ExternalPluginInsertState plugin;
    plugin.name = "Test Synth";
    plugin.formatName = "VST3";
    plugin.identifier = "VST3-Test Synth";
    // Negative on purpose: the id has to come through the payload with its sign.
    plugin.uniqueId = -7;
    plugin.padNoteMidi = 72;
    auto payload = BrowserInstrumentEntries::browserInstrumentDragPayload(plugin);
    EXPECT_EQ(payload["type"].toString(), "nolkstudio.browserInstrumentPlugin");
    EXPECT_EQ(payload["displayName"].toString(), "Test Synth");
    // Without a descriptive name the plain name is used for display, both in the payload and in
    // the plug-in object inside it.
    EXPECT_EQ(payload["plugin"]["displayName"].toString(), "Test Synth");
    EXPECT_EQ(static_cast<int>(payload["plugin"]["uniqueId"]), -7);
    EXPECT_EQ(ui::PadsWorkspaceComponent::instrumentPluginFromDescription(payload)->padNoteMidi, 72);

    // A descriptive name replaces the displayed one only; the plug-in's own name must stay as it
    // was.
    plugin.descriptiveName = "Test Synth Deluxe";
    payload = BrowserInstrumentEntries::browserInstrumentDragPayload(plugin);
    EXPECT_EQ(payload["displayName"].toString(), "Test Synth Deluxe");
    EXPECT_EQ(payload["plugin"]["name"].toString(), "Test Synth");

    // The key joins format, identifier and file with bars. One empty part keeps its place, as in
    // "VST3||/a.vst3", so an identifier cannot be mistaken for a file. If both are empty the key
    // is empty too, not "VST3||", or all such plug-ins of one format would count as the same.
    const struct
    {
        const char* format;
        const char* identifier;
        const char* file;
        const char* key;
    } keys[] = { { "VST3", "id", "/a.vst3", "VST3|id|/a.vst3" }, { "VST3", "", "/a.vst3", "VST3||/a.vst3" },
                 { "AU", "id", "", "AU|id|" }, { "VST3", "", "", "" } };
    for (const auto& k : keys)
    {
        plugin.formatName = k.format;
        plugin.identifier = k.identifier;
        plugin.fileOrIdentifier = k.file;
        EXPECT_EQ(BrowserInstrumentEntries::instrumentKey(plugin), k.key);
    }
}

} // namespace
} // namespace nolk::test
