// What the controller reads from the user's settings at start: unusable texts fall back or
// keep the current value, accepted ones are read loosely.
#include "desktop/controller/DesktopAudioDeviceBringUp.h"
#include "desktop/controller/DesktopAudioImportSettings.h"
#include "desktop/controller/DesktopMetronomeSettings.h"
#include "desktop/controller/DesktopMidiMappingPresets.h"
#include "ui/pages/DesktopPages.h"
#include "desktop/controller/DesktopWorkspaceWindowState.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace
{
using namespace nolk::desktop;

// Every field a start-up reader fills, read from one settings set.
struct LoadedSettings
{
    DesktopWorkspaceWindowState workspace;
    DesktopMetronomeSettings metronome;
    nolk::audio::AudioAssetImportOptions import;
};

// Passes defaults as the current values, so a rejected text shows up as the default. The braces
// fill the fields in declaration order, so the calls must keep the order of the struct.
LoadedSettings load(const juce::PropertySet& settings)
{
    return { loadWorkspaceWindowState(&settings, {}), loadMetronomeSettings(&settings, {}),
             loadAudioImportOptions(&settings) };
}

// One row of the table: a value stored under a key, the field it should reach and the number
// expected there. Pages, codes and levels are all compared as double, so one check serves them.
struct SettingCase
{
    const char* description;
    const char* key;
    // The property set keeps values as text, so numbers and words go through the same parsing as a
    // settings file would need.
    juce::var stored;
    std::function<double(const LoadedSettings&)> field;
    double expected;
};

double page(Page value) { return static_cast<int>(value); }

TEST(DesktopStartupSettingsTest, EachStoredTextReadsAsTheTableSays)
{
    const auto splitRatio = [](const LoadedSettings& s) { return s.workspace.splitRatio; };
    const auto embeddedPage = [](const LoadedSettings& s) { return page(s.workspace.embeddedPage); };
    const auto leftPage = [](const LoadedSettings& s) { return page(s.workspace.leftPage); };
    const auto type = [](const LoadedSettings& s) { return s.metronome.type; };
    const auto countIn = [](const LoadedSettings& s) { return s.metronome.countIn; };
    const auto division = [](const LoadedSettings& s) { return s.metronome.division; };
    const auto barAccent = [](const LoadedSettings& s) { return s.metronome.barAccent; };
    const auto quarterAccent = [](const LoadedSettings& s) { return s.metronome.quarterAccent; };
    const auto sampleRate = [](const LoadedSettings& s) { return s.import.sampleRate; };
    // bitDepth holds a small code and not a number of bits: "16 BIT" reads as 1, "32-bit float" as
    // 3, and a text that is not offered falls back to 2.
    const auto format = [](const LoadedSettings& s) { return s.import.bitDepth; };
    // Infinity is not clamped to 0.75 like 0.9 is; it falls back to the default split of 0.5.
    const double infinity = std::numeric_limits<double>::infinity();

    // Two policies meet here. Numbers with a range are clamped: a split of 0.1 becomes 0.25, and
    // "text" reads as 0 and so becomes 0.25 too. Words are matched without regard to case or outer
    // blanks, and an unknown one leaves the current value. The quarter accent expects 0.82f and
    // not 0.82, because the float widened to double differs from the double literal by more than
    // the comparison tolerates.
    const std::vector<SettingCase> cases {
        { "split below the range", DesktopWorkspaceWindowState::splitRatioKey, 0.1, splitRatio, 0.25 },
        { "split above the range", DesktopWorkspaceWindowState::splitRatioKey, 0.9, splitRatio, 0.75 },
        { "split as text reads 0", DesktopWorkspaceWindowState::splitRatioKey, "text", splitRatio, 0.25 },
        { "infinite split", DesktopWorkspaceWindowState::splitRatioKey, infinity, splitRatio, 0.5 },
        { "split inside", DesktopWorkspaceWindowState::splitRatioKey, 0.625, splitRatio, 0.625 },
        { "pool with blanks and capitals", DesktopWorkspaceWindowState::embeddedPageKey, " Pool ", embeddedPage,
          page(Page::POOL) },
        { "song is the pool", DesktopWorkspaceWindowState::embeddedPageKey, "song", embeddedPage, page(Page::POOL) },
        { "mixer", DesktopWorkspaceWindowState::embeddedPageKey, "MIXER", embeddedPage, page(Page::MIXER) },
        { "an unknown page keeps the current one", DesktopWorkspaceWindowState::embeddedPageKey, "drums",
          embeddedPage, page(Page::PADS) },
        { "an unknown pane page keeps MIXER", DesktopWorkspaceWindowState::leftPageKey, "", leftPage,
          page(Page::MIXER) },
        { "play and rec joined by _", DesktopMetronomeSettings::typeKey, "Play_Rec", type, 2 },
        { "play and rec joined by +", DesktopMetronomeSettings::typeKey, "PLAY + REC", type, 2 },
        { "play and rec joined by -", DesktopMetronomeSettings::typeKey, "play-rec", type, 2 },
        { "metronome off", DesktopMetronomeSettings::typeKey, "No Metronome", type, 3 },
        { "an unknown type keeps REC", DesktopMetronomeSettings::typeKey, "loud", type, 0 },
        { "two bars written with a blank", DesktopMetronomeSettings::countInKey, "2 bars", countIn, 8 },
        { "no count-in", DesktopMetronomeSettings::countInKey, "NO COUNT IN", countIn, 0 },
        { "an unknown count-in keeps 4", DesktopMetronomeSettings::countInKey, "3 bars", countIn, 4 },
        { "eighth with a capital", DesktopMetronomeSettings::divisionKey, "Eighth", division, 8 },
        { "sixteenth note", DesktopMetronomeSettings::divisionKey, " 1/16 ", division, 16 },
        { "an unknown division keeps 4", DesktopMetronomeSettings::divisionKey, "1/32", division, 4 },
        { "accent above 1", DesktopMetronomeSettings::barAccentKey, "1.7", barAccent, 1.0 },
        { "accent below 0", DesktopMetronomeSettings::barAccentKey, "-3", barAccent, 0.0 },
        { "accent that is no number keeps the level", DesktopMetronomeSettings::quarterAccentKey, "loud",
          quarterAccent, 0.82f },
        { "half a hertz above 48000", audioImportSampleRateKey, 48000.5, sampleRate, 48000 },
        { "96000 is not offered", audioImportSampleRateKey, 96000, sampleRate, 44100 },
        { "32-bit float with a dash and a blank", audioImportBitRateKey, "32-bit float", format, 3 },
        { "16 bit", audioImportBitRateKey, "16 BIT", format, 1 },
        { "20 bits is not offered", audioImportBitRateKey, "20", format, 2 },
    };

    for (const auto& row : cases)
    {
        // A fresh set for each row, so a key stored by an earlier row cannot influence a later
        // one.
        juce::PropertySet settings;
        settings.setValue(row.key, row.stored);
        EXPECT_DOUBLE_EQ(row.field(load(settings)), row.expected) << row.description;
    }
}

TEST(DesktopStartupSettingsTest, WithoutSettingsEveryReaderGivesItsDefaults)
{
    EXPECT_EQ(loadWorkspaceWindowState(nullptr, {}), DesktopWorkspaceWindowState {});
    EXPECT_EQ(loadMetronomeSettings(nullptr, {}), DesktopMetronomeSettings {});
    // This reader takes no current values, so its fallbacks are fixed: 44100 Hz and code 2.
    const auto import = loadAudioImportOptions(nullptr);
    EXPECT_EQ(import.sampleRate, 44100.0);
    EXPECT_EQ(import.bitDepth, 2);

    // Levels are clamped even without settings.
    DesktopMetronomeSettings loud;
    loud.sixteenthAccent = 4.0f;
    EXPECT_EQ(loadMetronomeSettings(nullptr, loud).sixteenthAccent, 1.0f);
}

TEST(DesktopStartupSettingsTest, DetachedBoundsAreReadOnlyWhenTheyParse)
{
    juce::PropertySet settings;
    // The four numbers are x, y, width and height.
    settings.setValue(DesktopWorkspaceWindowState::detachedBoundsKey, "10,20,800,600");
    EXPECT_EQ(loadWorkspaceWindowState(&settings, {}).detachedBounds, juce::Rectangle<int>(10, 20, 800, 600));

    DesktopWorkspaceWindowState current;
    // Differs from both the default and the rectangle stored above, so the check below can pass
    // only if the current bounds were really kept.
    current.detachedBounds = { 1, 2, 300, 400 };
    // One bad part rejects the whole text; the three good numbers are not mixed with the old
    // bounds.
    settings.setValue(DesktopWorkspaceWindowState::detachedBoundsKey, "10,20,wide,600");
    EXPECT_EQ(loadWorkspaceWindowState(&settings, current).detachedBounds, current.detachedBounds);
}

TEST(DesktopStartupSettingsTest, PageIdsReadBackToTheirPages)
{
    // Walks the table of pages, so an entry whose id does not read back to the same page fails
    // here.
    for (const auto& info : pages)
        EXPECT_EQ(pageFromId(pageId(info.page)), info.page) << info.title;
    // POOL is written as "song" but read from "song" and "pool" alike, so a change to the written
    // id must keep the other one readable.
    EXPECT_EQ(pageId(Page::POOL), "song");
    // A value outside the enumeration is still written as a usable id. Reading is stricter: an
    // empty id gives no page, which lets a caller keep the one it has.
    EXPECT_EQ(pageId(static_cast<Page>(9)), "pads");
    EXPECT_EQ(pageFromId("pool"), Page::POOL);
    EXPECT_FALSE(pageFromId("").has_value());
}

TEST(DesktopStartupSettingsTest, PresetsAreListedByNameWithoutOtherFiles)
{
    nolk::test::TemporaryFolder folder;
    const auto presets = folder.file("presets");
    // create() also makes the missing parent folders, so the presets folder, and further down the
    // inner one, need no step of their own.
    ASSERT_TRUE(presets.getChildFile("b.json").create());
    ASSERT_TRUE(presets.getChildFile("A.nolkmidimap").create());
    ASSERT_TRUE(presets.getChildFile("c.txt").create());
    // Has the right ending but is a folder, so it must not be listed. The file in the inner folder
    // shows that the search does not descend.
    ASSERT_TRUE(presets.getChildFile("folder.json").createDirectory());
    ASSERT_TRUE(presets.getChildFile("inner").getChildFile("d.json").create());

    // The endings are removed and the names sorted: b was created before A but comes after it.
    EXPECT_EQ(listMidiMappingPresetNames(presets), (std::vector<juce::String> { "A", "b" }));
    EXPECT_TRUE(listMidiMappingPresetNames(folder.file("missing")).empty());
}

TEST(DesktopStartupSettingsTest, RenderAheadBlocksFollowTheDeviceBufferWhenNoneIsStored)
{
    // The buffer is rounded up to the next of 512, 1024, 2048 and 4096, and held within those
    // limits: 480 gives 512, 1500 gives 2048, and 8192 stops at 4096. A buffer of 0 gives the
    // smallest block.
    const std::vector<std::pair<int, int>> bufferToBlock { { 480, 512 },   { 512, 512 },   { 1024, 1024 },
                                                           { 1500, 2048 }, { 2048, 2048 }, { 8192, 4096 },
                                                           { 0, 512 } };
    for (const auto& [buffer, block] : bufferToBlock)
        EXPECT_EQ(effectiveRenderAheadBlockSize(0, buffer), block) << buffer;
    // A first argument of 0 means that no size is stored. With 1024 stored, the buffer of 8192,
    // which alone would give 4096, is not consulted.
    EXPECT_EQ(effectiveRenderAheadBlockSize(1024, 8192), 1024) << "a stored size wins";
}

} // namespace
