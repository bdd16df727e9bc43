// A row whose own button rebuilds its list, as the controller does on the VST, PROJECT and
// MIDI pages: the row leaves the list at once, outlives the click that replaced it, and is
// freed once the message loop runs again. Freed inside its handler, the row was used after
// its release (the plug-in row repaints itself after its callback).
#include "tests/desktop/settings/SettingsModalFixture.h"

#include "desktop/settings/SettingsModalMidiMappingRow.h"
#include "desktop/settings/SettingsModalVstRows.h"

#include <gtest/gtest.h>

namespace
{
using nolk::desktop::SettingsModal;
using nolk::desktop::SettingsPage;

// The number ends up in both the source and the target label, so mappingOf(1) is controller 1 on
// "Pad 1" and mappingOf(2) is controller 2 on "Pad 2". Channel, target kind and parameter id are
// the same in both.
nolk::domain::MidiMapping mappingOf(int number)
{
    nolk::domain::MidiMapping m;
    m.source.kind = nolk::domain::MidiControlSourceKind::controller;
    m.source.channel = 1;
    m.source.number = number;
    m.parameter.targetKind = nolk::domain::MidiMappedTargetKind::sendA;
    m.parameter.parameterId = "mix.levelDecibels";
    m.parameter.targetLabel = "Pad " + std::to_string(number);
    m.parameter.parameterLabel = "Level";
    return m;
}

class SettingsRowsRebuiltByTheirOwnClickTest : public nolk::test::SettingsModalFixture
{
protected:
    // Gives the point in the window's coordinates, the space the input helper is built on. It
    // reads the current bounds, so the component must be laid out first.
    juce::Point<float> centreOf(juce::Component& c)
    {
        return window.getLocalArea(&c, c.getLocalBounds()).getCentre().toFloat();
    }

    void show(SettingsPage page)
    {
        open();
        modal->setPage(page);
        modal->resized();
    }

    // Works on the fixture's window, so the click takes the route of a real mouse event instead of
    // a direct call of the row's handler.
    nolk::test::PeerInput input { window };
};

// The four cases share one sequence: show the page, fill the list, click, check the state the
// handler left, then run the message loop and see the old row go.
TEST_F(SettingsRowsRebuiltByTheirOwnClickTest, TheClickedRowOutlivesItsHandlerAndLeavesTheListAtOnce)
{
    // The functions run only when the loop below calls them, after show(), so building the table
    // creates no rows.
    struct Case
    {
        const char* name;
        SettingsPage page;
        // Fills the list, wires the handler that rebuilds it, and gives the row and the button
        // to click.
        std::function<std::pair<juce::Component*, juce::Component*>()> prepare;
        std::function<int()> rowCount;
        // Two rows become three for the plug-ins and one for the locations and mappings. The
        // project list stays at two, so there the count cannot prove a rebuild and the check on
        // the old row's place does.
        int rowsAfter;
    };
    // The id comes from the name, so "Gain" is "id-Gain" before and after the rebuild: the same
    // plug-in with its flag turned over.
    const auto plugin = [](const char* name, bool enabled) {
        return nolk::desktop::SettingsVstPluginListItem { juce::String("id-") + name, name, "Fx", "VST3", enabled };
    };
    const Case cases[] = {
        { "plug-in check box", SettingsPage::vst,
          [&] {
              modal->onScannedPluginEnabledChanged = [&](juce::String, bool) {
                  modal->setVstScannedPlugins({ plugin("Gain", false), plugin("Synth", true), plugin("Verb", true) });
              };
              modal->setVstScannedPlugins({ plugin("Gain", true), plugin("Synth", true) });
              auto* row = modal->vstScannedPluginRows[0].get();
              // The plug-in row is itself the thing to click, so it stands in both places of the
              // pair.
              return std::pair<juce::Component*, juce::Component*> { row, row };
          },
          [&] { return static_cast<int>(modal->vstScannedPluginRows.size()); }, 3 },
        { "location REMOVE", SettingsPage::vst,
          [&] {
              modal->onRemoveScanLocation = [&](juce::File) {
                  modal->vstScanPaths = { "/opt/b" };
                  modal->rebuildVstScanPathRows();
              };
              modal->vstScanPaths = { "/opt/a", "/opt/b" };
              modal->rebuildVstScanPathRows();
              // Taken after the rebuild, because rebuilding replaces the row objects.
              auto& row = *modal->vstScanPathRows[0];
              return std::pair<juce::Component*, juce::Component*> { &row, &row.removeButton };
          },
          [&] { return static_cast<int>(modal->vstScanPathRows.size()); }, 1 },
        { "mapping REMOVE", SettingsPage::midi,
          [&] {
              modal->onMidiMappingRemoved = [&](nolk::domain::MidiMappedParameter) {
                  modal->midiMappings = { mappingOf(2) };
                  modal->rebuildMidiMappingRows();
              };
              modal->midiMappings = { mappingOf(1), mappingOf(2) };
              modal->rebuildMidiMappingRows();
              // show() laid the page out before these rows existed. Without a second layout their
              // buttons would have no proper bounds to click.
              modal->resized();
              auto& row = *modal->midiMappingRows[0];
              return std::pair<juce::Component*, juce::Component*> { &row, &row.removeButton };
          },
          [&] { return static_cast<int>(modal->midiMappingRows.size()); }, 1 },
        { "project LOAD", SettingsPage::project,
          [&] {
              // An unchanged project loads at once, and the library list is shown again.
              modal->onOpenRecentProject = [&](juce::File) { modal->rebuildProjectRows(); };
              modal->projectItems = { { "Alpha", juce::Time::getCurrentTime(), folder.file("Alpha.nolk") },
                                      { "Beta", juce::Time::getCurrentTime(), folder.file("Beta.nolk") } };
              modal->rebuildProjectRows();
              modal->resized();
              auto& row = *modal->projectRows[0];
              return std::pair<juce::Component*, juce::Component*> { &row, &row.loadButton };
          },
          [&] { return static_cast<int>(modal->projectRows.size()); }, 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        show(c.page);
        const auto [row, button] = c.prepare();
        // Read before the click: once the row has left the list, its parent can no longer be asked
        // for.
        auto* list = row->getParentComponent();
        ASSERT_NE(list, nullptr);
        // A click on a hidden button would reach nothing, and the later checks would then fail for
        // the wrong reason.
        ASSERT_TRUE(button->isShowing());
        // Turns null when the component is deleted, which lets the test watch the row's lifetime
        // without owning it.
        const juce::Component::SafePointer<juce::Component> clicked(row);

        input.click(centreOf(*button));

        EXPECT_NE(clicked.getComponent(), nullptr) << "the row was freed inside its own handler";
        EXPECT_EQ(c.rowCount(), c.rowsAfter);
        // The old row is only looked up by its address among the children, and -1 means it is not
        // there.
        EXPECT_EQ(list->getIndexOfChildComponent(row), -1) << "the replaced row left the list";
        EXPECT_EQ(list->getNumChildComponents(), c.rowsAfter);
        // Waiting ends as soon as the row is gone, with a limit of five seconds; the next check
        // turns a timeout into a failure.
        pumpUntil([&] { return clicked.getComponent() == nullptr; }, std::chrono::seconds(5));
        EXPECT_EQ(clicked.getComponent(), nullptr) << "the replaced row is freed once the loop runs";
    }
}

// No message runs between the replacement and the end of the dialog, so the old row is still
// waiting to be freed when its dialog goes and has to be freed with it.
TEST_F(SettingsRowsRebuiltByTheirOwnClickTest, ReplacedRowsGoWithTheDialogWhenItClosesFirst)
{
    modal->setVstScannedPlugins({ { "id-a", "A", "Fx", "VST3", true } });
    const juce::Component::SafePointer<juce::Component> replaced(modal->vstScannedPluginRows[0].get());
    modal->setVstScannedPlugins({});
    ASSERT_NE(replaced.getComponent(), nullptr);
    modal.reset();
    EXPECT_EQ(replaced.getComponent(), nullptr);
    // Runs what is still queued after the dialog's end, so a late message that touched the dialog
    // or the row would show up here.
    pumpPendingMessages();
}

} // namespace
