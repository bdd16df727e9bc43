// The real application with a fresh home and a JACK server of its own on a private 1280 x 720
// display, on a package with pattern "BEAT" at bar 1 and a stereo audio track holding a 2 s
// 440 Hz sine clip at bar 1 and a second clip at bar 3, the target SONG. On the SONG page, each
// step through the clip menu of a right-click: REVERSE on the first clip, MUTE on the second,
// EXTRACT > MELODY on the first behind its progress card, SEPARATE L/R on the first. Undone
// step by step and saved, the package holds none of them; done again and saved, it holds the
// reversed and the muted clip, an instrument track whose MIDI clip plays key 69 and the two
// mono tracks " L" and " R". (A save empties the undo history, so the undo comes first.) Each
// step waits for what it shows in the window before the next, and each save for its own mark in
// the package.
#include "tests/desktop/ApplicationHeaderTitle.h"
#include "tests/desktop/ApplicationUnderTest.h"
#include "tests/desktop/SeedingSession.h"
#include "tests/desktop/patterns/PatternPageTestSupport.h"
#include "tests/desktop/timeline/SongClipMenuOnScreen.h"
#include "tests/support/ImageComparison.h"

#include "audio/engine/PadAuditionEngine.h"
#include "audio/engine/PadAuditionEngineOptions.h"
#include "domain/ProjectModel.h"
#include "project/ProjectLibraryService.h"
#include "runtime/EngineSessionSequencer.h"
#include "runtime/ProjectSession.h"
#include "sequencer/AudioAssetMetadata.h"
#include "sequencer/AudioClip.h"
#include "sequencer/MidiClip.h"
#include "sequencer/PadEventDefaults.h"
#include "sequencer/SequencerArrangementEngine.h"
#include "sequencer/SequencerPatternEngine.h"
#include "ui/layout/DesktopWorkspaceLayoutMetrics.h"
#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

namespace
{
using namespace std::chrono_literals;
using namespace nolk::test;
using Role = nolk::ui::ThemeColourRole;

// Two seconds of 440 Hz at 120 BPM: 384 ticks, one bar; the same asset again at bar 3.
SeededSong buildToneTwiceSong(const juce::File& scratch)
{
    SeedingSession seed;
    seed.addBeatPattern({ { 0, 0 } }, SeedingSession::Placement::sequenceBlock);
    const auto tone = seed.importTone(scratch, "tone.wav", 440.0, 2.0);
    seed.repeatClip(tone.imported, 768);
    return seed.song({ tone.wav });
}

// What the saved package holds of the edits.
struct SavedClipMenuEdits
{
    bool firstReversed = false;
    bool secondMuted = false;
    std::size_t audioClips = 0;
    std::vector<std::string> trackNames;
    std::size_t instrumentTracks = 0;
    std::vector<int> midiKeys;
};

std::optional<SavedClipMenuEdits> savedClipMenuEdits(const juce::File& package)
{
    const nolk::project::ProjectLibraryService service;
    const auto loaded = service.loadPackage(package);
    if (!loaded.ok)
        return std::nullopt;
    const auto engine = loadSavedSequencerState(package);
    if (!engine)
        return std::nullopt;
    SavedClipMenuEdits song;
    const auto& arrangement = engine->getSequencerArrangement();
    song.audioClips = static_cast<std::size_t>(arrangement.getAudioClipCount());
    for (int i = 0; i < arrangement.getAudioClipCount(); ++i)
    {
        const auto* clip = arrangement.getAudioClipAt(i);
        const auto* lane = arrangement.findAudioLane(clip->audioLaneId);
        // The seeded track's clips: the first at bar 1, the second at bar 3.
        if (lane == nullptr || loaded.document.model().audioTracks().empty()
            || lane->outputRouteId != loaded.document.model().audioTracks().front().id())
            continue;
        if (clip->timelineStartTick == 0)
            song.firstReversed = clip->reverse;
        if (clip->timelineStartTick == 768)
            song.secondMuted = clip->muted;
    }
    for (const auto& track : loaded.document.model().audioTracks())
    {
        song.trackNames.push_back(track.name());
        song.instrumentTracks += track.isInstrumentTrack() ? 1 : 0;
    }
    for (int i = 0; i < arrangement.getMidiClipCount(); ++i)
        for (const auto& note : arrangement.getMidiClipAt(i)->notes)
            song.midiKeys.push_back(note.key);
    return song;
}

std::string describeClipMenuEdits(const std::optional<SavedClipMenuEdits>& song)
{
    if (!song)
        return "no package";
    std::string text = "reversed " + std::to_string(song->firstReversed) + ", muted " + std::to_string(song->secondMuted)
                       + ", " + std::to_string(song->audioClips) + " audio clips, tracks";
    for (const auto& name : song->trackNames)
        text += " '" + name + "'";
    text += ", keys";
    for (const auto key : song->midiKeys)
        text += " " + std::to_string(key);
    return text;
}

bool endsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// What the window shows of the edits: the unsaved mark in the header's title (the first edit
// after a load or a save sets it; reverse shows nothing else on a steady tone), the badge a
// muted clip shows at its top right corner (the second clip's), and whether the two rows below
// the seeded track hold a clip under the first one: the extracted instrument track comes right
// below it, then the separation puts its " L" and " R" tracks there and pushes it down.
struct ShownClipMenuEdits
{
    bool unsavedMark = false;
    bool titleShown = false;
    bool secondClipMuted = false;
    bool firstRowBelow = false;
    bool secondRowBelow = false;
};

// The badge's light grey border and letter, which neither the clip's teal nor the selection's
// outline (nearer the edge) has.
bool muteBadgeShown(const juce::Image& shot, juce::Rectangle<int> area)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto colour = shot.getPixelAt(x, y);
            const auto low = std::min({ colour.getRed(), colour.getGreen(), colour.getBlue() });
            const auto high = std::max({ colour.getRed(), colour.getGreen(), colour.getBlue() });
            if (low > 0x90 && high - low < 0x20)
                return true;
        }
    return false;
}

std::string describeShown(const ShownClipMenuEdits& shown)
{
    return std::string("title ") + (shown.titleShown ? (shown.unsavedMark ? "with" : "without") : "not read as either,")
           + " the unsaved mark, the second clip " + (shown.secondClipMuted ? "muted" : "not muted")
           + ", rows below the track " + (shown.firstRowBelow ? "clip" : "empty") + " / "
           + (shown.secondRowBelow ? "clip" : "empty");
}

TEST(SongTimelineClipMenuEndToEndTest, ReverseMuteExtractAndSeparateFromTheClipMenuAreUndoneThenSaved)
{
    ApplicationUnderTest app({ "1280x720x24", true });
    ASSERT_EQ(app.problem(), "");
    auto song = buildToneTwiceSong(app.home());
    const auto package = app.seedPackage(std::move(song.model), "CLIP MENU", song.wavs);
    ASSERT_TRUE(package.isDirectory());
    ASSERT_TRUE(app.start()) << "the main window or its header never showed";
    ASSERT_TRUE(app.loadRecent(0)) << "File > Load Recent did not open the package";

    const nolk::ui::ThemeSettings theme;
    const auto background = theme.colour(Role::timelineBackground);
    const auto content = app.content();
    const auto metrics = nolk::ui::calculateDesktopWorkspaceLayoutMetrics(content.withZeroOrigin(), 0.5f, false);
    const auto body = metrics.timelineBody + content.getPosition();
    const int canvasLeft = body.getX() + metrics.trackList.getWidth();
    // Group A's row (32 px) under the 42 px band, then the audio track's row (44 px).
    const int audioTop = body.getY() + 42 + 32;
    const int audioY = audioTop + 22;
    const int rowHeight = 44;
    const auto xOfTick = [&](int tick) { return canvasLeft + tick * 88 / 384; };
    const auto key = [&](const char* keys) {
        return app.pressInMainWindow(keys);
    };
    // Until the timeline has painted what the last step changed.
    const auto settle = [&] { app.settledCapture(body); };
    ASSERT_TRUE(waitUntil([&] {
        const auto shot = app.capture();
        return !coloursNear(shot.getPixelAt(xOfTick(40), audioY), background, 4)
               && !coloursNear(shot.getPixelAt(xOfTick(808), audioY), background, 4);
    }, 30s)) << "the two audio clips are not drawn";

    const ApplicationHeaderTitle title(content);
    const juce::String projectName("CLIP MENU");
    const auto shown = [&] {
        const auto shot = app.capture();
        ShownClipMenuEdits edits;
        edits.unsavedMark = title.shows(shot, projectName + " *");
        edits.titleShown = edits.unsavedMark || title.shows(shot, projectName);
        edits.secondClipMuted = muteBadgeShown(shot, { xOfTick(1152) - 21, audioTop + 6, 16, 9 });
        const auto rowBelowHoldsAClip = [&](int row) {
            return !coloursNear(shot.getPixelAt(xOfTick(40), audioY + row * rowHeight), background, 4);
        };
        edits.firstRowBelow = rowBelowHoldsAClip(1);
        edits.secondRowBelow = rowBelowHoldsAClip(2);
        return edits;
    };
    // Each step waits for what its edit shows; a failure says what the window showed instead.
    std::string lastShown;
    const auto shows = [&](const std::function<bool(const ShownClipMenuEdits&)>& wanted) {
        const bool held = waitUntil([&] {
            const auto edits = shown();
            lastShown = describeShown(edits);
            return wanted(edits);
        }, 30s);
        if (!held)
            app.screenshot("clip-menu-step-not-shown.png");
        return held;
    };

    const auto openMenu = [&](juce::Point<int> click) {
        if (!app.moveTo(click) || !app.input().clickHere(3))
            return false;
        return waitUntil([&] { return songClipMenuShown(app.capture(), click); }, 30s);
    };
    const auto choose = [&](juce::Point<int> click, int row) {
        return app.click(songClipMenuRowCentre(click, row))
               && waitUntil([&] { return !songClipMenuShown(app.capture(), click); }, 30s);
    };
    const juce::Point<int> firstClip { xOfTick(60), audioY + 4 };
    const juce::Point<int> secondClip { xOfTick(828), audioY + 4 };
    // An empty spot of the canvas the extraction card darkens.
    const juce::Point<int> emptySpot { xOfTick(1500), audioY };

    const auto extractMelody = [&](bool look) {
        ASSERT_TRUE(openMenu(firstClip)) << "no menu for EXTRACT";
        const auto extractRow = songClipMenuRowCentre(firstClip, 9);
        ASSERT_TRUE(app.click(extractRow));
        // The submenu opens to the right of the menu, its first row level with EXTRACT.
        const int melodyY = extractRow.y + 4 + 40;
        int submenuLeft = -1;
        ASSERT_TRUE(waitUntil([&] {
            const auto left = songClipSubmenuLeft(app.capture(), firstClip, melodyY - 14);
            submenuLeft = left.value_or(-1);
            return left.has_value();
        }, 30s)) << "no EXTRACT submenu";
        if (look)
            app.screenshot("clip-menu-extract-submenu.png");
        const auto before = app.capture().getPixelAt(emptySpot.x, emptySpot.y);
        ASSERT_TRUE(app.click({ submenuLeft + 40, melodyY }));
        const bool cardSeen = waitUntil(
            [&] { return !coloursNear(app.capture().getPixelAt(emptySpot.x, emptySpot.y), before, 4); }, 30s);
        if (look && cardSeen)
            app.screenshot("clip-menu-extracting.png");
        ASSERT_TRUE(waitUntil([&] { return coloursNear(app.capture().getPixelAt(emptySpot.x, emptySpot.y), before, 4); },
                              60s))
            << "the extraction card never hid";
        // The card may come and go between two looks; the instrument track stays.
        ASSERT_TRUE(shows([](const auto& edits) { return edits.firstRowBelow && !edits.secondRowBelow; }))
            << "EXTRACT > MELODY made no track below the clip's (card seen: " << cardSeen << "); " << lastShown;
        if (look)
            app.screenshot("clip-menu-extracted.png");
    };

    const auto editAll = [&](bool look) {
        ASSERT_TRUE(shows([](const auto& edits) {
            return edits.titleShown && !edits.unsavedMark && !edits.secondClipMuted;
        })) << "before the edits: " << lastShown;
        ASSERT_TRUE(openMenu(firstClip)) << "no clip menu";
        if (look)
            app.screenshot("clip-menu-audio-clip.png");
        ASSERT_TRUE(choose(firstClip, 5)) << "REVERSE";
        ASSERT_TRUE(shows([](const auto& edits) { return edits.unsavedMark; })) << "REVERSE: " << lastShown;
        settle();
        ASSERT_TRUE(openMenu(secondClip));
        ASSERT_TRUE(choose(secondClip, 2)) << "MUTE";
        ASSERT_TRUE(shows([](const auto& edits) { return edits.secondClipMuted; })) << "MUTE: " << lastShown;
        settle();
        extractMelody(look);
        if (HasFatalFailure())
            return;
        settle();
        ASSERT_TRUE(openMenu(firstClip));
        ASSERT_TRUE(choose(firstClip, 7)) << "SEPARATE L/R";
        ASSERT_TRUE(shows([](const auto& edits) { return edits.firstRowBelow && edits.secondRowBelow; }))
            << "SEPARATE L/R: " << lastShown;
        settle();
        if (look)
            app.screenshot("clip-menu-done.png");
    };

    const auto original = [&] {
        const auto saved = savedClipMenuEdits(package);
        return saved && !saved->firstReversed && !saved->secondMuted && saved->instrumentTracks == 0
               && saved->trackNames.size() == 1 && saved->midiKeys.empty();
    };
    ASSERT_TRUE(original()) << describeClipMenuEdits(savedClipMenuEdits(package));

    // Round one: every edit, then four undos; the save holds none of them.
    editAll(true);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(app.click({ xOfTick(1500), audioY + 90 })); // the canvas takes the keys
    settle();
    // Each undo but the last shows: the separated tracks go, then the instrument track, then the
    // mute. The reverse shows nothing on a steady tone; the save after it tells.
    const std::vector<std::pair<const char*, std::function<bool(const ShownClipMenuEdits&)>>> undos {
        { "SEPARATE L/R", [](const auto& edits) { return edits.firstRowBelow && !edits.secondRowBelow; } },
        { "EXTRACT", [](const auto& edits) { return !edits.firstRowBelow && !edits.secondRowBelow; } },
        { "MUTE", [](const auto& edits) { return !edits.secondClipMuted; } },
    };
    for (const auto& [undone, undoneShows] : undos)
    {
        ASSERT_TRUE(key("ctrl+z"));
        ASSERT_TRUE(shows(undoneShows)) << "Ctrl+Z did not undo " << undone << ": " << lastShown;
        settle();
    }
    ASSERT_TRUE(key("ctrl+z"));
    settle();
    app.screenshot("clip-menu-undone.png");
    // The package holds the original clips from the start, so only its save mark tells that this
    // save came; then it must hold them still.
    ASSERT_TRUE(app.saveInPlace(package))
        << "the undone edits: Ctrl+S saved nothing; the package holds " << describeClipMenuEdits(savedClipMenuEdits(package));
    ASSERT_TRUE(original()) << "undone and saved: " << describeClipMenuEdits(savedClipMenuEdits(package));

    // Round two: the edits again, saved.
    editAll(false);
    if (HasFatalFailure())
        return;
    const auto edited = [&] {
        const auto saved = savedClipMenuEdits(package);
        if (!saved || !saved->firstReversed || !saved->secondMuted || saved->instrumentTracks != 1
            || saved->midiKeys.empty())
            return false;
        for (const auto key : saved->midiKeys)
            if (key != 69)
                return false;
        const auto& names = saved->trackNames;
        return std::any_of(names.begin(), names.end(), [](const auto& n) { return endsWith(n, " L"); })
               && std::any_of(names.begin(), names.end(), [](const auto& n) { return endsWith(n, " R"); });
    };
    const bool saved = app.saveInPlace(package);
    if (!saved || !edited())
        app.screenshot("clip-menu-edits-not-saved.png");
    ASSERT_TRUE(saved) << "the edits: Ctrl+S saved nothing; the window shows " << describeShown(shown())
                       << "; the package holds " << describeClipMenuEdits(savedClipMenuEdits(package));
    ASSERT_TRUE(edited()) << "edited and saved: " << describeClipMenuEdits(savedClipMenuEdits(package));
    EXPECT_EQ(app.stop(), std::optional<int> { 0 });
}

} // namespace
