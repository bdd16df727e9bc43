// The real controller in a window on the private display, under a home of the test's own: the
// stand-alone import-from-phone panel ends its session and hides only after a project it
// received has loaded, and the pad context modal gives the keyboard focus back to whoever had
// it, unless that component is gone.
#include "tests/desktop/DesktopControllerFixture.h"
#include "tests/desktop/DesktopPlayerComponentTestAccess.h"

#include "desktop/controller/DesktopPlayerComponentImpl.h"
#include "domain/ProjectModel.h"
#include "project/ProjectLibraryService.h"
#include "runtime/ProjectSession.h"
#include "tests/support/InProcessGuiTest.h"
#include "tests/support/IsolatedEnvironment.h"

#include <gtest/gtest.h>

namespace
{
using namespace nolk;
using namespace nolk::desktop;

class PhonePanelAndPadModalControllerTest : public test::InProcessGuiTest
{
protected:
    void SetUp() override
    {
        InProcessGuiTest::SetUp();
        if (displayName().empty())
            GTEST_SKIP() << "no virtual display";
        controller = parts->makeController({});
        window.addAndMakeVisible(*controller);
        controller->setBounds(window.getLocalBounds());
        ASSERT_TRUE(pumpUntil([this] { return controller->isShowing(); }));
        ASSERT_TRUE(focusWindow(window));
    }
    void TearDown() override { controller.reset(); }

    using Access = DesktopPlayerComponentTestAccess;
    decltype(auto) impl() { return DesktopPlayerComponentTestAccess::controllerImpl(*controller); }
    DesktopControllerUi& ui() { return Access::ui(impl()); }

    // A project saved by another session into a library of the test's own.
    juce::File savedProject(const juce::String& name)
    {
        project::ProjectLibraryOptions options;
        options.libraryDirectory = parts->folder.file("library");
        options.operationsDirectory = parts->folder.file("operations");
        runtime::ProjectSession writer { domain::createDefaultDesktopProject(),
                                         project::ProjectLibraryService { options } };
        EXPECT_TRUE(writer.saveCurrentProjectAs(name).ok);
        return writer.getCurrentProjectLocation();
    }

    test::TemporaryFolder environmentRoot;
    test::IsolatedEnvironment environment { environmentRoot };
    std::unique_ptr<test::DesktopControllerParts> parts = std::make_unique<test::DesktopControllerParts>();
    test::TestWindow window { { 0, 0, 1280, 720 } };
    std::unique_ptr<DesktopPlayerComponent> controller;
};

TEST_F(PhonePanelAndPadModalControllerTest, TheStandalonePhonePanelClosesOnlyAfterTheReceivedProjectLoaded)
{
    auto& panel = ui().importFromPhonePanel;
    panel.open();
    ASSERT_TRUE(panel.server.state().running);

    panel.onProjectReceived(parts->folder.file("library/Missing.nolkstudio"));
    EXPECT_TRUE(panel.isVisible()) << "a failed load keeps the panel";
    EXPECT_TRUE(panel.server.state().running) << "and its import session";

    const auto package = savedProject("From Phone");
    panel.onProjectReceived(package);
    EXPECT_EQ(Access::core(impl()).session.getCurrentProjectLocation(), package);
    EXPECT_FALSE(panel.isVisible());
    EXPECT_TRUE(pumpUntil([&panel] { return !panel.server.state().running; }));
}

TEST_F(PhonePanelAndPadModalControllerTest, TheSettingsPagePhoneImportLoadsWithoutClosingThePanel)
{
    auto& panel = ui().importFromPhonePanel;
    panel.open();
    ASSERT_NE(ui().settingsModal, nullptr);
    const auto package = savedProject("From Settings");
    ui().settingsModal->onPhoneProjectImported(package);
    EXPECT_EQ(Access::core(impl()).session.getCurrentProjectLocation(), package);
    EXPECT_TRUE(panel.server.state().running) << "the stand-alone panel is not the settings page's";
    panel.close();
}

TEST_F(PhonePanelAndPadModalControllerTest, ThePadModalGivesTheFocusBackToAComponentThatStillExists)
{
    const domain::PadTrackId pad("pad-track-1-1");
    auto& modal = ui().padContextModal;

    impl().grabKeyboardFocus();
    ASSERT_TRUE(pumpUntil([this] { return impl().hasKeyboardFocus(false); }));
    impl().openPadContextModal({ pad });
    ASSERT_TRUE(modal.isVisible());
    ASSERT_FALSE(impl().hasKeyboardFocus(false)) << "the modal takes the focus";
    modal.requestClose();
    EXPECT_TRUE(pumpUntil([this] { return impl().hasKeyboardFocus(false); })) << "the focus came back";

    // A component that goes while the modal is open is not reached for.
    auto focused = std::make_unique<juce::Component>();
    focused->setWantsKeyboardFocus(true);
    impl().addAndMakeVisible(*focused);
    focused->setBounds(0, 0, 10, 10);
    focused->grabKeyboardFocus();
    ASSERT_TRUE(pumpUntil([&focused] { return focused->hasKeyboardFocus(false); }));
    impl().openPadContextModal({ pad });
    const auto* gone = focused.get();
    focused.reset();
    modal.requestClose(); // a plain pointer kept to it would be used here after its end
    pumpPendingMessages();
    EXPECT_FALSE(modal.isVisible());
    EXPECT_NE(juce::Component::getCurrentlyFocusedComponent(), gone);
}

} // namespace
