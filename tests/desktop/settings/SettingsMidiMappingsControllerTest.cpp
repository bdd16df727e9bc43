// The MIDI page's mapping list on the real controller: it follows the project's mappings, CHANGE
// learns a new source for the row's parameter in one undo step, REMOVE takes the mapping away in
// another, and the learnt source is what the saved project holds.
#include "../DesktopControllerFixture.h"
#include "../DesktopPlayerComponentTestAccess.h"

#include "desktop/controller/DesktopControllerUi.h"
#include "desktop/controller/DesktopControllerView.h"
#include "desktop/controller/DesktopMidiMappedParameters.h"
#include "desktop/settings/SettingsModalMidiMappingRow.h"
#include "desktop/settings/MidiControlSourceLabel.h"
#include "tests/support/MessageLoop.h"
#include "../JackTestServer.h"

#include <gtest/gtest.h>

namespace
{
using namespace std::chrono_literals;
using Access = nolk::desktop::DesktopPlayerComponentTestAccess;

// Runs a whole desktop controller and checks that its settings dialog, session, undo history and
// saved project agree. A button click in the dialog goes through the message loop to the
// controller, which reports progress to this view; a MIDI message put into the input queue then
// completes the learning, and the dialog's rows follow the session. The view keeps each monitor
// text in order and ignores the other calls, so a test can wait for a text before it sends the
// next input. Steps that pass through the message loop have to be waited for before their result
// is read.
class MonitorView final : public nolk::desktop::DesktopControllerView
{
public:
    void refreshUndoHistory(const std::vector<juce::String>&) override {}
    void refreshAfterUndoRedo() override {}
    void showCrashRecovery(const juce::String&, const juce::File&, nolk::desktop::DesktopCrashRecoveryActions) override {}
    void setMidiMonitorText(const juce::String& text) override { texts.push_back(text); }

    std::vector<juce::String> texts;
};

class SettingsMidiMappingsControllerTest : public nolk::test::DesktopControllerFixture
{
protected:
    // The home folder has to exist before the controller is built. A failed assertion here makes
    // GoogleTest skip the test body but still run TearDown, where resetting an empty pointer does
    // no harm.
    void SetUp() override
    {
        ASSERT_TRUE(folder.file("home").createDirectory());
        nolk::desktop::DesktopControllerServices services;
        services.view = &view;
        controller = makeController({}, services);
    }

    // The services hold a plain pointer to the view, so the controller goes first. Messages still
    // queued are then delivered while the view and the other members are alive.
    void TearDown() override
    {
        controller.reset();
        nolk::test::dispatchPendingMessages();
    }

    // Looked up afresh on each call, so it also finds the right dialog after a test has replaced
    // the controller.
    nolk::desktop::SettingsModal& dialog() { return *Access::ui(*controller).settingsModal; }

    // The row index is not checked, so callers make sure of the row count first, as the wait for
    // the learnt source does on the left of its &&.
    juce::String shownSource(std::size_t row)
    {
        return nolk::desktop::midiControlSourceLabel(dialog().midiMappingRows[row]->shownMapping().source);
    }

    // HOME is set while the fixture is constructed, ahead of SetUp, so the controller never starts
    // with the real home folder. Members are destroyed in reverse order, which keeps the view
    // alive longer than the controller.
    nolk::test::ScopedEnvironmentVariable home { "HOME", folder.file("home").getFullPathName().toStdString() };
    MonitorView view;
    std::unique_ptr<nolk::desktop::DesktopPlayerComponent> controller;
};

TEST_F(SettingsMidiMappingsControllerTest, ChangeLearnsANewSourceAndRemoveTakesTheMappingAway)
{
    auto& core = Access::core(*controller);
    auto& impl = Access::controllerImpl(*controller);
    EXPECT_TRUE(dialog().midiMappingRows.empty());
    EXPECT_TRUE(dialog().midiMappingListContent.showsEmptyText);

    nolk::domain::MidiMapping mapping;
    mapping.source = { nolk::domain::MidiControlSourceKind::controller, 1, 74 };
    mapping.parameter.targetKind = nolk::domain::MidiMappedTargetKind::pad;
    mapping.parameter.padTrackId = nolk::domain::PadTrackId(nolk::domain::GroupId { 1 }, 1);
    mapping.parameter.parameterId = "mix.levelDecibels";
    mapping.parameter.targetLabel = "Pad 1";
    mapping.parameter.parameterLabel = "Level";
    // No messages are dispatched before the next check, so the dialog has to rebuild its rows
    // within this call.
    ASSERT_TRUE(core.session.setMidiMapping(mapping));
    ASSERT_EQ(dialog().midiMappingRows.size(), 1u) << "the list follows the project";
    EXPECT_EQ(dialog().midiMappingRows[0]->titleText(), "PAD 1 / LEVEL");
    EXPECT_EQ(shownSource(0), "CC CH 1 #74");

    // Made from the parameter and not from the source, so the same label still fits after the
    // source has changed.
    const auto label = nolk::desktop::DesktopMidiMappedParameters::midiMappedParameterLabel(mapping.parameter);
    dialog().midiMappingRows[0]->changeButton.triggerClick();
    // triggerClick only posts the click. The MIDI event must wait for this text, because before it
    // the controller has not yet begun to learn.
    ASSERT_TRUE(nolk::test::dispatchMessagesUntil([&] { return !view.texts.empty(); }, 60s));
    EXPECT_EQ(view.texts.back(), "MAP MIDI: " + label);

    // Channel 2, controller 7, value 64; the source should then read CC CH 2 #7. The event enters
    // through the queue's poster, with no input device named.
    Access::midiInputQueue(impl).sharedPoster()->handleIncomingMidiMessage(
        nullptr, juce::MidiMessage::controllerEvent(2, 7, 64));
    ASSERT_TRUE(nolk::test::dispatchMessagesUntil(
        [&] { return dialog().midiMappingRows.size() == 1 && shownSource(0) == "CC CH 2 #7"; }, 60s));
    EXPECT_EQ(core.undoService.visibleUndoNames().back(), "Change MIDI map for " + label);
    ASSERT_EQ(core.session.midiMappings().size(), 1u) << "the source replaced, not added";

    const auto saved = core.session.saveCurrentProjectAs("Mapped", &core.sessionSequencer);
    ASSERT_TRUE(saved.ok) << saved.message;
    const auto root = juce::JSON::parse(core.session.getCurrentProjectLocation().getChildFile("project.json"));
    // getArray gives null when the property is missing or no array, so the pointer is asserted
    // before it is used.
    const auto* mappings = root["midiMappings"].getArray();
    ASSERT_NE(mappings, nullptr);
    ASSERT_EQ(mappings->size(), 1);
    EXPECT_EQ(static_cast<int>((*mappings)[0]["source"]["channel"]), 2);
    EXPECT_EQ(static_cast<int>((*mappings)[0]["source"]["number"]), 7);

    dialog().midiMappingRows[0]->removeButton.triggerClick();
    ASSERT_TRUE(nolk::test::dispatchMessagesUntil([&] { return dialog().midiMappingRows.empty(); }, 60s));
    EXPECT_TRUE(dialog().midiMappingListContent.showsEmptyText);
    EXPECT_TRUE(core.session.midiMappings().empty());
    EXPECT_EQ(core.undoService.visibleUndoNames().back(), "Remove MIDI map for " + label);
    EXPECT_EQ(view.texts.back(), "REMOVED MIDI MAP FOR " + label);

    // Takes back only the removal, the latest step, and the row must be there without waiting for
    // messages.
    ASSERT_TRUE(impl.undoFromUi());
    EXPECT_EQ(dialog().midiMappingRows.size(), 1u) << "an undo brings the row back";
}

// The controller reads the stored texts when it is built: the menu shows them and the keys follow.
TEST_F(SettingsMidiMappingsControllerTest, StoredShortcutTextsDriveTheMenuAndTheKeys)
{
    using Action = nolk::desktop::SettingsShortcutAction;
    // SetUp's controller goes before the texts are written, and the one built below takes over the
    // same view.
    controller.reset();
    settings.getUserSettings()->setValue("desktop.shortcut.saveProject", "CMND/CTRL+SHIFT+K");
    // These two texts come back swapped: a stored 1 for the pads becomes CMND/CTRL+1, and a stored
    // CMND/CTRL+1 for the timeline tool becomes 1. The save text matches no old default and is
    // kept as stored.
    settings.getUserSettings()->setValue("desktop.shortcut.openPads", "1");
    settings.getUserSettings()->setValue("desktop.shortcut.selectTimelineTool", "CMND/CTRL+1");
    nolk::desktop::DesktopControllerServices services;
    services.view = &view;
    controller = makeController({}, services);
    auto& impl = Access::controllerImpl(*controller);

    EXPECT_EQ(controller->shortcutTextForMenuAction(Action::saveProject), "CMND/CTRL+SHIFT+K");
    EXPECT_EQ(controller->shortcutTextForMenuAction(Action::openPads), "CMND/CTRL+1") << "an old default";
    EXPECT_EQ(controller->shortcutTextForMenuAction(Action::selectTimelineTool), "1") << "an old default";
    EXPECT_FALSE(impl.handleDesktopShortcut(juce::KeyPress('s', juce::ModifierKeys::commandModifier, 0)))
        << "Ctrl+S is no longer bound";
    // Index 0 is the save action in both lists, and the key button has to show the same text as
    // the list.
    EXPECT_EQ(dialog().shortcutTexts[0], "CMND/CTRL+SHIFT+K");
    EXPECT_EQ(dialog().shortcutKeyButtons[0]->getButtonText(), "CMND/CTRL+SHIFT+K");
}

} // namespace
