// The render dialog on the real controller's component tree, in a window of a private display
// with real pointer and key events through the window's peer, and a fresh home whose library
// holds two packages: "RENDER SONG" (group DRUMS with sample pads 1 Kick and 2 Snare, an audio
// track BASS with a clip on the song timeline, song loop off) and "BROKEN" with a corrupt
// project.json. Both are opened from the PROJECT page's recent list. Screenshots go to
// $NOLK_RENDER_DIALOG_SHOTS when it is set.
#include "tests/desktop/DesktopControllerFixture.h"
#include "tests/desktop/DesktopPlayerComponentTestAccess.h"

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
#include "tests/support/IsolatedEnvironment.h"

#include <gtest/gtest.h>

namespace
{
using namespace nolk;
using desktop::DesktopPlayerComponentTestAccess;
using runtime::test::padId;

// The controller fixture's settings and services, inside a test that owns a display.
class RenderDialogControllerParts final : public test::DesktopControllerFixture
{
public:
    void TestBody() override {}
    using DesktopControllerFixture::folder;
    using DesktopControllerFixture::makeController;
};

juce::File writeTone(const juce::File& file, double frequency, double seconds)
{
    test::GeneratedAudio tone;
    tone.sampleRate = 48000.0;
    tone.numFrames = static_cast<int>(seconds * 48000.0);
    tone.sample = test::GeneratedAudioFiles::sine(frequency, 48000.0, 0.5f);
    EXPECT_TRUE(test::GeneratedAudioFiles::writeWav(file, tone));
    return file;
}

// Saves the song into the library the way the application does, then a corrupt copy.
void writePackages(const juce::File& library, const test::TemporaryFolder& work)
{
    project::ProjectLibraryOptions options;
    options.libraryDirectory = library;
    options.operationsDirectory = work.file("operations");
    auto engine = std::make_unique<audio::PadAuditionEngine>(audio::PadAuditionEngineOptions {});
    runtime::EngineSessionSequencer sequencer { *engine };
    auto model = domain::createDefaultDesktopProject();
    model.setName("RENDER SONG");
    auto& first = model.groups()[0];
    first = domain::GroupModel(first.id(), first.groupIndex(), "DRUMS", first.padTracks(), first.mixState(),
                               first.insertChain(), first.trackColour());
    runtime::ProjectSession writer { std::move(model), project::ProjectLibraryService { options } };
    for (const auto& [slot, name, frequency] : { std::tuple { 1, "Kick", 60.0 }, std::tuple { 2, "Snare", 200.0 } })
    {
        const auto file = writeTone(work.file(juce::String(name) + ".wav"), frequency, 0.3);
        const auto pad = padId(1, static_cast<std::uint16_t>(slot));
        const auto placed = writer.replacePadSampleFromDroppedFile(pad, file, engine.get(), name, false);
        ASSERT_TRUE(placed.ok) << placed.message;
        ASSERT_TRUE(writer.renamePadTrack(pad, name));
    }
    const auto bass = writer.importAudioFileToSongTimeline(writeTone(work.file("bass.wav"), 55.0, 2.0), 0, sequencer,
                                                           0, 0, "BASS");
    ASSERT_TRUE(bass.ok) << bass.message;
    ASSERT_TRUE(writer.renameAudioTrack(bass.audioTrackId, "BASS"));
    writer.setActivePlaybackTarget(domain::PlaybackTarget::song());
    writer.markSequencerStateDirty(sequencer, false);
    const auto saved = writer.saveCurrentProjectAs("RENDER SONG", &sequencer);
    ASSERT_TRUE(saved.ok) << saved.message;

    const auto package = writer.getCurrentProjectLocation();
    const auto broken = library.getChildFile("BROKEN.nolkstudio");
    ASSERT_TRUE(package.copyDirectoryTo(broken));
    ASSERT_TRUE(broken.getChildFile("project.json").replaceWithText("{ \"groups\": [ unfinished"));
}

class RenderDialogEndToEndTest : public test::InProcessGuiTest
{
protected:
    void SetUp() override
    {
        InProcessGuiTest::SetUp();
        library = project::ProjectLibraryPaths::projectLibraryDirectory();
        ASSERT_TRUE(library.createDirectory());
        ASSERT_NO_FATAL_FAILURE(writePackages(library, work));

        desktop::DesktopControllerServices services;
        controller = parts->makeController({}, std::move(services));
        window.addAndMakeVisible(*controller);
        controller->setBounds(window.getLocalBounds());
        window.setVisible(true);
        ASSERT_TRUE(focusWindow(window));
        Access::renderSettingsProject(DesktopPlayerComponentTestAccess::controllerImpl(*controller)) =
            [this](ui::SettingsRenderRequest request) { requests.push_back(std::move(request)); };
    }

    void TearDown() override
    {
        controller.reset();
        parts.reset();
    }

    using Access = DesktopPlayerComponentTestAccess;
    decltype(auto) impl() { return DesktopPlayerComponentTestAccess::controllerImpl(*controller); }
    desktop::SettingsModal& settings() { return *DesktopPlayerComponentTestAccess::ui(*controller).settingsModal; }
    desktop::SettingsRenderModal& dialog() { return settings().renderModal; }
    runtime::ProjectSession& session() { return DesktopPlayerComponentTestAccess::core(*controller).session; }
    ui::DropdownMenuOverlay& menus() { return DesktopPlayerComponentTestAccess::ui(*controller).menuOverlay; }

    void click(juce::Component& target)
    {
        ASSERT_TRUE(target.isShowing()) << target.getName() << " " << target.getTitle();
        input.click(window.getLocalPoint(&target, target.getLocalBounds().getCentre()).toFloat());
        pumpPendingMessages();
    }

    void chooseFromMenu(desktop::SettingsDropdownButton& field, const juce::String& text)
    {
        click(field);
        ASSERT_TRUE(pumpUntil([this] { return menus().isMenuOpen(); })) << field.label();
        juce::Component* row = nullptr;
        for (auto* child : menus().activeMenuComponent()->getChildren())
            if (child->getTitle() == text)
                row = child;
        ASSERT_NE(row, nullptr) << text;
        click(*row);
        ASSERT_TRUE(pumpUntil([this] { return !menus().isMenuOpen(); }));
    }

    // Opens a package from the PROJECT page's recent list with the row's LOAD.
    void loadRecent(const juce::String& name)
    {
        impl().openSettingsModal();
        ASSERT_TRUE(pumpUntil([this] { return settings().isShowing(); }));
        desktop::ProjectListRow* found = nullptr;
        for (auto& row : settings().projectRows)
            if (row->name() == name)
                found = row.get();
        ASSERT_NE(found, nullptr) << name;
        click(found->loadButton);
    }

    void shoot(const juce::String& name)
    {
        const auto folder = juce::SystemStats::getEnvironmentVariable("NOLK_RENDER_DIALOG_SHOTS", {});
        if (folder.isEmpty())
            return;
        const juce::File target = juce::File(folder).getChildFile(name + ".png");
        target.getParentDirectory().createDirectory();
        juce::FileOutputStream out(target);
        out.setPosition(0);
        out.truncate();
        juce::PNGImageFormat().writeImageToStream(window.createComponentSnapshot(window.getLocalBounds()), out);
    }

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

    test::TemporaryFolder home;
    test::IsolatedEnvironment environment { home };
    test::TemporaryFolder work;
    juce::File library;
    std::unique_ptr<RenderDialogControllerParts> parts = std::make_unique<RenderDialogControllerParts>();
    test::TestWindow window { { 0, 0, 1280, 720 } };
    test::PeerInput input { window };
    std::unique_ptr<desktop::DesktopPlayerComponent> controller;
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
