// Tags from file names, the tag vocabulary and file tags, their stored text, and the analysis's
// walk over a folder tree.
#include "desktop/browser/BrowserTagAnalysisWalk.h"
#include "desktop/browser/BrowserTagInference.h"
#include "desktop/browser/BrowserTagState.h"
#include "desktop/browser/DesktopBrowserConfiguration.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace nolk::test
{
namespace
{

using desktop::BrowserTagInference;
using desktop::BrowserTagState;
using Tags = std::vector<juce::String>;

// The order matters: inferred tags come back in label order, and the tests of BrowserTagState
// expect its default vocabulary in this same order.
const Tags defaultLabels { "KICK", "SNARE", "HIHAT", "BASS", "PIANO" };

TEST(BrowserTagRulesTest, FileNamesSuggestAtMostTwoTagsInLabelOrder)
{
    struct Case
    {
        const char* name;
        Tags labels;
        Tags expected;
    };
    // Names come without their extension. "Kick Snare Bass" loses its third match to the limit of
    // two, and "snare kick" still gives KICK first because labels, not words, set the order. A
    // label may sit inside a longer word, as in "Bassline", yet "Effects" does not match FX. The
    // labels " piano " and "PIANO" are trimmed and folded into one tag.
    const Case cases[] = {
        { "Kick_Snare_loop", defaultLabels, { "KICK", "SNARE" } },
        { "Kick Snare Bass", defaultLabels, { "KICK", "SNARE" } },
        { "HH_Hat_01", defaultLabels, { "HIHAT" } },
        { "808_Hat", defaultLabels, { "HIHAT" } },
        { "OpenHiHat", defaultLabels, { "HIHAT" } },
        { "Bassline", defaultLabels, { "BASS" } },
        { "whatever", defaultLabels, {} },
        { "Riser FX 2", { "FX" }, { "FX" } },
        { "Effects", { "FX" }, {} },
        { "BigRiser", { "RISER" }, { "RISER" } },
        { "snare kick", defaultLabels, { "KICK", "SNARE" } },
        { "Piano", { " piano ", "PIANO" }, { "PIANO" } },
    };
    for (const auto& each : cases)
    {
        // Names the failing row in the output, since the cases share one expectation.
        SCOPED_TRACE(each.name);
        EXPECT_EQ(BrowserTagInference::inferTagsFromFilename(each.name, each.labels), each.expected);
    }
}

TEST(BrowserTagRulesTest, AnalysisFillsFilesUpToTwoTagsAndNeverReplacesOne)
{
    BrowserTagState state;
    state.audioTagAssignments = { { "/a/full.wav", { "PIANO", "BASS" } }, { "/a/one.wav", { "BASS" } } };
    // One file for each outcome: full.wav has no room left, one.wav has room for KICK but not for
    // SNARE, new.wav gets its first tag, and none.wav brings no tags and so gets no assignment.
    state.mergeAnalyzedTags({ { "/a/full.wav", { "KICK" } },
                              { "/a/one.wav", { "KICK", "SNARE" } },
                              { "/a/new.wav", { "HIHAT" } },
                              { "/a/none.wav", {} } });
    // The comparison is ordered: known files keep their places and new ones follow. Within a file
    // the older tag stays first, so BASS precedes KICK although the label order is the reverse.
    const std::vector<BrowserTagState::Assignment> expected {
        { "/a/full.wav", { "PIANO", "BASS" } },
        { "/a/one.wav", { "BASS", "KICK" } },
        { "/a/new.wav", { "HIHAT" } },
    };
    EXPECT_EQ(state.audioTagAssignments, expected);
}

TEST(BrowserTagRulesTest, RemovingADefaultTagDropsItEverywhereAndItComesBackAsACustomTag)
{
    BrowserTagState state;
    state.activeTagFilters = { "BASS", "KICK" };
    state.audioTagAssignments = { { "/a/bass.wav", { "BASS" } }, { "/a/two.wav", { "KICK", "BASS" } } };
    // The lookup ignores case, as adding "Bass" further down shows again.
    ASSERT_TRUE(state.tagExists("bass"));
    // Removing a tag from the vocabulary leaves it on the files. The prune that follows clears it
    // there and returns true because it changed something, so the two calls belong together, in
    // this order.
    state.removeTagInternal("BASS");
    EXPECT_TRUE(state.pruneAudioTagAssignmentsToAvailableTags());
    EXPECT_EQ(state.availableTagLabels(), (Tags { "KICK", "SNARE", "HIHAT", "PIANO" }));
    EXPECT_EQ(state.activeTagFilters, Tags { "KICK" });
    EXPECT_EQ(state.removedDefaultTags, Tags { "BASS" });
    // bass.wav loses its only tag and its whole assignment with it, while two.wav keeps KICK.
    EXPECT_EQ(state.audioTagAssignments, (std::vector<BrowserTagState::Assignment> { { "/a/two.wav", { "KICK" } } }));
    EXPECT_FALSE(state.pruneAudioTagAssignmentsToAvailableTags()) << "nothing left to prune";

    // The text is trimmed and put in capitals before it is compared and stored, so " bass "
    // becomes BASS.
    EXPECT_TRUE(state.addCustomTag(" bass "));
    EXPECT_FALSE(state.addCustomTag("Bass")) << "exists now";
    EXPECT_FALSE(state.addCustomTag("  ")) << "empty";
    // BASS now stands after PIANO instead of in its old place, because custom tags follow the
    // defaults. With the default still marked as removed, it is listed once.
    EXPECT_EQ(state.availableTagLabels(), (Tags { "KICK", "SNARE", "HIHAT", "PIANO", "BASS" }));
    EXPECT_EQ(state.removedDefaultTags, Tags { "BASS" }) << "the default stays removed";
}

TEST(BrowserTagRulesTest, AFileTakesTwoTagsAndRefusesAThird)
{
    BrowserTagState state;
    using Toggle = BrowserTagState::FileTagToggle;
    EXPECT_EQ(state.toggleAudioTag("/a/x.wav", "KICK"), Toggle::added);
    EXPECT_EQ(state.toggleAudioTag("/a/x.wav", "SNARE"), Toggle::added);
    EXPECT_FALSE(state.canAddAudioTag("/a/x.wav"));
    // A refusal leaves the file's two tags as they were; BASS does not push out an older one.
    EXPECT_EQ(state.toggleAudioTag("/a/x.wav", "BASS"), Toggle::refused);
    EXPECT_EQ(state.audioTagsOf("/a/x.wav"), (Tags { "KICK", "SNARE" }));
    // The toggle looks for the tag on the file before the limit counts, so a file that already
    // holds two tags can still lose one.
    EXPECT_EQ(state.toggleAudioTag("/a/x.wav", "kick"), Toggle::removed) << "found ignoring case";
    EXPECT_EQ(state.toggleAudioTag("/a/x.wav", "SNARE"), Toggle::removed);
    EXPECT_TRUE(state.audioTagAssignments.empty()) << "a file without tags keeps no assignment";
    EXPECT_TRUE(state.audioTagsOf("/A/X.WAV").empty()) << "paths match exactly";
}

TEST(BrowserTagRulesTest, TheStoredTagTextLeavesOutPathsThatWouldSplitTheirLine)
{
    // Stored text has one line per file: the path, a tab, then the tags joined by commas. A tab or
    // a line break inside a path would be read back as a separator, so such a file is left out
    // whole and not escaped.
    const std::vector<desktop::DesktopBrowserAudioTagAssignment> assignments {
        { "/s/a\tb.wav", { "KICK" } },
        { "/s/line\nbreak.wav", { "KICK" } },
        { "/s/return\r.wav", { "KICK" } },
        { "/s/Kick_Snare_loop.wav", { "KICK", "SNARE" } },
    };
    const auto text = desktop::DesktopBrowserConfiguration::audioTagsSettingText(assignments);
    EXPECT_EQ(text, "/s/Kick_Snare_loop.wav\tKICK,SNARE");

    juce::PropertiesFile::Options options;
    // Declared before the settings, so it is destroyed after them: a PropertiesFile saves pending
    // changes in its destructor and needs its folder then.
    TemporaryFolder folder;
    juce::PropertiesFile settings(folder.file("settings.xml"), options);
    // Reading is lenient line by line: a line with an empty path and one without a tab are skipped
    // without losing the lines around them. In the last line the tags are trimmed and put in
    // capitals, and "hat" does not come through.
    settings.setValue("desktopBrowser.audioTags", text + "\n\tKICK\nno tab\n/s/c.wav\t kick, snare ,hat");
    desktop::DesktopBrowserConfiguration configuration;
    configuration.loadAudioTagAssignmentsFromConfig(&settings);
    const std::vector<desktop::DesktopBrowserAudioTagAssignment> expected {
        { "/s/Kick_Snare_loop.wav", { "KICK", "SNARE" } },
        { "/s/c.wav", { "KICK", "SNARE" } },
    };
    EXPECT_EQ(configuration.audioTagAssignments(), expected);
}

class BrowserTagAnalysisWalkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Creating the inner folder creates Drums along with it.
        ASSERT_TRUE(folder.file("Drums/Sub").createDirectory());
        // The files hold only the text "x", so any tag must come from the name. The set covers an
        // extension in capitals, an audio file whose name suggests nothing (Pad.wav) and a telling
        // name that is no audio file (Kick.txt).
        for (const auto* name : { "Drums/Kick_Snare_loop.wav", "Drums/HH_Hat_01.WAV", "Drums/Sub/Pad.wav",
                                  "Drums/Sub/Kick.txt", "Drums/Sub/Bass 1.flac" })
            ASSERT_TRUE(folder.file(name).replaceWithText("x"));
    }

    // Turns results into comparable text, for example "Bass 1.flac:BASS". The folder part is
    // dropped because the temporary folder's path is not known beforehand.
    static std::vector<juce::String> names(const std::vector<desktop::DesktopBrowserAudioTagAssignment>& results)
    {
        std::vector<juce::String> list;
        for (const auto& result : results)
            list.push_back(result.path.fromLastOccurrenceOf("/", false, false) + ":"
                           + juce::StringArray(result.tags.data(), static_cast<int>(result.tags.size()))
                                 .joinIntoString(","));
        // The order in which a file system lists a folder is not fixed, so the results are sorted
        // before they are compared.
        std::sort(list.begin(), list.end());
        return list;
    }

    // GoogleTest builds a new fixture object for each test, so the link one test adds to the tree
    // does not reach the others.
    TemporaryFolder folder;
};

TEST_F(BrowserTagAnalysisWalkTest, ListsAudioFilesOfTheWholeTreeAndSkipsOthers)
{
    // The empty last argument means that no stop request is looked for, and the walk runs to its
    // end.
    const auto results = desktop::BrowserTagAnalysisWalk::analyseFolder(folder.file("Drums"), defaultLabels, {});
    ASSERT_TRUE(results.has_value());
    // Pad.wav is audio but suggests no tag, so it is missing here just as Kick.txt is: only files
    // with at least one tag are reported.
    EXPECT_EQ(names(*results), (Tags { "Bass 1.flac:BASS", "HH_Hat_01.WAV:HIHAT", "Kick_Snare_loop.wav:KICK,SNARE" }));
}

TEST_F(BrowserTagAnalysisWalkTest, ALinkBackToAParentFolderEndsTheWalk)
{
    // Following the link would lead from Drums/Sub/loop to Drums and on to Sub/loop again without
    // end. The assertion makes sure the link exists, since without it the test would show nothing
    // about loops.
    ASSERT_EQ(::symlink(folder.file("Drums").getFullPathName().toRawUTF8(),
                        folder.file("Drums/Sub/loop").getFullPathName().toRawUTF8()),
              0);
    const auto results = desktop::BrowserTagAnalysisWalk::analyseFolder(folder.file("Drums"), defaultLabels, {});
    ASSERT_TRUE(results.has_value());
    EXPECT_EQ(names(*results), (Tags { "Bass 1.flac:BASS", "HH_Hat_01.WAV:HIHAT", "Kick_Snare_loop.wav:KICK,SNARE" }))
        << "each file once";
}

TEST_F(BrowserTagAnalysisWalkTest, TheBudgetAndAStopRequestEndTheWalk)
{
    const auto budgeted = desktop::BrowserTagAnalysisWalk::analyseFolder(folder.file("Drums"), defaultLabels, {}, 2);
    ASSERT_TRUE(budgeted.has_value());
    // Only an upper bound can be checked, because the listing order decides which entries the walk
    // meets before its budget is spent.
    EXPECT_LE(budgeted->size(), 2u);

    int entriesLookedAt = 0;
    // The callback answers false on its first call and true on its second, so the walk is stopped
    // after it has begun.
    const auto stopped = desktop::BrowserTagAnalysisWalk::analyseFolder(folder.file("Drums"), defaultLabels, [&] {
        return ++entriesLookedAt > 1;
    });
    // An empty optional sets a stopped walk apart from a finished one that found no tags, which
    // would return an empty list.
    EXPECT_FALSE(stopped.has_value()) << "a stopped walk reports nothing";
    // Exactly two calls also means that the walk asks no further once it has been told to stop.
    EXPECT_EQ(entriesLookedAt, 2) << "the request is looked at before every entry";
}

} // namespace
} // namespace nolk::test
