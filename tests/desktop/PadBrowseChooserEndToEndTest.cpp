// The real application with a fresh home on a private 1280 x 720 display and a stand-in zenity
// first on its PATH (the framework's chooser starts it in the folder it opens in and reads the
// chosen path from it): the pad editor's BROWSE opens its chooser in the home folder, not in the
// folder the application was started from; the chosen sample loads pad A1 (saved in the
// project); BROWSE on pad A2 opens in the folder of that choice.
#include "tests/desktop/ApplicationUnderTest.h"
#include "tests/desktop/XdgOpenStandIn.h"

#include "project/ProjectLibraryService.h"

#include <gtest/gtest.h>

namespace
{
using namespace std::chrono_literals;
using namespace nolk::test;

// Writes `folder`/zenity: it records the folder it was started in and its arguments, one a line,
// into `record` (whole, through a rename) and answers the path held in `answer`.
void writeChooserStub(const juce::File& folder, const juce::File& record, const juce::File& answer)
{
    const auto stub = folder.getChildFile("zenity");
    ASSERT_TRUE(folder.createDirectory());
    const auto part = record.getFullPathName() + ".part";
    ASSERT_TRUE(stub.replaceWithText("#!/bin/sh\n{ pwd; for argument in \"$@\"; do printf '%s\\n' \"$argument\"; done; } > '"
                                         + part + "'\nmv '" + part + "' '" + record.getFullPathName() + "'\ncat '"
                                         + answer.getFullPathName() + "'\n",
                                     false, false, "\n"));
    ASSERT_TRUE(stub.setExecutePermission(true));
}

TEST(PadBrowseChooserEndToEndTest, BrowseStartsInTheHomeThenWhereTheLastChoiceWasMade)
{
    TemporaryFolder work;
    const auto record = work.file("chooser.txt");
    const auto answer = work.file("answer.txt");
    ASSERT_NO_FATAL_FAILURE(writeChooserStub(work.file("bin"), record, answer));
    ApplicationUnderTest app(optionsWithStandInsOnPath(work.file("bin")));
    ASSERT_EQ(app.problem(), "");
    const auto kicks = app.home().getChildFile("Samples/Kicks");
    ASSERT_TRUE(kicks.createDirectory());
    const auto kick = kicks.getChildFile("Kick 909.wav");
    ASSERT_TRUE(GeneratedAudioFiles::writeWav(kick, { 48000.0, 2, 24000, 16, GeneratedAudioFiles::sine(60.0, 48000.0, 0.8f) }));
    ASSERT_TRUE(answer.replaceWithText(kick.getFullPathName() + "\n"));
    ASSERT_TRUE(app.seedPackage(nolk::domain::createDefaultDesktopProject(), "BROWSE SET", {}).isDirectory());
    ASSERT_TRUE(app.start()) << "the main window or its header never showed";
    ASSERT_TRUE(app.loadRecent(0)) << "File > Load Recent did not open the package";

    // An empty pad's BROWSE: the last 82 px of its editor's 28 px header.
    const auto layout = app.padsPageLayout();
    const juce::Point<int> browse { layout.detailsColumn.getRight() - 41, layout.detailsColumn.getY() + 14 };
    const auto chooserRecord = [&] {
        juce::StringArray lines;
        lines.addLines(record.loadFileAsString());
        lines.removeEmptyStrings();
        return lines;
    };
    ASSERT_TRUE(app.clickUntil(browse, [&] { return record.existsAsFile(); })) << "BROWSE started no chooser";
    auto lines = chooserRecord();
    ASSERT_GE(lines.size(), 2) << lines.joinIntoString("|");
    EXPECT_EQ(juce::File(lines[0]), app.home()) << lines.joinIntoString("|");
    EXPECT_TRUE(lines.contains("--title=Choose audio file")) << lines.joinIntoString("|");

    // The choice loads pad A1: saved, the project holds its sample.
    const auto package = app.library().getChildFile("BROWSE SET.nolkstudio");
    const auto padA1Loaded = [&] {
        const nolk::project::ProjectLibraryService service;
        const auto loaded = service.loadPackage(package);
        return loaded.ok && loaded.document.model().groups()[0].padTracks()[0].audioSampleSource() != nullptr;
    };
    ASSERT_TRUE(app.saveWithCtrlS(padA1Loaded)) << "pad A1 was not loaded with the chosen sample";
    app.screenshot("pad-browse-loaded.png");

    // Pad A2, still empty: its chooser opens in the Kicks folder.
    ASSERT_TRUE(record.deleteFile());
    const auto cells = layout.padGrid;
    const int cell = (cells.getWidth() - 3 * layout.cellGap) / 4;
    ASSERT_TRUE(app.click({ cells.getX() + cell + layout.cellGap + cell / 2, cells.getY() + cell / 2 }));
    ASSERT_TRUE(app.clickUntil(browse, [&] { return record.existsAsFile(); })) << "BROWSE on A2 started no chooser";
    lines = chooserRecord();
    ASSERT_GE(lines.size(), 1);
    EXPECT_EQ(juce::File(lines[0]), kicks) << lines.joinIntoString("|");
    app.screenshot("pad-browse-second.png");
}

} // namespace
