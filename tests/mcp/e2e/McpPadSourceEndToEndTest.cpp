// The real application under a virtual display with Test Synth scanned from a custom folder of
// its fresh home: an agent loads a generated WAV onto pad A1 (the pad editor, opened by a real
// click, shows it), Test Synth onto A2 from the host's own list, and is refused a plug-in the host
// never scanned; Ctrl+Z empties A2, Edit > Redo brings it back, and Ctrl+S writes both pads.
#include "McpApplicationSession.h"
#include "McpScannedTestPlugins.h"
#include "tests/desktop/ScreenshotColourProbes.h"
#include "tests/desktop/SeedingSession.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/GeneratedAudioFiles.h"
#include "tests/support/ImageComparison.h"

#include "domain/PadTrackModel.h"
#include "mcp/McpJson.h"
#include "project/ProjectLibraryService.h"
#include "ui/drawing/MonoFont.h"
#include "ui/pads/PadGridLayout.h"

#include <gtest/gtest.h>

namespace
{
using namespace std::chrono_literals;
using namespace nolk::test;
using Box = juce::Rectangle<int>;
using nolk::mcp::json::object;

const juce::Colour accent(0xFF22D3C5u);

// The width the pad editor's header gives a text: its bold 10 px monospaced font, widened.
int headerWidth(const juce::String& text)
{
    const auto font = nolk::desktop::monoFont(10.0f, juce::Font::bold);
    juce::GlyphArrangement line;
    line.addLineOfText(font.withHorizontalScale(1.06f), text, 0.0f, 0.0f);
    return juce::roundToInt(line.getBoundingBox(0, -1, true).getWidth());
}

int countBright(const juce::Image& shot, Box area)
{
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += brightness(shot.getPixelAt(x, y)) > 90 ? 1 : 0;
    return n;
}

// Every line the application logged under the home.
juce::StringArray loggedLines(const juce::File& home)
{
    juce::StringArray lines;
    for (const auto& file : home.findChildFiles(juce::File::findFiles, true, "*.log"))
        lines.addLines(file.loadFileAsString());
    return lines;
}

bool anyLineHas(const juce::StringArray& lines, const juce::StringArray& parts)
{
    for (const auto& line : lines)
    {
        bool all = true;
        for (const auto& part : parts)
            all = all && line.contains(part);
        if (all)
            return true;
    }
    return false;
}

juce::var padArguments(int padIndex)
{
    return object({ { "groupIndex", 1 }, { "padIndex", padIndex } });
}

TEST(McpPadSourceEndToEndTest, AnAgentLoadsAudioAndAScannedInstrumentOntoPadsAsUndoableSteps)
{
    const juce::ScopedJuceInitialiser_GUI gui; // for measuring the header's font
    McpApplicationSession session;
    ASSERT_EQ(session.problem(), "");
    auto& app = session.app();

    ASSERT_TRUE(scanTestSynthIntoHome(app.home()).has_value()) << "Test Synth was not scanned";

    const auto wav = app.home().getChildFile("Samples/Floor Tom.wav");
    ASSERT_TRUE(wav.getParentDirectory().createDirectory());
    ASSERT_TRUE(GeneratedAudioFiles::writeWav(
        wav, { 48000.0, 2, 24000, 16, GeneratedAudioFiles::sine(110.0, 48000.0, 0.7f) }));

    SeedingSession seed;
    auto project = seed.project(nolk::domain::PlaybackTarget::pattern());
    project.setName("MCP PADS");
    const auto package = app.seedPackage(std::move(project), "MCP PADS", {});
    ASSERT_TRUE(package.isDirectory());

    ASSERT_TRUE(session.start()) << "the application or its MCP server did not start";
    const auto loaded = session.succeed("nolk_load_project", object({ { "path", package.getFullPathName() } }));
    ASSERT_EQ(loaded["projectName"].toString(), "MCP PADS") << juce::JSON::toString(loaded);

    // The pad editor of A1 before the load: its title and SOURCE line as they are.
    const auto details = app.padsPageLayout().detailsColumn;
    const Box title(details.getX(), details.getY(), details.getWidth() - 88, 18);
    const Box sourceKind(details.getX() + 54, details.getY() + 18, headerWidth("Audio Sample"), 10);
    const auto titleBefore = app.capture().getClippedImage(title).createCopy();

    const auto audio = session.succeed(
        "nolk_browser_load_audio_to_pad",
        object({ { "path", wav.getFullPathName() }, { "groupIndex", 1 }, { "padIndex", 1 } }));
    EXPECT_TRUE(static_cast<bool>(audio["hasSample"])) << juce::JSON::toString(audio);
    EXPECT_EQ(audio["name"].toString(), "Floor Tom");

    // A real click on A1 opens its editor: "PAD 01 - Floor Tom", SOURCE "Audio Sample" in the
    // accent colour.
    const auto firstCell = app.padGridCells()[0];
    ASSERT_TRUE(app.click(firstCell.getCentre()));
    juce::Image editorShot;
    EXPECT_TRUE(waitUntil(
        [&] {
            editorShot = app.capture();
            return ! sameImage(editorShot.getClippedImage(title), titleBefore) && countBright(editorShot, title) > 80
                   && countNear(editorShot, sourceKind, accent, 40) > 20;
        },
        60s))
        << "A1's editor does not show the loaded sample";
    saveTestArtifact(editorShot, "mcp-pad-a1-audio-sample.png");

    // Test Synth as the host lists it, passed on as the plug-in for A2.
    juce::var synth;
    const auto scanned = session.call("nolk_list_scanned_plugins");
    if (! static_cast<bool>(scanned["isError"]))
    {
        for (const auto& row : *scanned["structuredContent"]["plugins"].getArray())
            if (row["name"].toString() == "Test Synth")
                synth = row.clone();
        ASSERT_TRUE(synth.isObject()) << juce::JSON::toString(scanned);
        // The list names the format "format"; the descriptor calls it "formatName".
        synth.getDynamicObject()->setProperty("formatName", synth["format"]);
    }
    else
    {
        // Until the scanned-plug-in list answers, the browser's INSTRUMENTS list gives the same
        // scanned plug-in.
        const auto instruments = session.succeed("nolk_browser_list_instruments");
        for (const auto& entry : *instruments["instruments"].getArray())
            if (entry["name"].toString() == "Test Synth")
                synth = entry["plugin"];
        ASSERT_TRUE(synth.isObject()) << juce::JSON::toString(instruments);
    }
    const auto synthIdentifier = synth["identifier"].toString();
    ASSERT_TRUE(synthIdentifier.isNotEmpty());

    auto instrumentArguments = padArguments(2);
    instrumentArguments.getDynamicObject()->setProperty("plugin", synth);
    const auto instrument = session.succeed("nolk_browser_load_instrument_to_pad", instrumentArguments);
    EXPECT_TRUE(static_cast<bool>(instrument["hasInstrument"])) << juce::JSON::toString(instrument);
    EXPECT_EQ(instrument["instrument"]["identifier"].toString(), synthIdentifier);

    // An identifier the host never scanned, pointing at Test Gain's bundle, loads nothing.
    auto foreign = padArguments(3);
    foreign.getDynamicObject()->setProperty(
        "plugin", object({ { "name", "Test Gain" }, { "formatName", "VST3" }, { "identifier", "VST3-Unscanned-Gain" },
                           { "fileOrIdentifier", juce::String(NOLK_TEST_GAIN_VST3) } }));
    const auto refused = session.call("nolk_browser_load_instrument_to_pad", foreign);
    EXPECT_TRUE(static_cast<bool>(refused["isError"]));
    EXPECT_EQ(refused["structuredContent"]["error"].toString(),
              "plugin must name a scanned, enabled plugin: VST3-Unscanned-Gain");
    // The log is the one the host writes to: Test Synth's instance for A2 is in it.
    juce::StringArray lines;
    EXPECT_TRUE(waitUntil(
        [&] {
            lines = loggedLines(app.home());
            return anyLineHas(lines, { "createPluginInstance begin", "plugin=Test Synth" });
        },
        60s))
        << "no instance of Test Synth in the log";
    EXPECT_FALSE(anyLineHas(lines, { "createPluginInstance begin", "Gain" }));
    EXPECT_FALSE(anyLineHas(lines, { "Test Gain.vst3" }));

    const auto a2HasInstrument = [&] {
        const auto pad = session.call("nolk_get_pad", padArguments(2));
        return static_cast<bool>(pad["structuredContent"]["hasInstrument"]);
    };

    // Ctrl+Z empties A2 again.
    ASSERT_TRUE(app.pressInMainWindow("ctrl+z"));
    EXPECT_TRUE(waitUntil([&] { return ! a2HasInstrument(); }, 60s)) << "Ctrl+Z left Test Synth on A2";

    // Edit > Redo puts it back.
    ApplicationMenuDriver menus(app.connection(), app.displayName(), app.mainWindow());
    {
        auto [editMenu, editRows] = menus.openMenu(1, 14);
        ASSERT_EQ(editRows.size(), 14u) << "the Edit menu";
        ASSERT_TRUE(menus.choose(editMenu, editRows[1])) << "Edit > Redo";
    }
    EXPECT_TRUE(waitUntil(a2HasInstrument, 60s)) << "Redo did not bring Test Synth back to A2";

    // Ctrl+S: A1 holds the sample and A2 Test Synth in project.json.
    const auto savedPads = [&] {
        const nolk::project::ProjectLibraryService library;
        const auto saved = library.loadPackage(package);
        if (! saved.ok)
            return false;
        const auto& padTracks = saved.document.model().groups()[0].padTracks();
        const auto* sample = padTracks[0].audioSampleSource();
        const auto* plugin = padTracks[1].instrumentPluginSource();
        return sample != nullptr && sample->asset.displayName == "Floor Tom" && plugin != nullptr
               && juce::String(plugin->identifier) == synthIdentifier;
    };
    ASSERT_TRUE(app.saveWithCtrlS(savedPads)) << "project.json lacks A1's sample or A2's Test Synth";
    const auto text = package.getChildFile("project.json").loadFileAsString();
    EXPECT_TRUE(text.contains("\"instrumentPlugin\""));
    EXPECT_TRUE(text.contains(synthIdentifier));
}

} // namespace
