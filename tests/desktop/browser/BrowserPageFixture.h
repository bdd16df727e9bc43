/*
 * Puts a live browser page into a test window and replaces its outside connections with members a
 * test can fill or read. SetUp nests the page in a drag container and the container in the window,
 * then hooks up the instrument provider and the drag recorder. Tests show a folder, find a row by
 * file name and aim pointer input at its centre; TearDown takes the nesting apart from the inside.
 */
#pragma once

// The BROWSER page in a real window on the private display, inside a drag container as the
// controller holds it, with a temporary folder of audio files, the instrument list it is
// offered and the audio file drags it starts.
#include "DesktopBrowserWorkspaceTestAccess.h"

#include "desktop/browser/BrowserRowButton.h"
#include "domain/ProjectModel.h"
#include "runtime/ProjectSession.h"
#include "tests/support/GeneratedAudioFiles.h"
#include "tests/support/InProcessGuiTest.h"
#include "tests/support/TemporaryFolder.h"
#include "ui/theme/ThemeSettings.h"

#include <memory>
#include <vector>

namespace nolk::test
{

class BrowserPageFixture : public InProcessGuiTest
{
protected:
    using Access = desktop::DesktopBrowserWorkspaceTestAccess;
    using Page = desktop::DesktopBrowserWorkspace;

    // Both a component and a drag container, because JUCE looks for the container among the
    // parents of the component being dragged.
    struct DragContainer final : juce::Component, juce::DragAndDropContainer
    {
    };

    void SetUp() override
    {
        InProcessGuiTest::SetUp();
        window = std::make_unique<TestWindow>(juce::Rectangle<int>(0, 0, 1280, 330));
        container.setBounds(window->getLocalBounds());
        window->addAndMakeVisible(container);
        page = std::make_unique<Page>(theme, session);
        page->setBounds(container.getLocalBounds());
        container.addAndMakeVisible(*page);
        // Reads `instruments` at each call, so a test can fill or change the list after SetUp; the
        // counter shows how often the page asked.
        page->instrumentPluginChoicesProvider_ = [this] {
            ++providerCalls;
            return instruments;
        };
        // Records the file in place of starting a drag, so a test can check what would have left
        // the page.
        Access::setAudioFileDragStarter(*page, [this](const juce::File& file, juce::Component&) {
            draggedFiles.push_back(file);
        });
        input = std::make_unique<PeerInput>(*window);
    }

    void TearDown() override
    {
        // The input goes first, as it was built on the window. The container is a plain member
        // that outlives both page and window, so it lets go of the page before the page is
        // destroyed.
        input.reset();
        container.removeAllChildren();
        page.reset();
        window.reset();
    }

    // A short decodable WAV.
    static juce::File writeWav(const juce::File& file)
    {
        // 441 frames at 44100 Hz make 10 ms of mono silence. EXPECT is used because a gtest ASSERT
        // cannot return from a function with a result.
        EXPECT_TRUE(GeneratedAudioFiles::writeWav(file, { 44100.0, 1, 441, 16, GeneratedAudioFiles::silence() }));
        return file;
    }

    void showFolder(const juce::File& folder) { Access::setCurrentFolder(*page, folder); }

    // Points `properties` at a settings file in a folder of the test's own, as the application names it.
    void storeSettingsInTestFolder()
    {
        juce::PropertiesFile::Options options;
        options.applicationName = "Nolk Studio";
        options.filenameSuffix = "settings";
        // JUCE resolves this name against its default settings location; an absolute path replaces
        // that location, which keeps the user's own settings untouched.
        options.folderName = settingsFolder.folder().getFullPathName();
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        properties.setStorageParameters(options);
    }

    desktop::BrowserRowButton& row(int index)
    {
        // The -1 that indexOfFile gives for a missing file turns into a huge index here, which
        // at() rejects.
        return *Access::list(*page).rows().at(static_cast<std::size_t>(index));
    }
    // The centre of a row in window coordinates.
    juce::Point<float> rowCentre(int index)
    {
        auto& button = row(index);
        return window->getLocalPoint(&button, button.getLocalBounds().getCentre()).toFloat();
    }
    int indexOfFile(const juce::String& name) const
    {
        const auto& entries = page->entries();
        // The parent entry is skipped as a match but still counted: with it at 0 and Kick.wav
        // next, Kick.wav gives 1.
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (!entries[i].isParent && entries[i].file.getFileName() == name)
                return static_cast<int>(i);
        return -1;
    }

    static domain::ExternalPluginInsertState plugin(const char* name, const char* maker, const char* category,
                                                    const char* identifier)
    {
        domain::ExternalPluginInsertState state;
        state.name = name;
        state.manufacturerName = maker;
        state.category = category;
        state.formatName = "VST3";
        state.identifier = identifier;
        // Only text, with no file behind it: the name "Synth" gives "/plugins/Synth.vst3".
        state.fileOrIdentifier = std::string("/plugins/") + name + ".vst3";
        return state;
    }

    // The page is built from theme and session, so they are declared before it and destroyed after
    // it.
    ui::ThemeSettings theme;
    runtime::ProjectSession session { domain::createDefaultDesktopProject() };
    std::unique_ptr<TestWindow> window;
    DragContainer container;
    std::unique_ptr<Page> page;
    std::unique_ptr<PeerInput> input;
    TemporaryFolder folder;
    std::vector<domain::ExternalPluginInsertState> instruments;
    int providerCalls = 0;
    std::vector<juce::File> draggedFiles;
    TemporaryFolder settingsFolder;
    juce::ApplicationProperties properties;
};

} // namespace nolk::test
