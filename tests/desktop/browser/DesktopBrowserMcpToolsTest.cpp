// The BROWSER page's MCP tools on a real page: the argument readers, the key order of the
// results, every action's main path and errors, what tag and slot edits store and record, and
// that an agent reaches no folder outside the user's home folder and the assigned slots.
#include "BrowserPageFixture.h"

#include "desktop/browser/BrowserMcpArguments.h"
#include "desktop/controller/DesktopUndoRedoService.h"

#include <cstdlib>
#include <optional>
#include <string>

#include <unistd.h>

namespace nolk::test
{
namespace
{

using Strings = std::vector<juce::String>;

// Lists an object's property names in the order the object holds them, which is the order they
// were set in. A value that is no object gives an empty list, so a result of the wrong kind fails
// the comparison with the expected keys instead of crashing the test.
Strings keysOf(const juce::var& object)
{
    Strings keys;
    if (auto* dynamic = object.getDynamicObject())
        for (const auto& property : dynamic->getProperties())
            keys.push_back(property.name.toString());
    return keys;
}

// Turns each element of a JSON array into text. A missing key and an empty array both give an
// empty list, and a number becomes its digits, so a comparison made with this says nothing about
// the elements' types.
Strings stringsOf(const juce::var& array)
{
    Strings strings;
    if (const auto* elements = array.getArray())
        for (const auto& element : *elements)
            strings.push_back(element.toString());
    return strings;
}

// Malformed text parses to a void value instead of an error, so a typing mistake in a test's JSON
// looks to the page like a call without arguments.
juce::var parsed(const char* json)
{
    return juce::JSON::parse(juce::String(json));
}

// Runs the page with its own settings file, undo service and home folder. The listed folder is
// kit, whose rows are "..", sub, Kick 808.wav and Snare.wav, in that order; the row numbers and
// name lists expected in the tests rest on this.
class DesktopBrowserMcpToolsTest : public BrowserPageFixture
{
protected:
    // The base set-up has to come first, because the page is used right after it. The settings and
    // the undo hook are connected before any test edits tags or slots, so that each edit can be
    // followed into both.
    void SetUp() override
    {
        BrowserPageFixture::SetUp();
        storeSettingsInTestFolder();
        page->setApplicationProperties(&properties);
        // The page has already made the change when it hands over the action, so the service
        // records it without performing it again. Each one becomes a new step, which lets the
        // tests count edits by their names.
        page->recordUndoAction_ = [this](std::unique_ptr<juce::UndoableAction> action, juce::String name) {
            undo.recordAlreadyPerformed(std::move(action), name, desktop::DesktopUndoRedoService::asNewStep);
        };
        // A home folder of the test's own beside the temporary folder, which lies outside it: the
        // user's own slot lets agents in there.
        const auto* home = std::getenv("HOME");
        // The value is copied into a string because the setenv below may invalidate the pointer
        // that getenv returned. The optional keeps an unset HOME apart from an empty one, which
        // TearDown needs to put back the right state.
        previousHome = home != nullptr ? std::optional<std::string>(home) : std::nullopt;
        ASSERT_TRUE(homeFolder.folder().getChildFile("Samples").createDirectory());
        setenv("HOME", homeFolder.folder().getFullPathName().toRawUTF8(), 1);
        // Slots are counted from 0 here and from 1 in the tools, so index 9 is the slot reported
        // as 10. It covers the whole temporary folder and with it kit; without it kit would lie
        // outside what agents may open.
        Access::setFolderSlot(*page, 9, folder.folder());
        kit = folder.file("kit");
        ASSERT_TRUE(kit.createDirectory());
        ASSERT_TRUE(kit.getChildFile("sub").createDirectory());
        kick = writeWav(kit.getChildFile("Kick 808.wav"));
        snare = writeWav(kit.getChildFile("Snare.wav"));
        // Comes after the folders and files are written, so that the listing has the rows the
        // tests look up.
        showFolder(kit);
    }

    // The environment belongs to the whole process, so a HOME left changed would reach every test
    // that runs later in it and point to a temporary folder.
    void TearDown() override
    {
        if (previousHome.has_value())
            setenv("HOME", previousHome->c_str(), 1);
        else
            unsetenv("HOME");
        BrowserPageFixture::TearDown();
    }

    // Enters the page at the method that dispatches the actions, with no transport between.
    // Without a second argument the page receives a void value, not an empty object.
    juce::var call(const juce::String& action, const juce::var& args = {})
    {
        return page->handleMcpBrowserTool(action, args);
    }
    // Without this overload a JSON literal would convert to a text value and reach the page
    // unparsed.
    juce::var call(const juce::String& action, const char* json) { return call(action, parsed(json)); }

    // Builds an argument object with the file's full path and then the further keys, so a "path"
    // among those would replace the first. An empty file leaves an empty "path" in the object,
    // which the find_samples calls pass beside their "folderPath".
    static juce::var pathArgs(const juce::File& file, std::initializer_list<std::pair<const char*, juce::var>> more = {})
    {
        // The returned value holds a counted reference to the object and frees it with the last
        // copy, so nothing here deletes it.
        auto* object = new juce::DynamicObject();
        object->setProperty("path", file.getFullPathName());
        for (const auto& [key, value] : more)
            object->setProperty(key, value);
        return juce::var(object);
    }

    // Requires "ok" to be a real boolean false; a missing key or a 0 fails too. The check does not
    // end the test, and a result without an error text gives an empty string, which then fails the
    // caller's comparison as well.
    static juce::String errorOf(const juce::var& result)
    {
        EXPECT_TRUE(result["ok"].isBool() && !static_cast<bool>(result["ok"])) << juce::JSON::toString(result, true);
        return result["error"].toString();
    }

    // Opens the settings file anew instead of asking the page's own properties, so it sees only
    // what has been written to disk by the time of the call. A key that is not there reads as an
    // empty string.
    juce::String stored(const juce::String& key)
    {
        juce::PropertiesFile file(properties.getUserSettings()->getFile(), juce::PropertiesFile::Options {});
        return file.getValue(key);
    }

    // Needs a result that has an "items" array, so it is for successful state results only; an
    // error result has none to go through.
    Strings itemNames(const juce::var& state)
    {
        Strings names;
        for (const auto& item : *state["items"].getArray())
            names.push_back(item["name"].toString());
        return names;
    }

    TemporaryFolder homeFolder;
    // Empty when HOME was not set before the test.
    std::optional<std::string> previousHome;
    desktop::DesktopUndoRedoService undo;
    juce::File kit, kick, snare;
};

TEST(BrowserMcpArgumentsTest, ReadersTakeOnlyTheirOwnTypeAndTagsStopAtTwo)
{
    using Args = desktop::BrowserMcpArguments;
    // Each key holds a value of one kind, some of them close to another kind, such as the text "3"
    // and the number 1, to show that the readers do not convert between kinds.
    const auto args = parsed(R"({"text": "a", "number": 7, "real": 3.7, "negative": -3.7, "numericText": "3",
                                 "big": 1e12, "bigInteger": 5000000000, "yes": true, "one": 1, "trueText": "true",
                                 "mixed": ["x", 2, null, "y", true],
                                 "tags": [" kick ", "Kick", "", "snare", "bass"], "notArray": "kick"})");
    EXPECT_EQ(Args::string(args, "text", "d"), "a");
    EXPECT_EQ(Args::string(args, "number", "d"), "d");
    EXPECT_EQ(Args::string(args, "missing", "d"), "d");
    EXPECT_EQ(Args::integer(args, "number", -1), 7);
    // Fractions are cut off towards zero and not rounded: 3.7 gives 3, and -3.7 below gives -3,
    // not -4.
    EXPECT_EQ(Args::integer(args, "real", -1), 3);
    EXPECT_EQ(Args::integer(args, "negative", 0), -3);
    EXPECT_EQ(Args::integer(args, "numericText", -1), -1);
    EXPECT_EQ(Args::integer(args, "big", -1), -1) << "out of the int range";
    // The number fits into 64 bits but not into an int. Simply narrowed it would become 705032704,
    // a plausible but wrong value, so the default is returned instead.
    EXPECT_EQ(Args::integer(args, "bigInteger", -1), -1) << "out of the int range";
    EXPECT_TRUE(Args::boolean(args, "yes", false));
    EXPECT_FALSE(Args::boolean(args, "one", false));
    EXPECT_FALSE(Args::boolean(args, "trueText", false));
    // Elements that are not text are skipped one by one, and the rest keep their order.
    EXPECT_EQ(Args::stringArray(args, "mixed"), (Strings { "x", "y" }));
    EXPECT_TRUE(Args::stringArray(args, "notArray").empty());
    // Tags are trimmed and upper-cased before they are compared. " kick " becomes KICK, "Kick" is
    // then a duplicate, the empty one is skipped, "snare" is the second tag, and "bass" is no
    // longer reached. The empty last argument means that no tag is checked for being known.
    EXPECT_EQ(Args::normalisedTags(args, "tags", {}), (Strings { "KICK", "SNARE" }));

    const auto known = [](const juce::String& tag) { return tag == "KICK" || tag == "SNARE"; };
    EXPECT_EQ(Args::normalisedTags(parsed(R"({"t": ["kick", "snare", "nope"]})"), "t", known),
              (Strings { "KICK", "SNARE" }))
        << "elements after the second tag are not looked at";
    // Only one tag has been found when "nope" is reached, so it is looked at, and an unknown tag
    // empties the whole list instead of being left out.
    EXPECT_TRUE(Args::normalisedTags(parsed(R"({"t": ["kick", "nope"]})"), "t", known).empty());

    // A value that is not an object has no properties to read, so every reader falls back to its
    // default.
    const juce::var notAnObject("text");
    EXPECT_EQ(Args::string(notAnObject, "length", "d"), "d");
    EXPECT_EQ(Args::integer(juce::var(), "index", 5), 5);
}

// Calls the page's argument helpers directly, without an action around them, so a failure here
// points to the reading of arguments. "No file" is an empty juce::File.
TEST_F(DesktopBrowserMcpToolsTest, AFileComesFromThePathBeforeTheIndexAndAnIndexOutOfRangeIsNone)
{
    const auto kickIndex = indexOfFile("Kick 808.wav");
    ASSERT_GE(kickIndex, 0);
    // Kick 808.wav is row 2 of the listing, so "index as double" sends 2.9. Cut off, it still
    // means row 2; rounded, it would pick Snare.wav in row 3. A relative path is not completed
    // from the listed folder and gives no file.
    const struct
    {
        const char* label;
        juce::var args;
        juce::File expected;
    } cases[] = {
        { "path wins", pathArgs(snare, { { "index", kickIndex } }), snare },
        { "index", parsed(("{\"index\": " + juce::String(kickIndex) + "}").toRawUTF8()), kick },
        { "index as double", parsed(("{\"index\": " + juce::String(kickIndex) + ".9}").toRawUTF8()), kick },
        { "index out of range", parsed(R"({"index": 99})"), {} },
        { "negative index", parsed(R"({"index": -1})"), {} },
        { "blank path, no index", parsed(R"({"path": "   "})"), {} },
        { "relative path", parsed(R"({"path": "kit/Snare.wav"})"), {} },
        { "no object", juce::var("x"), {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ(page->browserMcpFileFromArgs(c.args, "path"), c.expected) << c.label;

    page->addCustomTag("LOOP");
    // With true as the last argument the tags must exist: LOOP does, but "nope" empties the list.
    // With false both are kept and only upper-cased.
    EXPECT_EQ(page->browserMcpNormalisedTags(parsed(R"({"tags": ["loop", "nope"]})"), "tags", true), Strings {});
    EXPECT_EQ(page->browserMcpNormalisedTags(parsed(R"({"tags": ["loop", "nope"]})"), "tags", false),
              (Strings { "LOOP", "NOPE" }));
}

// Compares the keys as ordered lists, so a new, renamed or moved key in a result fails here even
// when its value is right.
TEST_F(DesktopBrowserMcpToolsTest, ResultsKeepTheirKeyOrder)
{
    // Given out of alphabetical order on purpose: list_instruments must keep this order, which
    // puts Alpha Keys at position 1 below.
    instruments = { plugin("Zeta Synth", "Maker", "Instrument|Synth", "zeta"),
                    plugin("Alpha Keys", "Maker", "Instrument", "alpha") };
    // The tag and the selection are set before the state is read, so that the Kick row and
    // "selectedAudio" have something to show.
    page->toggleAudioTag(kick, "KICK");
    page->selectAudioFile(kick);
    const auto state = call("get_state");
    EXPECT_EQ(keysOf(state), (Strings { "ok", "category", "currentFolder", "search", "tagState", "folderSlots",
                                        "selectedAudio", "analyzeTagsInProgress", "items" }));
    // Both actions must answer with the same text, down to the order of keys and rows.
    EXPECT_EQ(juce::JSON::toString(call("list_current_folder")), juce::JSON::toString(state));
    EXPECT_EQ(state["currentFolder"].toString(), kit.getFullPathName());
    EXPECT_EQ(keysOf(state["tagState"]), (Strings { "tags", "activeTagFilters" }));

    const auto& items = *state["items"].getArray();
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(keysOf(items[0]), (Strings { "index", "type", "name", "path", "selected", "tags", "plugin" }));
    Strings types;
    for (const auto& item : items)
        types.push_back(item["type"].toString());
    EXPECT_EQ(types, (Strings { "parent", "folder", "audio", "audio" }));
    EXPECT_EQ(items[2]["name"].toString(), "Kick 808.wav");
    EXPECT_EQ(stringsOf(items[2]["tags"]), Strings { "KICK" });
    EXPECT_TRUE(static_cast<bool>(items[2]["selected"]));
    // The "plugin" key is there for every kind of row, as the key list above shows, but an audio
    // row leaves it void.
    EXPECT_TRUE(items[2]["plugin"].isVoid());

    const auto& selected = state["selectedAudio"];
    EXPECT_EQ(keysOf(selected), (Strings { "name", "path", "tags", "metadata" }));
    EXPECT_EQ(keysOf(selected["metadata"]),
              (Strings { "sampleRate", "channels", "lengthSamples", "durationSeconds", "detectedExtension" }));
    EXPECT_EQ(static_cast<double>(selected["metadata"]["sampleRate"]), 44100.0);
    EXPECT_EQ(static_cast<juce::int64>(selected["metadata"]["lengthSamples"]), 441);
    EXPECT_EQ(selected["metadata"]["detectedExtension"].toString(), "wav");

    const auto& slots = *state["folderSlots"].getArray();
    // The result lists the slots 3 to 10, so position 0 is slot 3 and position 7 is slot 10, the
    // one SetUp assigned.
    ASSERT_EQ(slots.size(), 8);
    EXPECT_EQ(keysOf(slots[0]), (Strings { "slotIndex", "buttonLabel", "path", "assigned" }));
    EXPECT_EQ(static_cast<int>(slots[0]["slotIndex"]), 3);
    EXPECT_EQ(slots[0]["buttonLabel"].toString(), "EMPTY");
    EXPECT_EQ(static_cast<int>(slots[7]["slotIndex"]), 10);
    EXPECT_EQ(slots[7]["buttonLabel"].toString(), folder.folder().getFileName());

    // The instrument list is not filtered by the search box.
    call("search", R"({"query": "zeta"})");
    // The search for "zeta" would leave one of the two instruments, yet the count must stay 2.
    const auto list = call("list_instruments");
    EXPECT_EQ(keysOf(list), (Strings { "ok", "count", "instruments" }));
    EXPECT_EQ(static_cast<int>(list["count"]), 2);
    EXPECT_EQ(keysOf(list["instruments"][1]), (Strings { "index", "name", "plugin" }));
    EXPECT_EQ(list["instruments"][1]["name"].toString(), "Alpha Keys");
    // This answer is the bare tag state: it has no "ok" key, unlike the other results checked
    // here.
    EXPECT_EQ(keysOf(call("add_tag", R"({"tag": "KICK"})")), (Strings { "tags", "activeTagFilters" }))
        << "an existing tag answers the tag state too";
}

// Covers the ways to name a folder, by row and by path, and checks that a refused call leaves the
// page where it was.
TEST_F(DesktopBrowserMcpToolsTest, OpenFolderFollowsTheParentRowRefusesFilesAndKeepsTheInstrumentList)
{
    showFolder(kit.getChildFile("sub"));
    ASSERT_TRUE(page->entries().at(0).isParent);
    // Row 0 is the ".." row of sub, so opening it by its index goes up to kit.
    const auto up = call("open_folder", R"({"index": 0})");
    EXPECT_EQ(up["currentFolder"].toString(), kit.getFullPathName());
    EXPECT_EQ(page->currentFolder(), kit);

    // The index is valid but its row is an audio file. The error is the same as for a folder that
    // does not exist.
    EXPECT_EQ(errorOf(call("open_folder", parsed(("{\"index\": " + juce::String(indexOfFile("Snare.wav")) + "}")
                                                     .toRawUTF8()))),
              "Folder is not available");
    EXPECT_EQ(errorOf(call("open_folder", pathArgs(kit.getChildFile("missing")))), "Folder is not available");
    EXPECT_EQ(page->currentFolder(), kit);

    instruments = { plugin("Alpha Keys", "Maker", "Instrument", "alpha") };
    page->handleCategoryClick(desktop::DesktopBrowserWorkspace::instrumentsCategory);
    // The folder changes behind the instrument category: "currentFolder" is the new one, while the
    // category and the single instrument row stay.
    const auto opened = call("open_folder", pathArgs(kit.getChildFile("sub")));
    EXPECT_EQ(opened["category"].toString(), "instruments");
    EXPECT_EQ(opened["currentFolder"].toString(), kit.getChildFile("sub").getFullPathName());
    ASSERT_EQ(opened["items"].size(), 1);
    EXPECT_EQ(opened["items"][0]["type"].toString(), "instrument");
}

TEST_F(DesktopBrowserMcpToolsTest, SearchKeepsItsBlanksAndTagFiltersKeepOnlyExistingTags)
{
    // The blanks are kept in the box and in the result but do not take part in matching, as "Kick
    // 808.wav" has no blank before its K. Case is ignored, and the ".." and folder rows stay
    // whatever the query is.
    const auto searched = call("search", R"({"query": " kick "})");
    EXPECT_EQ(searched["search"].toString(), " kick ");
    EXPECT_EQ(Access::searchEditor(*page).getText(), " kick ");
    EXPECT_EQ(itemNames(searched), (Strings { "..", "sub", "Kick 808.wav" }));
    // Clearing the box also matters for the filter check below: with the query still set,
    // Snare.wav would be hidden by the search and the tag filter would prove nothing.
    EXPECT_EQ(call("search")["search"].toString(), "") << "no query clears the box";

    page->toggleAudioTag(snare, "SNARE");
    page->toggleAudioTag(kick, "KICK");
    // Unlike assign_tags_to_audio, an unknown tag is just dropped here. The repeated KICK and the
    // number 5 go as well, which leaves one filter.
    const auto filtered = call("set_tag_filters", R"({"tags": ["kick", "nope", "KICK", 5]})");
    EXPECT_EQ(stringsOf(filtered["tagState"]["activeTagFilters"]), Strings { "KICK" });
    EXPECT_EQ(itemNames(filtered), (Strings { "..", "sub", "Kick 808.wav" }));
    // Also covers the two direct toggleAudioTag calls above, which leave no step either.
    EXPECT_TRUE(undo.visibleUndoNames().empty()) << "navigation, search and filters are no undo steps";
}

// Follows one file's tags through the page, the settings file and the undo list, for a valid edit,
// two refused ones, a clearing one and an undo.
TEST_F(DesktopBrowserMcpToolsTest, AssigningTagsStoresTwoAndIsOneUndoStep)
{
    const auto assigned = call("assign_tags_to_audio", pathArgs(kick, { { "tags", parsed(R"(["kick", "snare", "bass"])") } }));
    ASSERT_TRUE(static_cast<bool>(assigned["ok"])) << juce::JSON::toString(assigned);
    EXPECT_EQ(page->audioTagsOf(kick), (Strings { "KICK", "SNARE" }));
    // A stored entry is the full path, a tab and the tags joined by commas.
    EXPECT_EQ(stored("desktopBrowser.audioTags"), kick.getFullPathName() + "\tKICK,SNARE");
    EXPECT_EQ(undo.visibleUndoNames(), Strings { "Assign browser tags to Kick 808.wav" });

    // "nope" is the second element and so still looked at. One unknown tag refuses the whole call,
    // and KICK alone is not assigned.
    EXPECT_EQ(errorOf(call("assign_tags_to_audio", pathArgs(kick, { { "tags", parsed(R"(["KICK", "nope"])") } }))),
              "No valid existing tags were provided");
    EXPECT_EQ(errorOf(call("assign_tags_to_audio", pathArgs(kit, { { "tags", parsed(R"(["KICK"])") } }))),
              "Audio file is not available");
    EXPECT_EQ(page->audioTagsOf(kick), (Strings { "KICK", "SNARE" }));

    // An explicitly empty array is a valid request that removes the file's tags, in contrast to a
    // list whose tags are unknown.
    call("assign_tags_to_audio", pathArgs(kick, { { "tags", juce::Array<juce::var>() } }));
    EXPECT_TRUE(page->audioTagsOf(kick).empty());
    EXPECT_EQ(stored("desktopBrowser.audioTags"), "");
    // Two steps for two successful edits: the refused calls in between recorded nothing.
    ASSERT_EQ(undo.visibleUndoNames().size(), 2u);

    // Takes back the clearing only, so the two tags return, and they must be written to the
    // settings again as well as shown.
    undo.undoManager.undo();
    EXPECT_EQ(page->audioTagsOf(kick), (Strings { "KICK", "SNARE" }));
    EXPECT_EQ(stored("desktopBrowser.audioTags"), kick.getFullPathName() + "\tKICK,SNARE");
}

TEST_F(DesktopBrowserMcpToolsTest, FolderSlotNumbersAreCheckedBeforeTheFolder)
{
    // The first case has a bad number and a missing folder, and the number is what gets reported.
    // The text "3" is refused because the integer reader does not convert text.
    for (const auto* args : { R"({"slotIndex": 2, "path": "/no/such/folder"})", R"({"slotIndex": 11})",
                              R"({"slotIndex": "3"})" })
        EXPECT_EQ(errorOf(call("assign_folder_slot", args)), "slotIndex must be 3-10") << args;
    EXPECT_EQ(errorOf(call("clear_folder_slot", R"({"slotIndex": 11})")), "slotIndex must be 3-10");
    EXPECT_EQ(errorOf(call("assign_folder_slot", pathArgs(kick, { { "slotIndex", 3 } }))), "Folder is not available");

    // The tools' slot 3 is the page's slot 2, and the settings key uses the page's number. The
    // undo name shows the tools' number.
    const auto assigned = call("assign_folder_slot", pathArgs(kit, { { "slotIndex", 3 } }));
    EXPECT_EQ(keysOf(assigned), (Strings { "ok", "folderSlots" }));
    EXPECT_EQ(page->folderSlot(2), kit);
    EXPECT_EQ(assigned["folderSlots"][0]["buttonLabel"].toString(), "kit");
    EXPECT_EQ(stored("desktopBrowser.folderSlot.2"), kit.getFullPathName());
    EXPECT_EQ(undo.visibleUndoNames(), Strings { "Assign browser folder slot 3" });

    call("clear_folder_slot", R"({"slotIndex": 3})");
    EXPECT_EQ(page->folderSlot(2), juce::File());
    // Clearing is recorded as a step of its own after the assignment.
    EXPECT_EQ(undo.visibleUndoNames().back(), "Clear browser folder slot 3");
}

TEST_F(DesktopBrowserMcpToolsTest, AnalysisRunsOnceAndAnUndecodablePreviewKeepsThePreviousSample)
{
    // The call answers while the analysis is still running. Nothing pumps the message loop until
    // pumpUntil below, and the two calls in between rely on the run still being in progress.
    const auto first = call("analyze_tags", pathArgs(kit));
    EXPECT_EQ(keysOf(first), (Strings { "ok", "analyzeTagsInProgress" }));
    EXPECT_TRUE(static_cast<bool>(first["analyzeTagsInProgress"]));
    EXPECT_EQ(errorOf(call("analyze_tags", pathArgs(kick))), "Folder is not available") << "the folder is tested first";
    // A valid folder gets past the folder test, so only now does the running analysis refuse the
    // call.
    EXPECT_EQ(errorOf(call("analyze_tags", pathArgs(kit))), "Analyze tags is already in progress");
    ASSERT_TRUE(pumpUntil([this] { return !page->isTagAnalysisRunning(); }));
    EXPECT_FALSE(static_cast<bool>(call("get_analyze_status")["analyzeTagsInProgress"]));
    EXPECT_EQ(page->audioTagsOf(kick), Strings { "KICK" });

    const auto broken = kit.getChildFile("broken.wav");
    ASSERT_TRUE(broken.replaceWithText("not audio"));
    // The file exists and is named like audio, so the call is accepted, but it cannot be decoded.
    // Nothing was selected before, so the selection stays void.
    EXPECT_TRUE(call("preview_audio", pathArgs(broken))["selectedAudio"].isVoid());
    const auto played = call("preview_audio", pathArgs(snare));
    EXPECT_EQ(played["selectedAudio"]["name"].toString(), "Snare.wav");
    // The same file again, now with a sample selected: the call still answers ok, and the name
    // shows that Snare.wav was kept. A caller must read "selectedAudio" to learn whether its file
    // was taken.
    const auto kept = call("preview_audio", pathArgs(broken));
    EXPECT_TRUE(static_cast<bool>(kept["ok"]));
    EXPECT_EQ(kept["selectedAudio"]["name"].toString(), "Snare.wav");
    EXPECT_EQ(errorOf(call("preview_audio", pathArgs(kit.getChildFile("notes.txt")))), "Audio file is not available");
    EXPECT_EQ(keysOf(call("stop_preview")), Strings { "ok" });
}

TEST_F(DesktopBrowserMcpToolsTest, FindSamplesClampsItsLimitAndFiltersByNameAndTag)
{
    const auto many = folder.file("many");
    ASSERT_TRUE(many.createDirectory());
    // Ten more files than the highest limit, so that the clamp can be seen. They are empty, which
    // is enough because a search does not need to decode them.
    for (int i = 0; i < 510; ++i)
        ASSERT_TRUE(many.getChildFile("loop" + juce::String(i) + ".wav").create());
    const auto find = [this, &many](int limit) {
        return call("find_samples", pathArgs({}, { { "folderPath", many.getFullPathName() }, { "limit", limit } }));
    };
    // A limit of 0 is raised to 1, and 1000 below is lowered to 500.
    const auto one = find(0);
    EXPECT_EQ(keysOf(one), (Strings { "ok", "folderPath", "recursive", "results" }));
    EXPECT_EQ(one["results"].size(), 1);
    EXPECT_EQ(find(1000)["results"].size(), 500);

    page->toggleAudioTag(kick, "KICK");
    // The query matches with its blanks trimmed and its case ignored, and the unknown "nope" does
    // not keep the tagged file out.
    const auto found = call("find_samples", parsed(R"({"query": " KICK ", "recursive": true, "tags": ["kick", "nope"]})"));
    EXPECT_EQ(found["folderPath"].toString(), kit.getFullPathName()) << "no folder searches the listed one";
    ASSERT_EQ(found["results"].size(), 1);
    EXPECT_EQ(keysOf(found["results"][0]), (Strings { "name", "path", "tags" }));
    EXPECT_EQ(stringsOf(found["results"][0]["tags"]), Strings { "KICK" });
    // No file has been given SNARE in this test; a match on the file name Snare.wav would show up
    // here as a result.
    EXPECT_EQ(call("find_samples", parsed(R"({"tags": ["SNARE"]})"))["results"].size(), 0);
    // The path is taken as it stands: with a leading blank it is not absolute and is refused, not
    // trimmed.
    EXPECT_EQ(errorOf(call("find_samples", pathArgs({}, { { "folderPath", " " + kit.getFullPathName() } }))),
              "Folder is not available");
}

// Tries each folder action on places that lie outside the home folder and the slots, are hidden,
// or only seem to be inside because of a link or "..".
TEST_F(DesktopBrowserMcpToolsTest, AgentsReachOnlyTheHomeFolderAndAssignedSlots)
{
    const auto outside = folder.file("outside");
    ASSERT_TRUE(outside.createDirectory());
    // SetUp's slot covers the whole temporary folder. It is cleared and kit alone is assigned, so
    // that the folder beside kit is out of reach.
    Access::setFolderSlot(*page, 9, juce::File());
    Access::setFolderSlot(*page, 8, kit);
    const auto link = kit.getChildFile("etc-link");
    // The link's own path lies inside the assigned slot while its target does not, so comparing
    // path beginnings alone would let it through.
    ASSERT_EQ(symlink("/etc", link.getFullPathName().toRawUTF8()), 0);
    const auto hidden = kit.getChildFile(".secret");
    ASSERT_TRUE(hidden.createDirectory());
    writeWav(hidden.getChildFile("key.wav"));

    const auto home = homeFolder.folder();
    ASSERT_TRUE(home.getChildFile(".ssh").createDirectory());
    // The same kind of link inside the home folder, to show that the rule holds for both permitted
    // places.
    ASSERT_EQ(symlink("/etc", home.getChildFile("Samples/etc").getFullPathName().toRawUTF8()), 0);
    EXPECT_TRUE(static_cast<bool>(call("open_folder", pathArgs(home.getChildFile("Samples")))["ok"]));
    EXPECT_TRUE(static_cast<bool>(call("open_folder", pathArgs(kit))["ok"])) << "a slot outside the home folder";

    // The last entry goes up from sub to kit, up again to the temporary folder and into outside,
    // although its text begins with the slot's path.
    for (const auto& refused : { juce::File("/etc"), home.getChildFile(".ssh"), home.getChildFile("Samples/etc"), link,
                                 outside, hidden, kit.getChildFile("sub/../../outside") })
    {
        EXPECT_EQ(errorOf(call("open_folder", pathArgs(refused))), "Folder is not available") << refused.getFullPathName();
        EXPECT_EQ(errorOf(call("find_samples", pathArgs({}, { { "folderPath", refused.getFullPathName() } }))),
                  "Folder is not available");
        EXPECT_EQ(errorOf(call("analyze_tags", pathArgs(refused))), "Folder is not available");
        // Assigning must be refused too; otherwise an agent could make any folder reachable by
        // putting it into a slot first.
        EXPECT_EQ(errorOf(call("assign_folder_slot", pathArgs(refused, { { "slotIndex", 4 } }))),
                  "Folder is not available");
    }
    // A file's folder counts as well: the WAV file is real, but it lies in a hidden folder of the
    // slot.
    EXPECT_EQ(errorOf(call("preview_audio", pathArgs(hidden.getChildFile("key.wav")))), "Audio file is not available");
    // None of the refused calls has moved the page away from the folder opened before the loop.
    EXPECT_EQ(page->currentFolder(), kit);

    // The ".." row of the slot's own folder leads out of it.
    ASSERT_TRUE(page->entries().at(0).isParent);
    // Naming a row instead of a path does not get round the check: the parent is the temporary
    // folder, which no slot covers any more.
    EXPECT_EQ(errorOf(call("open_folder", R"({"index": 0})")), "Folder is not available");
    EXPECT_TRUE(static_cast<bool>(call("open_folder", pathArgs(kit.getChildFile("sub")))["ok"]));
}

TEST_F(DesktopBrowserMcpToolsTest, RemovingATagDropsItFromFilesAndUnknownActionsFail)
{
    page->addCustomTag("LOOP");
    page->toggleAudioTag(kick, "LOOP");
    // The lower-case name finds the tag LOOP, and the tag is taken off the files that carry it,
    // not only out of the list.
    EXPECT_EQ(keysOf(call("remove_tag", R"({"tag": "loop"})")), (Strings { "tags", "activeTagFilters" }));
    EXPECT_TRUE(page->audioTagsOf(kick).empty());
    EXPECT_EQ(undo.visibleUndoNames().back(), "Remove browser tag LOOP");
    EXPECT_TRUE(static_cast<bool>(call("prune_missing_tags")["ok"]));

    // "list" is the beginning of two real action names, so names must match as a whole. Comparing
    // the complete text also fixes the key order of an error result.
    EXPECT_EQ(juce::JSON::toString(call("list"), true), R"({"ok": false, "error": "Unknown browser MCP tool: list"})");
}

} // namespace
} // namespace nolk::test
