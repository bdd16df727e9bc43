// REMOVE INSTRUMENT in the pad editor of the real controller: an instance shared by pad A1 and
// an instrument track leaves both, as one history step that one undo takes back whole.
#include "tests/desktop/undo/ProjectUndoControllerFixture.h"

#include "desktop/workspace/DesktopLowerWorkspaceHost.h"
#include "domain/PadTrackModel.h"
#include "project/JsonProjectSerializer.h"
#include "project/ProjectDocument.h"
#include "ui/padeditor/PadDetailsComponent.h"

#include <gtest/gtest.h>

namespace nolk::test
{
namespace
{
class RemoveInstrumentUndoTest : public ProjectUndoControllerFixture
{
protected:
    // The project as saved, less the sequencer state, which an undo snapshot carries along and
    // the session's own model only holds once something stored it.
    std::string projectJson()
    {
        auto json = juce::JSON::parse(
            juce::String(project::JsonProjectSerializer().serialize(project::ProjectDocument(session().getProject()))));
        if (auto* object = json.getDynamicObject())
            object->removeProperty("SequencerState");
        return juce::JSON::toString(json, true).toStdString();
    }
};

TEST_F(RemoveInstrumentUndoTest, ASharedInstanceLeavesPadAndTrackAsOneUndoStep)
{
    std::uint64_t trackId = 0;
    ASSERT_TRUE(session().createInstrumentTrackForSongTimeline(sequencer(), trackId));
    domain::ExternalPluginInsertState plugin;
    plugin.name = "Keys";
    plugin.formatName = "VST3";
    plugin.identifier = "keys.vst3";
    plugin.fileOrIdentifier = plugin.identifier;
    ASSERT_TRUE(session().assignInstrumentPluginToPad(firstPad, plugin));
    const auto* padPlugin = session().findPadTrack(firstPad)->instrumentPluginSource();
    ASSERT_NE(padPlugin, nullptr);
    const auto key = padPlugin->sharedInstanceId.empty() ? padPlugin->identifier : padPlugin->sharedInstanceId;
    ASSERT_TRUE(session().assignSharedInstrumentToInstrumentTrack(trackId, padPlugin->sharedInstanceId));
    ASSERT_TRUE(session().selectPadTrack(firstPad));
    const auto before = projectJson();
    const auto steps = undoNames().size();

    auto* editor = Access::ui(impl()).lowerWorkspaceHost.padsWorkspace().getPadDetails();
    ASSERT_NE(editor, nullptr);
    editor->runInstrumentAction(ui::PadDetailsComponent::InstrumentAction::removeInstrument, firstPad, key);
    EXPECT_EQ(session().findPadTrack(firstPad)->instrumentPluginSource(), nullptr);
    EXPECT_NE(projectJson(), before);
    ASSERT_EQ(undoNames().size(), steps + 1);
    EXPECT_EQ(undoNames().back(), "Remove instrument from GROUP A PAD 1");

    controller->undoFromEditMenu();
    const auto after = projectJson();
    std::size_t first = 0;
    while (first < before.size() && first < after.size() && before[first] == after[first])
        ++first;
    EXPECT_EQ(after.size(), before.size());
    EXPECT_EQ(first, before.size()) << "before: " << before.substr(first > 80 ? first - 80 : 0, 240)
                                    << "\nafter: " << after.substr(first > 80 ? first - 80 : 0, 240);
}

} // namespace
} // namespace nolk::test
