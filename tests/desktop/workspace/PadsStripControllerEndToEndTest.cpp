// The PADS-page strips in the real controller: a fader drag on the group strip is one undo
// step that the Edit menu undoes and redoes and the save keeps, and MAP MIDI on the pad strip
// learns the next control and saves a mapping that follows the current pad.
#include "desktop/controller/DesktopPlayerComponent.h"
#include "tests/desktop/DesktopControllerFixture.h"
#include "tests/desktop/DesktopPlayerComponentTestAccess.h"
#include "tests/desktop/JackTestServer.h"

#include "tests/support/MessageLoop.h"

#include <gtest/gtest.h>

#include <thread>

namespace nolk::test
{
namespace
{
using namespace std::chrono_literals;
using desktop::DesktopPlayerComponentTestAccess;
using EditKind = desktop::DesktopChannelStripComponent::EditKind;

class PadsStripControllerEndToEndTest : public DesktopControllerFixture
{
protected:
    // This body runs after the member initialisers, so the controller already exists when the
    // directory is made. It is in place before a test body saves anything.
    PadsStripControllerEndToEndTest() { EXPECT_TRUE(folder.file("home").createDirectory()); }

    // The first call finds no project location and saves under the name "Strips"; later calls save
    // to that same place. The result is parsed from the file on disk, so the checks see what was
    // really written and not the session's memory.
    juce::var saveAndRead()
    {
        auto& core = DesktopPlayerComponentTestAccess::core(*controller);
        const auto saved = core.session.hasCurrentProjectLocation()
                               ? core.session.saveCurrentProject(&core.sessionSequencer)
                               : core.session.saveCurrentProjectAs("Strips", &core.sessionSequencer);
        EXPECT_TRUE(saved.ok) << saved.message;
        return juce::JSON::parse(core.session.getCurrentProjectLocation().getChildFile("project.json"));
    }

    // groupIndex is the position in the saved array and counts from 0, so group 1 is read with 0.
    static double savedGroupLevel(const juce::var& root, int groupIndex)
    {
        return static_cast<double>(root["groups"][groupIndex]["mix"]["levelDecibels"]);
    }

    // Declared before the controller so that HOME points into the test folder while the controller
    // is built, and is restored only after the controller is destroyed.
    const ScopedEnvironmentVariable home { "HOME", folder.file("home").getFullPathName().toStdString() };
    std::unique_ptr<desktop::DesktopPlayerComponent> controller = makeController({ { "Fake device", {} } });
};

TEST_F(PadsStripControllerEndToEndTest, AGroupFaderDragIsOneStepTheEditMenuUndoesAndRedoesAndTheSaveKeeps)
{
    auto& core = DesktopPlayerComponentTestAccess::core(*controller);
    auto& host = DesktopPlayerComponentTestAccess::ui(*controller).lowerWorkspaceHost;
    auto& strip = host.groupStrip();
    const auto& group = *core.session.findGroup(domain::GroupId { 1 });

    // Both volume changes fall between one start and one end, so they share a single undo entry,
    // and the last value, -7.5, is the one stored.
    strip.onEditGestureStarted(EditKind::volume);
    strip.onVolumeChanged(-3.0f);
    strip.onVolumeChanged(-7.5f);
    strip.onEditGestureEnded();
    EXPECT_EQ(core.undoService.visibleUndoNames(), std::vector<juce::String> { "Change VOLUME for GROUP A" });
    EXPECT_DOUBLE_EQ(group.mixState().levelDecibels, -7.5);
    // The meter timer's next refresh shows the stored level.
    host.refreshPadsMixerStrips();
    EXPECT_FLOAT_EQ(strip.volumeDecibels(), -7.5f);

    controller->undoFromEditMenu();
    // Undo goes back to 0.0, the level before the drag, and not to the -3.0 passed on the way. The
    // group is looked up again here so that the check does not rely on the reference taken before
    // the undo.
    EXPECT_DOUBLE_EQ(core.session.findGroup(domain::GroupId { 1 })->mixState().levelDecibels, 0.0);
    EXPECT_DOUBLE_EQ(savedGroupLevel(saveAndRead(), 0), 0.0);

    controller->redoFromEditMenu();
    EXPECT_DOUBLE_EQ(core.session.findGroup(domain::GroupId { 1 })->mixState().levelDecibels, -7.5);
    // No refresh is called by the test after the redo, so the strip must have been brought up to
    // date by the redo itself.
    EXPECT_FLOAT_EQ(host.groupStrip().volumeDecibels(), -7.5f);
    EXPECT_DOUBLE_EQ(savedGroupLevel(saveAndRead(), 0), -7.5);
}

TEST_F(PadsStripControllerEndToEndTest, MapMidiOnThePadStripLearnsTheNextControlForWhicheverPadIsCurrent)
{
    auto& core = DesktopPlayerComponentTestAccess::core(*controller);
    auto& impl = DesktopPlayerComponentTestAccess::controllerImpl(*controller);
    // This only arms the learning; no mapping exists until a control message comes in.
    DesktopPlayerComponentTestAccess::ui(impl).lowerWorkspaceHost.padStrip().onMapMidi(EditKind::volume);

    // The control arrives on a thread of its own, as from the MIDI thread.
    auto poster = DesktopPlayerComponentTestAccess::midiInputQueue(impl).sharedPoster();
    // Channel 2, controller 7, value 64. The channel and controller number are what the saved
    // mapping must repeat.
    std::thread midiThread([&] { poster->handleIncomingMidiMessage(nullptr, juce::MidiMessage::controllerEvent(2, 7, 64)); });
    midiThread.join();
    // The join only guarantees that the message was posted. The mapping appears once the message
    // loop has handled it, so messages are dispatched until it does, for up to 60 seconds.
    ASSERT_TRUE(dispatchMessagesUntil([&] { return !core.session.midiMappings().empty(); }, 60s));

    const auto root = saveAndRead();
    const auto* mappings = root["midiMappings"].getArray();
    ASSERT_NE(mappings, nullptr);
    ASSERT_EQ(mappings->size(), 1);
    const auto& mapping = (*mappings)[0];
    EXPECT_EQ(static_cast<int>(mapping["source"]["channel"]), 2);
    EXPECT_EQ(static_cast<int>(mapping["source"]["number"]), 7);
    EXPECT_EQ(mapping["parameter"]["targetLabel"].toString(), "PADS CURRENT PAD");
    EXPECT_EQ(mapping["parameter"]["parameterId"].toString(), "mix.levelDecibels");
    // An empty pad id is what leaves the mapping free to follow the current pad; a stored id would
    // tie it to one pad.
    EXPECT_TRUE(mapping["parameter"]["padTrackId"].toString().isEmpty());

    // Messages still queued are run after the controller is gone, to show that none of them
    // depends on it. The core reference must not be used past this point.
    controller.reset();
    EXPECT_TRUE(dispatchPendingMessages());
}

} // namespace
} // namespace nolk::test
