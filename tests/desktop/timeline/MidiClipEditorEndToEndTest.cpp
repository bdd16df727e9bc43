// The real application with a fresh home, a JACK server of its own and a private 1280 x 720
// display: the ruler's "+" adds a MIDI track, DRAW makes a one-bar clip on its row, and a double
// click under SELECT opens the clip's note editor in the lower pane (timeline background inside a
// 1 px border, the toolbar at the inner top showing "1x" and "1/16"). The roll's DRAW adds a
// note, the velocity toggle shows the lane and a stem drag sets its velocity; View > History
// lists both steps, Escape brings the lower workspace back, and the save holds the note.
#include "tests/desktop/ApplicationHistoryModal.h"
#include "tests/desktop/ApplicationUnderTest.h"
#include "tests/desktop/timeline/SongRulerAddMenu.h"
#include "tests/desktop/SavedSequencerState.h"
#include "tests/desktop/patterns/PatternPageTestSupport.h"

#include "desktop/patterns/DesktopPianoRollToolbar.h"
#include "desktop/settings/DesktopUndoHistoryModal.h"
#include "sequencer/MidiClip.h"
#include "sequencer/SequencerArrangementEngine.h"
#include "ui/layout/DesktopWorkspaceLayoutMetrics.h"
#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
using namespace std::chrono_literals;
using namespace nolk::test;
using Role = nolk::ui::ThemeColourRole;
using Box = juce::Rectangle<int>;

// The saved song's MIDI clips: start, length and notes.
std::optional<std::vector<nolk::sequencer::MidiClip>> savedMidiClips(const juce::File& package)
{
    auto engine = loadSavedSequencerState(package);
    if (engine == nullptr)
        return std::nullopt;
    std::vector<nolk::sequencer::MidiClip> clips;
    const auto& arrangement = engine->getSequencerArrangement();
    for (int i = 0; i < arrangement.getMidiClipCount(); ++i)
        clips.push_back(*arrangement.getMidiClipAt(i));
    return clips;
}

// How many pixels of `area` differ between two images, the second read at `offset`.
int differingPixels(const juce::Image& a, Box area, const juce::Image& b, juce::Point<int> offset)
{
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += colourDistance(a.getPixelAt(x, y), b.getPixelAt(x + offset.x, y + offset.y)) > 24 ? 1 : 0;
    return count;
}

TEST(MidiClipEditorEndToEndTest, ANoteDrawnInTheClipEditorKeepsItsDraggedVelocityInTheSavedProject)
{
    ApplicationUnderTest app({ "1280x720x24", true });
    ASSERT_EQ(app.problem(), "");
    ASSERT_TRUE(app.start()) << "the main window or its header never showed";
    const juce::ScopedJuceInitialiser_GUI gui;
    nolk::ui::ThemeSettings theme;

    const auto content = app.content();
    const auto origin = content.getPosition();
    const auto metrics = nolk::ui::calculateDesktopWorkspaceLayoutMetrics(content.withZeroOrigin(), 0.5f, false);
    const auto body = metrics.timelineBody + origin;
    const auto ruler = metrics.timelineRuler + origin;
    const auto toolbar = metrics.timelineToolbar + origin;
    const auto lower = metrics.lowerPane + origin;
    const int canvasLeft = body.getX() + metrics.trackList.getWidth();
    const auto xOfTick = [&](int tick) { return canvasLeft + tick * 88 / 384; };
    const auto& pointer = app.input();
    const auto at = [](const juce::Image& shot, juce::Point<int> p) { return shot.getPixelAt(p.x, p.y); };

    // The ruler's "+" and its third row, "ADD MIDI TRACK": a row appears under the 42 px band.
    const auto plus = songRulerAddButton(ruler);
    const int listX = body.getX() + 60;
    const auto emptyList = app.capture();
    ASSERT_TRUE(app.click(plus.getCentre()));
    std::vector<int> lines;
    ASSERT_TRUE(waitUntil([&] { return (lines = songRulerAddMenuLines(app.capture(), plus)).size() >= 3; }, 30s))
        << "the add menu shows no three rows";
    ASSERT_TRUE(app.click({ plus.getX() + 40, lines[2] + 4 }));
    std::optional<int> rowTop;
    ASSERT_TRUE(waitUntil([&] {
        const auto now = app.capture();
        for (int y = body.getY() + 42; y < body.getY() + 200 && !rowTop; ++y)
            if (!coloursNear(at(now, { listX, y }), at(emptyList, { listX, y }), 2))
                rowTop = y;
        return rowTop.has_value();
    }, 30s)) << "no MIDI track row appeared";
    // Its row's middle: 44 px rows, drawn from the first changed line.
    const int rowY = *rowTop + 18;

    // DRAW over bar 1 of the row makes a clip there.
    const auto tool = [&](int centreX) { return app.click({ toolbar.getX() + centreX, toolbar.getCentreY() }); };
    const juce::Point<int> clipProbe { xOfTick(192), rowY };
    const auto emptyRow = at(app.capture(), clipProbe);
    // The pointer's events reach the window in order: the tool is chosen before the drag.
    ASSERT_TRUE(tool(381));
    ASSERT_TRUE(pointer.drag({ xOfTick(0) + 2, rowY }, { xOfTick(384), rowY }, 8, 0ms));
    ASSERT_TRUE(waitUntil([&] { return !coloursNear(at(app.capture(), clipProbe), emptyRow, 4); }, 30s))
        << "no clip drawn over bar 1";

    // SELECT, then a double click on the clip: the editor in the lower pane.
    ASSERT_TRUE(tool(47));
    const auto lowerBefore = app.capture();
    const auto background = theme.colour(Role::timelineBackground);
    const auto border = theme.colour(Role::timelineBorder);
    const auto toolbarBackground = theme.colour(Role::timelineToolbarBackground);
    const auto toolbarBorder = theme.colour(Role::timelineToolbarBorder);
    const Box editorToolbar { lower.getX() + 8, lower.getY() + 8, lower.getWidth() - 16, 42 };
    const auto editorShown = [&](const juce::Image& shot) {
        return coloursNear(at(shot, { lower.getX(), lower.getCentreY() }), border, 2)
               && coloursNear(at(shot, { lower.getX() + 4, lower.getCentreY() }), background, 2)
               && coloursNear(at(shot, { lower.getCentreX(), lower.getY() + 4 }), background, 2)
               && coloursNear(at(shot, editorToolbar.getPosition() + juce::Point<int>(4, 2)), toolbarBackground, 2)
               && coloursNear(at(shot, { editorToolbar.getX() + 4, editorToolbar.getBottom() - 1 }), toolbarBorder, 2)
               && coloursNear(at(shot, { editorToolbar.getX() + 4, editorToolbar.getBottom() + 2 }), background, 2);
    };
    ASSERT_FALSE(editorShown(lowerBefore)) << "the lower workspace already looks like the editor";
    ASSERT_TRUE(pointer.doubleClick(clipProbe));
    ASSERT_TRUE(waitUntil([&] { return editorShown(app.capture()); }, 30s)) << "the MIDI clip editor did not open";
    auto shot = app.screenshot("midi-clip-editor-open.png");

    // The toolbar's texts, "1x" and "1/16", as a toolbar of that size paints them here.
    nolk::desktop::DesktopPianoRollToolbar expectedToolbar(theme,
                                                           nolk::desktop::DesktopPianoRollToolbar::Mode::MidiClip);
    expectedToolbar.setSize(editorToolbar.getWidth(), editorToolbar.getHeight());
    const auto expectedImage = expectedToolbar.createComponentSnapshot(expectedToolbar.getLocalBounds(), true);
    for (const auto& label : { expectedToolbar.getZoomLabelArea(), expectedToolbar.getGridLabelArea() })
        EXPECT_LE(differingPixels(expectedImage, label, shot, editorToolbar.getPosition()), 4) << label.toString();
    expectedToolbar.gridValueText = "1/8";
    const auto otherImage = expectedToolbar.createComponentSnapshot(expectedToolbar.getLocalBounds(), true);
    EXPECT_GT(differingPixels(otherImage, expectedToolbar.getGridLabelArea(), shot, editorToolbar.getPosition()), 4)
        << "the comparison tells grid texts apart";

    // The roll under the toolbar and its gap; at 1x one bar fills its note grid.
    const Box roll { lower.getX() + 8, editorToolbar.getBottom() + 8, lower.getWidth() - 16,
                     lower.getHeight() - 16 - 42 - 8 };
    const double pixelsPerTick = (roll.getWidth() - 70) / 384.0;
    const auto rollX = [&](int tick) { return roll.getX() + 44 + static_cast<int>(std::lround(tick * pixelsPerTick)); };
    const auto accent = theme.colour(Role::accent);
    // The roll's DRAW: a click at tick 96 in the middle row adds a 1/16 note there.
    const int noteY = roll.getY() + 20 + ((roll.getHeight() - 46) / 18 / 2) * 18 + 9;
    const juce::Point<int> noteCentre { rollX(108), noteY };
    ASSERT_TRUE(app.click({ rollX(96) + 2, noteY }));
    ASSERT_TRUE(waitUntil([&] { return coloursNear(at(app.capture(), noteCentre), accent, 40); }, 30s))
        << "no note at " << noteCentre.toString();
    app.screenshot("midi-clip-editor-note.png");

    // The toggle in the roll's corner shows the lane, 132 px at the bottom.
    ASSERT_TRUE(app.click({ roll.getRight() - 13, roll.getBottom() - 13 }));
    const Box lane { roll.getX(), lower.getBottom() - 8 - 132, roll.getWidth(), 132 };
    const int baseline = lane.getY() + 8 + lane.getHeight() - 16;
    const int span = lane.getHeight() - 16;
    const auto yFor = [&](int velocity) { return baseline - static_cast<int>(std::lround(span * (velocity - 1) / 126.0)); };
    const int stemX = lane.getX() + 44 + static_cast<int>(std::lround(96 * pixelsPerTick));
    ASSERT_TRUE(waitUntil([&] { return coloursNear(at(app.capture(), { stemX, yFor(100) }), accent, 40); }, 30s))
        << "no stem at " << stemX << ", " << yFor(100);
    ASSERT_TRUE(coloursNear(at(app.capture(), { lane.getCentreX(), lane.getY() - 4 }), background, 2))
        << "no gap above the lane";
    ASSERT_TRUE(pointer.drag({ stemX, yFor(100) }, { stemX, yFor(40) }, 6, 0ms));
    ASSERT_TRUE(waitUntil([&] { return coloursNear(at(app.capture(), { stemX, yFor(40) }), accent, 40)
                                       && !coloursNear(at(app.capture(), { stemX, yFor(70) }), accent, 60); },
                          30s))
        << "the stem did not come down";
    app.screenshot("midi-clip-editor-velocity.png");

    // View > History: the two newest steps read as the modal paints these names.
    ApplicationHistoryModal history(app.connection(), app.displayName(), app.mainWindow(), content,
                                    theme.colour(Role::headerBackground).getARGB());
    ASSERT_TRUE(history.open([](const ApplicationHistoryModal::Lines& lines) { return lines.size() >= 2; }))
        << "the HISTORY modal did not open";
    const auto listed = history.textLines(history.shot).size();
    std::vector<juce::String> names { "Edit MIDI clip velocity", "Edit MIDI clip notes" };
    while (names.size() < listed)
        names.push_back("EARLIER");
    nolk::desktop::DesktopUndoHistoryModal expectedHistory(theme);
    expectedHistory.setBounds(content.withZeroOrigin());
    expectedHistory.open(names);
    const auto expectedList = expectedHistory.createComponentSnapshot(expectedHistory.getLocalBounds(), true);
    const auto listArea = history.listArea - origin;
    const Box newestTwo { listArea.getX(), listArea.getY(), listArea.getWidth() - 20,
                          2 * nolk::desktop::DesktopUndoHistoryModal::rowHeight };
    EXPECT_LE(differingPixels(expectedList, newestTwo, history.shot, origin), 8)
        << "the newest steps are not \"Edit MIDI clip velocity\" and \"Edit MIDI clip notes\"";
    std::swap(names[0], names[1]);
    expectedHistory.setEntries(names);
    const auto swappedList = expectedHistory.createComponentSnapshot(expectedHistory.getLocalBounds(), true);
    EXPECT_GT(differingPixels(swappedList, newestTwo, history.shot, origin), 8) << "the comparison reads the order";
    saveTestArtifact(history.shot, "midi-clip-editor-history.png");
    ASSERT_TRUE(history.close());

    // Escape closes the editor; the lower workspace is back as it was. A click on the editor's
    // margin first gives it the keyboard focus the modal took.
    ASSERT_TRUE(app.input().focusWindow(app.mainWindow()));
    ASSERT_TRUE(app.click({ lower.getX() + 4, lower.getCentreY() }));
    ASSERT_TRUE(app.input().key("Escape"));
    ASSERT_TRUE(waitUntil([&] { return !editorShown(app.capture()); }, 30s)) << "Escape did not close the editor";
    const juce::Point<int> lowerProbe { lower.getCentreX(), lower.getY() + 4 };
    EXPECT_TRUE(coloursNear(at(app.capture(), lowerProbe), at(lowerBefore, lowerProbe), 2));
    app.screenshot("midi-clip-editor-closed.png");

    // File > Save: the clip over bar 1 holds the note at 96 with velocity 40.
    const auto package = app.library().getChildFile("NEW PROJECT.nolkstudio");
    const auto savedNote = [&]() -> std::optional<nolk::sequencer::MidiNoteEvent> {
        const auto clips = savedMidiClips(package);
        if (!clips || clips->size() != 1 || (*clips)[0].notes.size() != 1)
            return std::nullopt;
        return (*clips)[0].notes[0];
    };
    ASSERT_TRUE(app.saveWithCtrlS([&] { return savedNote().has_value(); })) << "no saved clip with one note";
    const auto clip = (*savedMidiClips(package))[0];
    EXPECT_EQ(clip.timelineStartTick, 0);
    EXPECT_EQ(clip.timelineLengthTicks, 384);
    const auto note = *savedNote();
    EXPECT_EQ(note.startTick - clip.sourceStartTick, 96);
    EXPECT_EQ(note.lengthTicks, 24);
    EXPECT_EQ(note.velocity, 40);
}

} // namespace
