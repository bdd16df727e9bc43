// The device, import, metronome, palette, INVERT PADS and workspace hooks through the real
// controller: the values they read, the errors they answer and the undo steps they leave.
#include "McpControllerFixture.h"

#include "desktop/controller/mcp/DesktopAudioSettingsMcp.h"
#include "ui/theme/ThemeColourRole.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
using namespace nolk;
using namespace nolk::desktop;
using nolk::mcp::json::object;

// Each test calls a hook directly, then compares up to three things: the returned var, what the
// controller or device now holds, and the labels in steps(). The answer alone would not prove a
// change, since a hook could echo the request without applying it.
class SettingsAndWorkspaceMcpTest : public nolk::test::McpControllerFixture
{
protected:
    DesktopMcpHookTarget& hooks() { return *Access::mcpHookTarget(impl()); }
    // Asks the open device itself, not the settings, so a test sees whether a change reached the
    // device. It needs an open device, since the device manager returns null when there is none.
    int deviceBufferSize()
    {
        return Access::core(impl()).deviceManager.getCurrentAudioDevice()->getCurrentBufferSizeSamples();
    }
};

// The parsers are static and need no controller, so this is a plain TEST. A parser answers nullopt
// for what it refuses, and the hooks tested further down turn that into an error text.
TEST(DesktopAudioSettingsMcpParsersTest, BlockSizesInputIdsRatesAndFormatsParseAsAgentsWriteThem)
{
    using Mcp = DesktopAudioSettingsMcp;
    EXPECT_EQ(Mcp::parseAudioBlockSizeVar(juce::var("256 samples")), 256);
    // A fraction is cut off, not rounded: 255.9 gives 255.
    EXPECT_EQ(Mcp::parseAudioBlockSizeVar(juce::var(255.9)), 255);
    // A JUCE boolean converts to the number 1, so it has to be refused by its type before it is
    // read as a number.
    EXPECT_EQ(Mcp::parseAudioBlockSizeVar(juce::var(true)), std::nullopt);
    EXPECT_EQ(Mcp::parseAudioBlockSizeVar(juce::var(0)), std::nullopt);
    // Twenty digits exceed even a 64-bit integer, so the text must be refused and not wrap to some
    // smaller count.
    EXPECT_EQ(Mcp::parseAudioBlockSizeVar(juce::var("99999999999999999999")), std::nullopt);
    // Casting NaN to an integer is undefined in C++, so it has to be caught while the value is
    // still a double.
    EXPECT_EQ(Mcp::parseAudioBlockSizeVar(juce::var(std::numeric_limits<double>::quiet_NaN())), std::nullopt);

    struct InputCase
    {
        juce::var arguments;
        const char* id;
    };
    // A first channel alone means a stereo pair, and channelCount 1 makes it mono. A negative
    // channel is held at 0. A sourceId is trimmed and wins over firstChannel, but one of blanks
    // only counts as not given. Arguments that are no object name no channel either.
    const std::vector<InputCase> inputs {
        { object({ { "firstChannel", 2 } }), "device:2" },
        { object({ { "firstChannel", 2 }, { "channelCount", 1 } }), "device-mono:2" },
        { object({ { "firstChannel", -4 } }), "device:0" },
        { object({ { "sourceId", " device-mono:1 " }, { "firstChannel", 2 } }), "device-mono:1" },
        { object({ { "sourceId", "  " } }), "" },
        { object({}), "" },
        { juce::var(3), "" },
    };
    for (const auto& c : inputs)
    {
        juce::String error;
        const auto id = Mcp::parseAudioInputChannelSourceIdFromMcp(c.arguments, error);
        EXPECT_EQ(id.value_or(""), juce::String(c.id)) << mcp::json::toOneLineText(c.arguments);
        // Ties the error to the outcome: an id must leave the error empty and a missing id must
        // set it, so a parser that did both or neither fails here.
        EXPECT_EQ(error, id ? juce::String() : juce::String("Set sourceId or firstChannel."));
    }

    EXPECT_EQ(Mcp::parseAudioImportSampleRateVar(juce::var("48kHz")), std::nullopt) << "the kept digits read 48";
    // A rate slightly off a supported one comes back as exactly that rate, so later comparisons
    // can use equality.
    EXPECT_EQ(Mcp::parseAudioImportSampleRateVar(juce::var(44100.4)), 44100.0);
    EXPECT_EQ(Mcp::parseAudioImportSampleRateVar(juce::var("48000 Hz")), 48000.0);
    // The result is the number of a choice, not a depth: 24 gives 2 and 32 gives 3. A depth
    // between two choices, such as 20, is refused and not moved to the nearest.
    EXPECT_EQ(Mcp::parseAudioImportBitRateVar(juce::var(24)), 2);
    EXPECT_EQ(Mcp::parseAudioImportBitRateVar(juce::var("32 bit float")), 3);
    EXPECT_EQ(Mcp::parseAudioImportBitRateVar(juce::var("20")), std::nullopt);
    EXPECT_EQ(Mcp::parseAudioImportBitRateVar(juce::var(true)), std::nullopt);
}

TEST_F(SettingsAndWorkspaceMcpTest, BlockSizeChangesAreStepsOnlyWhenTheDeviceOffersAndChangesThem)
{
    // The rest of the test counts on this start: 256 has to be the size in use for the first
    // request to be no change, and 128 has to differ from it.
    ASSERT_EQ(deviceBufferSize(), 256);
    const auto same = hooks().applyAudioBlockSizeFromMcp(object({ { "blockSize", "256 samples" } }));
    ASSERT_EQ(same["ok"], juce::var(true)) << text(same);
    EXPECT_EQ(same["changed"], juce::var(false));
    EXPECT_TRUE(steps().empty());

    EXPECT_EQ(text(hooks().applyAudioBlockSizeFromMcp(object({ { "blockSize", true } }))),
              "{\"ok\": false, \"error\": \"blockSize must be a positive integer sample count.\"}");
    // 1024 is a well-formed count, so it passes the parser and fails only against the sizes of the
    // device. That is why its error differs from the one for a boolean.
    EXPECT_EQ(hooks().applyAudioBlockSizeFromMcp(object({ { "blockSize", 1024 } }))["error"].toString(),
              "blockSize is not available for the current audio device.");
    EXPECT_EQ(hooks().applyAudioBlockSizeFromMcp(juce::var())["error"].toString(), "Set blockSize.");

    // blockSize wins when both keys are sent. The unreadable bufferSize would cause an error if it
    // were looked at.
    const auto changed = hooks().applyAudioBlockSizeFromMcp(object({ { "blockSize", 128 }, { "bufferSize", "x" } }));
    ASSERT_EQ(changed["ok"], juce::var(true)) << text(changed);
    EXPECT_EQ(changed["changed"], juce::var(true));
    EXPECT_EQ(static_cast<int>(changed["blockSize"]), 128);
    EXPECT_EQ(changed["blockSizeLabel"].toString(), "128 SAMPLES");
    EXPECT_EQ(deviceBufferSize(), 128);
    EXPECT_EQ(steps(), (std::vector<juce::String> { "Change BLOCK SIZE to 128 SAMPLES" }));
    // bufferSize works as a second name when blockSize is absent, and going back to 256 counts as
    // a change again.
    EXPECT_EQ(hooks().applyAudioBlockSizeFromMcp(object({ { "bufferSize", 256 } }))["changed"], juce::var(true));
    EXPECT_EQ(deviceBufferSize(), 256);

    const auto state = hooks().audioDeviceSettingsStateVar();
    // The process block sizes are a list of their own: 1024 is in it although the device has just
    // refused 1024 as its blockSize.
    EXPECT_EQ(text(state["availableProcessBlockSizes"]), "[0, 512, 1024, 2048, 4096]");
    EXPECT_EQ(state["audioDeviceOpen"], juce::var(true));
    // Checked by position, because the properties keep the order in which they were set. A new key
    // put ahead of this one fails the test.
    EXPECT_EQ(state.getDynamicObject()->getProperties().getName(1).toString(), "audioDeviceOpen");
}

// Every project state an agent reads carries the device settings: the read takes them from what is
// held, so it never scans the device types, makes a device or waits for a device stop.
TEST_F(SettingsAndWorkspaceMcpTest, AProjectStateReadAsksTheDeviceTypesNothing)
{
    // The counts start from here, so whatever set-up asked of the device type is left out. They
    // are taken before the first read, so even that one may not scan in order to fill a cache.
    const int scans = deviceType->scansRequested();
    const int created = deviceType->devicesCreated();
    std::vector<juce::var> reads;
    for (int read = 0; read < 3; ++read)
        reads.push_back(Access::mcpService(impl())->projectStateResult()["audioDeviceSettings"]);
    // Compared before the full snapshot is taken below, because that one does ask the device and
    // must not be mixed into these counts.
    EXPECT_EQ(deviceType->scansRequested(), scans);
    EXPECT_EQ(deviceType->devicesCreated(), created);

    // What the settings dialog's full list finds, asking the device.
    const auto full = Access::core(impl()).audioDeviceCoordinator.settings().snapshot();
    // Four inputs give two stereo pairs and four mono choices, six in all. Pinning the number also
    // keeps the size comparison in the loop from passing on two empty lists.
    ASSERT_EQ(full.inputChannelChoices.size(), 6u);
    for (const auto& state : reads)
    {
        ASSERT_TRUE(state.isObject());
        EXPECT_EQ(state["availableInputChannels"].size(), static_cast<int>(full.inputChannelChoices.size()));
        EXPECT_EQ(state["inputChannelLabel"].toString(), "1/2 - In 1 / In 2");
        EXPECT_EQ(state["inputDeviceName"].toString(), full.inputDeviceName);
        EXPECT_EQ(text(state["availableBlockSizes"]), "[128, 256]");
        EXPECT_EQ(state["deviceName"].toString(), "Fake duplex");
    }
}

TEST_F(SettingsAndWorkspaceMcpTest, InputChannelsMustBeOfferedByTheDevice)
{
    // Channel 9 builds a well-formed id, so the refusal comes from the device's list and not from
    // the parser.
    EXPECT_EQ(hooks().applyAudioInputChannelFromMcp(object({ { "firstChannel", 9 } }))["error"].toString(),
              "input channel is not available for the current audio device.");
    const auto result = hooks().applyAudioInputChannelFromMcp(object({ { "firstChannel", 2 } }));
    ASSERT_EQ(result["ok"], juce::var(true)) << text(result);
    EXPECT_EQ(result["inputChannelSourceId"].toString(), "device:2");
    EXPECT_EQ(result["changed"], juce::var(true));
    EXPECT_EQ(Access::preferenceChanges(impl()).currentAudioInputChannelSourceId(), "device:2");
    // Exactly one step for the two calls: the refused channel left none.
    EXPECT_EQ(steps().size(), 1u);
}

TEST_F(SettingsAndWorkspaceMcpTest, ImportFormatIsReadWholeBeforeItApplies)
{
    // The valid bitRate beside the bad rate must not be applied on its own. The check for empty
    // steps further down covers this call and the two refusals after it.
    EXPECT_EQ(hooks().applyAudioImportSettingsFromMcp(object({ { "sampleRate", "48kHz" }, { "bitRate", 16 } }))["error"]
                  .toString(),
              "sampleRate must be 44100 or 48000");
    EXPECT_EQ(hooks().applyAudioImportSettingsFromMcp(object({ { "other", 1 } }))["error"].toString(),
              "Set sampleRate, bitRate, or bitDepth.");
    EXPECT_EQ(hooks().applyAudioImportSettingsFromMcp(object({ { "bitDepth", 20 } }))["error"].toString(),
              "bitDepth must be 16, 24, or 32");
    EXPECT_TRUE(steps().empty());

    // bitDepth wins over bitRate when both are sent, so the answer shows 32 and not 24. The sample
    // rate was not sent and is reported as it stands.
    const auto result = hooks().applyAudioImportSettingsFromMcp(object({ { "bitRate", 24 }, { "bitDepth", 32 } }));
    EXPECT_EQ(text(result), "{\"ok\": true, \"sampleRate\": 44100.0, \"sampleRateLabel\": \"44100 HZ\", "
                            "\"bitRate\": \"32 BIT FLOAT\", \"bitDepth\": 32, \"floatingPoint\": true, "
                            "\"managedFormat\": \"wav\", \"convertedOnImport\": true, \"changed\": true}");
    EXPECT_EQ(stored("desktop.audioImport.bitRate"), "32f");
    // The text "32" and the number 32 read as the same choice, so nothing changes.
    EXPECT_EQ(hooks().applyAudioImportSettingsFromMcp(object({ { "bitDepth", "32" } }))["changed"], juce::var(false));
}

TEST_F(SettingsAndWorkspaceMcpTest, MetronomeRefusesAWrongTypeBeforeTheDivisionAndClampsAccents)
{
    const auto before = Access::metronomeSettings(impl());
    // The division is valid here and only the type is wrong. Both have to be checked before either
    // is stored, or the refused call would leave half of itself behind.
    const auto refused = hooks().applyMetronomeSettingsFromMcp(object({ { "division", "1/8" }, { "type", "LOUD" } }));
    EXPECT_EQ(refused["error"].toString(), "type must be one of REC, PLAY, PLAY + REC, NO METRONOME");
    EXPECT_EQ(Access::metronomeSettings(impl()).division, before.division);

    // An accent out of range is no error, unlike an unknown type: 3 is stored as 1 and -1 as 0.
    EXPECT_EQ(static_cast<double>(hooks().applyMetronomeSettingsFromMcp(object({ { "barAccent", 3 } }))["barAccent"]), 1.0);
    EXPECT_EQ(static_cast<double>(hooks().applyMetronomeSettingsFromMcp(object({ { "barAccent", -1 } }))["barAccent"]), 0.0);
}

TEST_F(SettingsAndWorkspaceMcpTest, PaletteIdsAreForgivingAndTheShownPresetIsNoStep)
{
    // The id is matched without outer blanks, case or hyphen, so " Dark-2 " finds dark2. The
    // answer carries the plain id.
    const auto result = hooks().setThemePalettePresetFromMcp(" Dark-2 ");
    ASSERT_EQ(result["ok"], juce::var(true)) << text(result);
    EXPECT_EQ(result["activePreset"].toString(), "dark2");
    EXPECT_EQ(result["activePresetLabel"].toString(), "DARK 2");
    EXPECT_EQ(result["changed"], juce::var(true));
    EXPECT_EQ(text(result["presets"][2]), "{\"id\": \"dark2\", \"label\": \"DARK 2\", \"active\": true}");
    EXPECT_EQ(steps(), (std::vector<juce::String> { "Change UI palette to DARK 2" }));

    EXPECT_EQ(hooks().setThemePalettePresetFromMcp("dark2")["changed"], juce::var(false));
    EXPECT_EQ(steps().size(), 1u);

    EXPECT_EQ(text(hooks().setThemePalettePresetFromMcp("purple")),
              "{\"ok\": false, \"error\": \"Unknown UI theme palette preset: purple\", "
              "\"expected\": \"dark, light, dark2, or light2\"}");

    EXPECT_EQ(text(hooks().setInvertPadsFromMcp(true)), "{\"ok\": true, \"enabled\": true, \"changed\": true}");
    EXPECT_EQ(text(hooks().setInvertPadsFromMcp(true)), "{\"ok\": true, \"enabled\": true, \"changed\": false}");
    // One step for the palette and one for INVERT PADS. The repeated calls and the unknown preset
    // added none.
    EXPECT_EQ(steps().size(), 2u);
}

TEST_F(SettingsAndWorkspaceMcpTest, SplitRatiosAreHeldInRangeAndPanesNameTheirPages)
{
    struct RatioCase
    {
        float asked;
        float stored;
    };
    // Ratios are held between 0.25 and 0.75. NaN compares false with both limits, so it needs a
    // case of its own and gives 0.5. The order matters: each stored value differs from the one
    // before it, which is why three calls leave three steps.
    for (const auto& c : { RatioCase { 0.9f, 0.75f }, RatioCase { 0.1f, 0.25f },
                           RatioCase { std::numeric_limits<float>::quiet_NaN(), 0.5f } })
    {
        const auto result = hooks().setDetachedWorkspaceSplitRatioFromMcp(c.asked);
        EXPECT_FLOAT_EQ(static_cast<float>(static_cast<double>(result["splitRatio"])), c.stored);
        EXPECT_FLOAT_EQ(Access::workspaceWindowState(impl()).splitRatio, c.stored);
    }
    EXPECT_EQ(steps(), (std::vector<juce::String> { "Change detached workspace split", "Change detached workspace split",
                                                    "Change detached workspace split" }));
    hooks().setDetachedWorkspaceSplitRatioFromMcp(0.5f);
    EXPECT_EQ(steps().size(), 3u) << "the same ratio records nothing";

    // Pane and page names match in any case. The answer still reports song as the top page, so the
    // left page is checked in the window state.
    const auto pane = hooks().setWorkspacePanePageFromMcp("Left", "POOL");
    EXPECT_EQ(pane["topPage"].toString(), "song");
    EXPECT_EQ(Access::workspaceWindowState(impl()).leftPage, Page::POOL);
    // An unknown pane and an unknown page get the same message, here with the pane "middle" and
    // then the page "desk".
    EXPECT_EQ(text(hooks().setWorkspacePanePageFromMcp("middle", "mixer")),
              "{\"ok\": false, \"error\": \"Unknown workspace pane or page\"}");
    EXPECT_EQ(text(hooks().setWorkspacePanePageFromMcp("bottom", "desk")),
              "{\"ok\": false, \"error\": \"Unknown workspace pane or page\"}");

    const auto state = hooks().workspaceWindowStateForMcp();
    const auto keys = state.getDynamicObject()->getProperties();
    juce::StringArray names;
    for (int i = 0; i < keys.size(); ++i)
        names.add(keys.getName(i).toString());
    // The joined list fails on a missing, added or moved key, so a change to the keys of the state
    // has to be made here too.
    EXPECT_EQ(names.joinIntoString(","), "ok,modelGeneration,detached,attached,collapsed,embeddedPage,topPage,bottomPage,"
                                         "splitRatio,detachedWindowVisible,detachedBounds");
}

} // namespace
