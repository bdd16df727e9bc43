// The real application under a virtual display, driven by an agent through the MCP SDK's own
// client and by the user through real key presses and menus: a package whose pad A1 holds a
// 4 s WAV is loaded, the agent sets A1's region to 0.25..0.75 and truncates it as a background
// job polled to "succeeded"; the pad editor shows the shorter sample and HISTORY both steps;
// Ctrl+Z brings the old length back, Edit > Redo the new one; two chop cues and Ctrl+S write a
// new asset of half the frames into project.json.
#include "McpApplicationSession.h"
#include "McpHistoryList.h"
#include "tests/support/ApplicationMenuDriver.h"
#include "tests/desktop/ScreenshotColourProbes.h"
#include "tests/support/ImageComparison.h"

#include "desktop/settings/DesktopUndoHistoryModal.h"
#include "domain/PadTrackModel.h"
#include "domain/ProjectModel.h"
#include "mcp/McpJson.h"
#include "project/ProjectLibraryService.h"
#include "ui/padeditor/PadDetailsLayout.h"
#include "ui/theme/ThemePalette.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <iostream>

namespace
{
using namespace std::chrono_literals;
using namespace nolk::test;
using Box = juce::Rectangle<int>;
using nolk::mcp::json::object;

constexpr std::int64_t fourSeconds = 4 * 48000;

// A 4 s stereo sine whose level rises from silence to 0.8, so that any part of it looks unlike
// the whole.
ApplicationUnderTest::SeededWav risingWav()
{
    GeneratedAudio audio { 48000.0, 2, fourSeconds, 16, {} };
    audio.sample = [](int, std::int64_t frame) {
        const auto level = 0.8 * static_cast<double>(frame) / static_cast<double>(fourSeconds);
        return static_cast<float>(level * std::sin(2.0 * juce::MathConstants<double>::pi * 110.0
                                                   * static_cast<double>(frame) / 48000.0));
    };
    return { "rising", audio };
}

std::optional<nolk::domain::PadTrackModel> savedPadA1(const juce::File& package)
{
    const nolk::project::ProjectLibraryService library;
    const auto loaded = library.loadPackage(package);
    if (! loaded.ok)
        return std::nullopt;
    return loaded.document.model().groups()[0].padTracks()[0];
}

std::int64_t framesOf(const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(file));
    return reader != nullptr ? reader->lengthInSamples : -1;
}

// A capture of `area` once two in a row are alike.
juce::Image settled(ApplicationUnderTest& app, Box area)
{
    juce::Image shot;
    waitUntil(
        [&] {
            const auto previous = shot;
            shot = app.capture().getClippedImage(area).createCopy();
            return ! previous.isNull() && sameImage(previous, shot);
        },
        30s);
    return shot;
}

TEST(McpPadSampleEndToEndTest, AnAgentsTruncateJobIsOneUndoableStepAndItsChopIsSaved)
{
    McpApplicationSession session;
    ASSERT_EQ(session.problem(), "");
    auto& app = session.app();
    const auto wav = risingWav();
    auto model = nolk::domain::createDefaultDesktopProject();
    model.groups()[0].padTracks()[0].setAudioSampleSource(ApplicationUnderTest::sampleFor(wav));
    model.setName("MCP PAD JOBS");
    const auto package = app.seedPackage(std::move(model), "MCP PAD JOBS", { wav });
    ASSERT_TRUE(package.isDirectory());
    ASSERT_TRUE(session.start()) << "the application or its MCP server did not start";

    const auto loaded = session.succeed("nolk_load_project", object({ { "path", package.getFullPathName() } }));
    ASSERT_TRUE(static_cast<bool>(loaded["ok"])) << juce::JSON::toString(loaded);
    const auto pad = object({ { "groupIndex", 1 }, { "padIndex", 1 } });
    const auto lengthOfA1 = [&] {
        return static_cast<juce::int64>(session.succeed("nolk_get_pad", pad)["sample"]["lengthInSamples"]);
    };
    ASSERT_EQ(lengthOfA1(), fourSeconds);
    const auto originalAsset = savedPadA1(package)->audioSampleSource()->asset;

    // The pad editor's waveform, beside its action column.
    const auto details = app.padsPageLayout().detailsColumn;
    const auto columnWidth = nolk::ui::padeditor::actionColumnWidth(details.getWidth());
    const auto waveform = Box(details.getX(), details.getY() + 28 + 4, details.getWidth() - columnWidth - 8,
                              details.getHeight() - 28 - 4 - 48)
                              .reduced(8);
    const auto accent = nolk::ui::ThemePalette::modernDefaults().colour(nolk::ui::ThemeColourRole::accent);
    ASSERT_TRUE(waitUntil([&] { return countNear(app.capture(), waveform, accent, 3) > 500; }, 60s))
        << "the pad editor shows no peaks";

    const auto region = session.succeed(
        "nolk_set_pad_region",
        object({ { "groupIndex", 1 }, { "padIndex", 1 }, { "startNormalized", 0.25 }, { "endNormalized", 0.75 } }));
    EXPECT_DOUBLE_EQ(static_cast<double>(region["sample"]["region"]["startNormalized"]), 0.25);
    const auto beforeTruncate = settled(app, waveform);
    saveTestArtifact(beforeTruncate, "mcp-pad-region.png");

    const auto started = session.succeed("nolk_truncate_pad", pad);
    ASSERT_EQ(started["status"].toString(), "running") << juce::JSON::toString(started);
    const auto jobId = started["jobId"].toString();
    juce::var finished;
    ASSERT_TRUE(waitUntil(
        [&] {
            finished = session.succeed("nolk_get_job_status", object({ { "jobId", jobId } }));
            return finished["status"].toString() != "running";
        },
        60s));
    ASSERT_EQ(finished["status"].toString(), "succeeded") << juce::JSON::toString(finished);
    std::cout << "[ truncate job ] "
              << static_cast<juce::int64>(finished["finishedAtMs"]) - static_cast<juce::int64>(finished["startedAtMs"])
              << " ms" << std::endl;
    EXPECT_EQ(lengthOfA1(), fourSeconds / 2);

    // The editor now draws the middle half of the rise over its whole width: its left tenth,
    // almost silent before, holds clearly more peak pixels.
    const Box leftTenth(0, 0, waveform.getWidth() / 10, waveform.getHeight());
    juce::Image afterTruncate;
    EXPECT_TRUE(waitUntil(
        [&] {
            afterTruncate = settled(app, waveform);
            return countNear(afterTruncate, leftTenth, accent, 3) > 2 * countNear(beforeTruncate, leftTenth, accent, 3) + 50;
        },
        60s))
        << "the pad editor still shows the whole sample";
    saveTestArtifact(afterTruncate, "mcp-pad-truncated.png");
    app.screenshot("mcp-pad-truncated-window.png");

    // View > History lists the load, the region and the truncate.
    ApplicationMenuDriver menus(app.connection(), app.displayName(), app.mainWindow());
    ASSERT_TRUE(historyShowsRows(app, 3, "mcp-pad-history.png"));

    // One Ctrl+Z gives the old length back; Edit > Redo the truncated one.
    ASSERT_TRUE(app.pressInMainWindow("ctrl+z"));
    EXPECT_TRUE(waitUntil([&] { return lengthOfA1() == fourSeconds; }, 60s)) << "Ctrl+Z kept the truncate";
    {
        auto [editMenu, editRows] = menus.openMenu(1, 14);
        ASSERT_EQ(editRows.size(), 14u) << "the Edit menu";
        ASSERT_TRUE(menus.choose(editMenu, editRows[1])) << "Edit > Redo";
    }
    EXPECT_TRUE(waitUntil([&] { return lengthOfA1() == fourSeconds / 2; }, 60s)) << "Redo did not truncate again";

    const auto chopped = session.succeed(
        "nolk_set_pad_chop",
        object({ { "groupIndex", 1 }, { "padIndex", 1 }, { "cuePositionsNormalized", nolk::mcp::json::array({ 0, 0.5 }) } }));
    EXPECT_EQ(chopped["sample"]["chopCuesNormalized"].size(), 2) << juce::JSON::toString(chopped);

    std::optional<nolk::domain::PadTrackModel> saved;
    ASSERT_TRUE(app.saveWithCtrlS([&] {
        saved = savedPadA1(package);
        const auto* sample = saved.has_value() ? saved->audioSampleSource() : nullptr;
        return sample != nullptr && sample->asset.packageRelativeAssetPath != originalAsset.packageRelativeAssetPath
               && sample->chop.cueCount == 2;
    })) << "project.json never named the truncated, chopped sample";
    const auto& sample = *saved->audioSampleSource();
    EXPECT_DOUBLE_EQ(sample.chop.cuePositionsNormalized[1], 0.5);
    const auto asset = package.getChildFile(juce::String(sample.asset.packageRelativeAssetPath));
    EXPECT_NEAR(static_cast<double>(framesOf(asset)), static_cast<double>(fourSeconds / 2), 1000.0)
        << asset.getFullPathName();
}

} // namespace
