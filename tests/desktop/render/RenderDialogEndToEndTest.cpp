// The render dialog on the real controller's component tree, in a window of a private display
// with real pointer and key events through the window's peer, and a fresh home whose library
// holds two packages: "RENDER SONG" (group DRUMS with sample pads 1 Kick and 2 Snare, an audio
// track BASS with a clip on the song timeline, song loop off) and "BROKEN" with a corrupt
// project.json. Both are opened from the PROJECT page's recent list. Screenshots go to
// $NOLK_RENDER_DIALOG_SHOTS when it is set.
#include "tests/desktop/render/RenderControllerTest.h"
#include "tests/desktop/render/RenderSongPackage.h"

#include "audio/engine/PadAuditionEngine.h"
#include "audio/engine/PadAuditionEngineOptions.h"
#include "desktop/settings/SettingsRenderStemRows.h"
#include "domain/ProjectModel.h"
#include "project/ProjectLibraryPaths.h"
#include "project/ProjectLibraryService.h"
#include "runtime/EngineSessionSequencer.h"
#include "runtime/ProjectSession.h"

#include "tests/runtime/SessionPadFixtures.h"
#include "tests/support/GeneratedAudioFiles.h"
#include "tests/support/InProcessGuiTest.h"
#include "tests/support/DropdownMenuDriver.h"
#include "tests/support/IsolatedEnvironment.h"

#include <gtest/gtest.h>

namespace
{
using namespace nolk;
using desktop::DesktopPlayerComponentTestAccess;
using runtime::test::padId;

// The song saved into the library, then a copy whose project.json is corrupt.
void writePackages(const juce::File& library, const test::TemporaryFolder& work)
{
    ASSERT_NO_FATAL_FAILURE(test::writeRenderSongPackage(library, work, 16));
    const auto broken = library.getChildFile("BROKEN.nolkstudio");
    ASSERT_TRUE(library.getChildFile("RENDER SONG.nolkstudio").copyDirectoryTo(broken));
    ASSERT_TRUE(broken.getChildFile("project.json").replaceWithText("{ \"groups\": [ unfinished"));
}

class RenderDialogEndToEndTest : public test::RenderControllerTest
{
protected:
    void SetUp() override
    {
        RenderControllerTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(writePackages(library, work));
        ASSERT_NO_FATAL_FAILURE(startController());
        Access::renderSettingsProject(impl()) = [this](ui::SettingsRenderRequest request) { requests.push_back(std::move(request)); };
    }

    // Opens a package from the PROJECT page's recent list with the row's LOAD.
    void loadRecent(const juce::String& name) { clickLoadInProjectList(name); }

    void shoot(const juce::String& name) { RenderControllerTest::shoot("NOLK_RENDER_DIALOG_SHOTS", name); }

    std::vector<juce::String> rowTitles()
    {
        std::vector<juce::String> titles;
        for (const auto& record : dialog().rows())
            titles.push_back(record.row->title + " | " + record.row->detail);
        return titles;
    }

    desktop::SettingsRenderModal::StemToggleRow& rowTitled(const juce::String& title)
    {
        for (const auto& record : dialog().rows())
            if (record.row->title == title)
                return *record.row;
        ADD_FAILURE() << "no row " << title;
        return *dialog().rows().front().row;
    }

    std::vector<ui::SettingsRenderRequest> requests;
};

TEST_F(RenderDialogEndToEndTest, RenderStemsOfALoadedSongAndWatchTheProgress)
{
    ASSERT_NO_FATAL_FAILURE(loadRecent("RENDER SONG"));
    ASSERT_TRUE(pumpUntil([this] {
        return session().getCurrentProjectDisplayName() == "RENDER SONG" && !session().isProjectOperationInProgress();
    })) << "the package did not load";
    settings().close();
    pumpPendingMessages();

    // File > Render's shortcut, as a key of the window to the focused controller.
    DesktopPlayerComponentTestAccess::content(*controller).grabKeyboardFocus();
    ASSERT_TRUE(input.key(juce::KeyPress('r', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier, 0)));
    ASSERT_TRUE(pumpUntil([this] { return dialog().isShowing(); })) << "the render dialog did not open";
    EXPECT_EQ(settings().page(), desktop::SettingsPage::project);
    EXPECT_EQ(dialog().rangeButton.value(), "ALL");
    EXPECT_EQ(dialog().typeButton.value(), "MASTER");
    EXPECT_EQ(dialog().destinationButton.value(), library.getChildFile("Renders").getFullPathName())
        << "the folder the files go into";
    EXPECT_EQ(dialog().nameEditor.getText(), "RENDER SONG");
    shoot("01-render-dialog");

    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(dialog().typeButton, "STEMS"));
    EXPECT_EQ(rowTitles(), (std::vector<juce::String> { "DRUMS | 2 PADS", "PAD 01  Kick | ", "PAD 02  Snare | ",
                                                         "BASS | AUDIO" }));
    shoot("02-stems");

    click(rowTitled("PAD 02  Snare"));
    click(rowTitled("BASS"));
    EXPECT_FALSE(rowTitled("DRUMS").selected);
    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(dialog().fileTypeButton, "MP3"));
    EXPECT_EQ(dialog().bitRateButton.label(), "KB/S");
    EXPECT_EQ(dialog().bitRateButton.value(), "320 KB/S");
    shoot("03-stems-mp3");
    click(dialog().renderButton);

    ASSERT_EQ(requests.size(), 1u);
    const auto& request = requests[0];
    EXPECT_EQ(request.type, ui::SettingsRenderType::stems);
    EXPECT_EQ(request.range, ui::SettingsRenderRange::all);
    EXPECT_EQ(request.fileType, ui::SettingsRenderFileType::mp3);
    EXPECT_EQ(request.mp3BitRate, ui::SettingsRenderMp3BitRate::kbps320);
    EXPECT_EQ(request.destination, library);
    EXPECT_EQ(request.name, "RENDER SONG");
    ASSERT_EQ(request.groups.size(), 1u);
    ASSERT_EQ(request.groups[0].pads.size(), 2u);
    EXPECT_EQ(request.groups[0].pads[0].name, "Kick");
    EXPECT_TRUE(request.groups[0].pads[0].selected);
    EXPECT_FALSE(request.groups[0].pads[1].selected);
    EXPECT_FALSE(request.groups[0].selected);
    ASSERT_EQ(request.audioTracks.size(), 1u);
    EXPECT_EQ(request.audioTracks[0].name, "BASS");
    EXPECT_FALSE(request.audioTracks[0].selected);

    // What the render command does with a usable plan: the card, then its progress reports.
    settings().showRenderProgress(2, "Preparing render");
    auto& progress = settings().renderProgress;
    ASSERT_TRUE(pumpUntil([&] { return progress.isShowing(); }));
    progress.setProgress(0, 2, "Rendering Kick");
    progress.setProgress(1, 2, "");
    pumpPendingMessages();
    EXPECT_EQ(progress.statusText.toUpperCase(), "RENDERING KICK");
    EXPECT_EQ(progress.percentText(), "50%");
    shoot("04-progress");

    // Opened from the menu's key, the render dialog shows alone: no settings close button.
    EXPECT_FALSE(settings().closeButton.isShowing());
    ASSERT_TRUE(input.key(juce::KeyPress(juce::KeyPress::escapeKey)));
    pumpPendingMessages();
    EXPECT_TRUE(settings().isVisible()) << "a running render keeps the dialog";
    EXPECT_TRUE(progress.isVisible());
    progress.finish();
    settings().close();
}

TEST_F(RenderDialogEndToEndTest, ACorruptPackageShowsTheLoadFailureOnTheProblemCard)
{
    ASSERT_NO_FATAL_FAILURE(loadRecent("BROKEN"));
    auto& problem = Access::pluginProblemOverlay(impl());
    ASSERT_TRUE(pumpUntil([&] { return problem.isShowing(); })) << "no problem card";
    EXPECT_EQ(problem.shownKicker(), "NOLK STUDIO");
    EXPECT_FALSE(problem.shownTitle().isEmpty());
    EXPECT_FALSE(problem.message.isEmpty());
    std::cout << "problem card: " << problem.shownKicker() << " / " << problem.shownTitle() << " / "
              << problem.message << std::endl;
    shoot("05-problem");
    ASSERT_TRUE(pumpUntil([&] { return problem.hasKeyboardFocus(true); }));
    ASSERT_TRUE(input.key(juce::KeyPress(juce::KeyPress::returnKey)));
    EXPECT_FALSE(problem.isVisible());
}

} // namespace
