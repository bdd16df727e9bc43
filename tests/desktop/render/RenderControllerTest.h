#pragma once

// The real controller's component tree in a window of the private display, for the render
// dialog's in-process tests: a fresh home whose project library the test fills, the controller
// started with the services the test gives, real pointer events through the window's peer, the
// PROJECT page's list that opens a package, and screenshots when the environment asks for them.
#include "tests/desktop/DesktopControllerFixture.h"
#include "tests/desktop/DesktopPlayerComponentTestAccess.h"
#include "tests/support/InProcessGuiTest.h"
#include "tests/support/IsolatedEnvironment.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/DropdownMenuDriver.h"

#include "desktop/controller/DesktopControllerServices.h"
#include "project/ProjectLibraryPaths.h"
#include "runtime/ProjectSession.h"

#include <gtest/gtest.h>

#include <memory>

namespace nolk::test
{

class RenderControllerTest : public InProcessGuiTest
{
protected:
    void SetUp() override
    {
        InProcessGuiTest::SetUp();
        library = project::ProjectLibraryPaths::projectLibraryDirectory();
        ASSERT_TRUE(library.createDirectory());
    }

    void TearDown() override
    {
        controller.reset();
        parts.reset();
    }

    void startController(desktop::DesktopControllerServices services = {})
    {
        controller = parts->makeController({}, std::move(services));
        window.addAndMakeVisible(*controller);
        controller->setBounds(window.getLocalBounds());
        window.setVisible(true);
        ASSERT_TRUE(focusWindow(window));
    }

    using Access = desktop::DesktopPlayerComponentTestAccess;
    decltype(auto) impl() { return Access::controllerImpl(*controller); }
    desktop::SettingsModal& settings() { return *Access::ui(*controller).settingsModal; }
    desktop::SettingsRenderModal& dialog() { return settings().renderModal; }
    runtime::ProjectSession& session() { return Access::core(*controller).session; }
    ui::DropdownMenuOverlay& menus() { return Access::ui(*controller).menuOverlay; }

    void click(juce::Component& target)
    {
        ASSERT_TRUE(target.isShowing()) << target.getName() << " " << target.getTitle();
        input.click(target);
        pumpPendingMessages();
    }

    void chooseFromMenu(desktop::SettingsDropdownButton& field, const juce::String& text)
    {
        ASSERT_TRUE(DropdownMenuDriver(menus()).choose(input, field, text)) << field.label();
    }

    // LOAD on the package's row of the PROJECT page's recent list.
    void clickLoadInProjectList(const juce::String& name)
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

    // The window's picture into the folder the environment variable names, when it names one.
    void shoot(const char* folderVariable, const juce::String& name)
    {
        const auto folder = juce::SystemStats::getEnvironmentVariable(folderVariable, {});
        if (folder.isEmpty())
            return;
        const juce::File target = juce::File(folder).getChildFile(name + ".png");
        target.getParentDirectory().createDirectory();
        juce::FileOutputStream out(target);
        out.setPosition(0);
        out.truncate();
        juce::PNGImageFormat().writeImageToStream(window.createComponentSnapshot(window.getLocalBounds()), out);
    }

    TemporaryFolder home;
    IsolatedEnvironment environment { home };
    TemporaryFolder work;
    juce::File library;
    std::unique_ptr<DesktopControllerParts> parts = std::make_unique<DesktopControllerParts>();
    TestWindow window { { 0, 0, 1280, 720 } };
    PeerInput input { window };
    std::unique_ptr<desktop::DesktopPlayerComponent> controller;
};

} // namespace nolk::test
