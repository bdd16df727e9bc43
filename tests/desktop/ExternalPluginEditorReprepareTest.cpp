// Preparing a hosted plug-in again once its editor window exists: the stored configuration,
// bounded; the layout tested again; the slot back on the audio path. (Its wait for a realtime
// call still inside the plug-in is tested with the host's other thread hand-offs.)
#include "tests/desktop/PluginEditorWindowFixture.h"
#include "tests/desktop/PluginInstanceDouble.h"


namespace nolk::test
{
namespace
{
using desktop::ExternalPluginLoadResult;

// Runs the host's second preparation of a plug-in, the one that follows the creation of its
// editor, and checks the returned result, the log, the slot and the buffers. One test takes the
// real Test Gain through prepare, window, reprepare and a processed block. The others put a
// PluginInstanceDouble straight into a free slot, so that a test picks the stored rate, block and
// channels, the layout reported and whether preparing throws. All of them enter by effect id
// through reprepare, which finds the slot that the set-up filled.
class ExternalPluginEditorReprepareTest : public PluginEditorWindowTest
{
protected:
    // A free slot given the double as its loaded, prepared instance with this stored
    // configuration, as a preparation would leave it.
    PluginInstanceDouble& slotWithDouble(const std::string& effectId, PluginDoubleBehaviour behaviour, double rate,
                                         int block, int inputs, int outputs)
    {
        for (auto& slot : impl().slots)
            if (slot.isFree())
            {
                auto plugin = std::make_unique<PluginInstanceDouble>(std::move(behaviour));
                // Taken before the move, because the slot owns the double afterwards; the
                // reference holds only while the slot keeps that instance.
                auto& stored = *plugin;
                slot.effectId = effectId;
                slot.instance = std::move(plugin);
                // Stored exactly as given, out-of-range values included, since bounding them is
                // the job of the call under test.
                slot.preparedSampleRate = rate;
                slot.preparedBlockSize = block;
                slot.preparedInputChannels = inputs;
                slot.preparedOutputChannels = outputs;
                return stored;
            }
        // Thrown rather than asserted: a fatal GoogleTest assertion needs a function returning
        // void, and this one must return a reference.
        throw std::logic_error("no free slot");
    }

    ExternalPluginLoadResult reprepare(const std::string& effectId)
    {
        return impl().reprepareAfterEditorCreated(effectId);
    }
};

TEST_F(ExternalPluginEditorReprepareTest, TestGainIsReadyAgainAfterItsEditorOpened)
{
    // Bank 2, position 5 and a block of 256, the same place and size that the processing call
    // below uses.
    ASSERT_TRUE(prepareInsert("fx-gain", gainState, 2, 5, 256));
    auto window = openWindow("fx-gain", {});
    window->showFromHost();
    // Drops the lines of the first preparation and of the window, so that the comparison sees the
    // reprepare's lines alone.
    log.clear();

    // The message differs from the plain ready message of a first preparation, so the recorded
    // status shows which of the two ran last.
    const ExternalPluginLoadResult ready { true, "PLUGIN READY AFTER EDITOR INIT" };
    EXPECT_EQ(reprepare("fx-gain"), ready);
    EXPECT_EQ(host.loadStatusForEffectId("fx-gain"), ready);
    EXPECT_EQ(log.linesStartingWith("Nolk Studio VST runtime: editor reprepare"),
              (std::vector<juce::String> {
                  "Nolk Studio VST runtime: editor reprepare begin effect=fx-gain rate=48000.0 block=256 inputs=2 "
                  "outputs=2",
                  "Nolk Studio VST runtime: editor reprepare done effect=fx-gain" }));

    // Found by its effect id again; Test Gain halves what it is given.
    auto* slot = slotOf("fx-gain");
    EXPECT_TRUE(slot->prepared);
    EXPECT_EQ(slot->realtimeProcessor.load(), slot->instance.get());
    auto buffer = filled(2, 256, 0.5f);
    EXPECT_TRUE(host.processExternalPluginInsert(2, 5, "fx-gain", buffer));
    // Exact comparison is fine here: 0.5 and its half, 0.25, are both exact in binary floating
    // point.
    EXPECT_EQ(buffer.getMagnitude(0, 0, 256), 0.25f);
    EXPECT_TRUE(window->isVisible());
}

TEST_F(ExternalPluginEditorReprepareTest, TheStoredConfigurationIsBoundedBeforeUse)
{
    // The first four fields go into the slot, the rest is what must come out. The process buffer
    // needs the larger of the bounded input and output counts, and the instrument buffer has the
    // outputs when there are no inputs, otherwise nothing.
    struct Case
    {
        double rate;
        int block;
        int inputs;
        int outputs;
        const char* logged;
        double preparedRate;
        int preparedBlock;
        int storedInputs;
        int storedOutputs;
        int processChannels;
        int instrumentChannels;
    };
    // In the first row 12 outputs are cut to 8, so the process buffer has max(2, 8) = 8 channels.
    // In the second, -1 inputs become 0, which makes it an instrument with 2 channels in both
    // buffers. In the third, 0 outputs are raised to 1.
    const Case cases[] = {
        { 0.0, 256, 2, 12, "rate=1.0 block=256 inputs=2 outputs=8", 1.0, 256, 2, 8, 8, 0 },
        { 44100.0, 0, -1, 2, "rate=44100.0 block=1 inputs=0 outputs=2", 44100.0, 1, 0, 2, 2, 2 },
        { 96000.0, 64, 0, 0, "rate=96000.0 block=64 inputs=0 outputs=1", 96000.0, 64, 0, 1, 1, 1 },
        { 48000.0, 128, 4, 2, "rate=48000.0 block=128 inputs=4 outputs=2", 48000.0, 128, 4, 2, 4, 0 },
    };
    int index = 0;
    for (const auto& each : cases)
    {
        SCOPED_TRACE(each.logged);
        // A fresh id for each row, because the slots of the earlier rows stay filled while the
        // loop runs.
        const std::string effectId = "fx-double-" + std::to_string(index++);
        auto& plugin = slotWithDouble(effectId, {}, each.rate, each.block, each.inputs, each.outputs);
        log.clear();
        EXPECT_TRUE(reprepare(effectId).ok);
        EXPECT_EQ(log.linesStartingWith("Nolk Studio VST runtime: editor reprepare begin"),
                  std::vector<juce::String> { "Nolk Studio VST runtime: editor reprepare begin effect=" + effectId
                                              + " " + each.logged });
        EXPECT_EQ(plugin.preparedSampleRate, each.preparedRate);
        EXPECT_EQ(plugin.preparedBlockSize, each.preparedBlock);
        EXPECT_EQ(plugin.releases, 1);
        auto& slot = *slotOf(effectId);
        // The bounded values are written back, so the slot no longer holds the raw ones.
        EXPECT_EQ(slot.preparedSampleRate, each.preparedRate);
        EXPECT_EQ(slot.preparedBlockSize, each.preparedBlock);
        EXPECT_EQ(slot.preparedInputChannels, each.storedInputs);
        EXPECT_EQ(slot.preparedOutputChannels, each.storedOutputs);
        EXPECT_EQ(slot.processBuffer.getNumChannels(), each.processChannels);
        EXPECT_EQ(slot.processBuffer.getNumSamples(), each.preparedBlock);
        EXPECT_EQ(slot.instrumentBuffer.getNumChannels(), each.instrumentChannels);
    }
}

TEST_F(ExternalPluginEditorReprepareTest, FailuresLeaveThePluginOffTheAudioPath)
{
    // The second behaviour flag makes the double report a 1/1 layout, the third makes its prepare
    // throw.
    slotWithDouble("fx-mono", { {}, true }, 48000.0, 256, 2, 2);
    slotWithDouble("fx-throwing", { {}, false, true }, 48000.0, 256, 2, 2);
    // An id without an instance: the slot is found, yet the outcome must differ from that of an
    // unknown id.
    impl().slots[31].effectId = "fx-no-instance";

    // The layout changes once the editor exists: the window stays, the plug-in unprepared.
    auto window = openWindowOver(*slotOf("fx-mono")->instance, "fx-mono", {});
    window->showFromHost();

    struct Case
    {
        const char* effectId;
        ExternalPluginLoadResult result;
        const char* logged;
    };
    // A null log text means that only the result and the recorded status are checked.
    const Case cases[] = {
        { "fx-mono", { false, "PLUGIN LAYOUT MISMATCH: expected 2/2 got 1/1" },
          "Nolk Studio VST runtime: editor reprepare layout rejected effect=fx-mono message=PLUGIN LAYOUT MISMATCH: "
          "expected 2/2 got 1/1" },
        { "fx-throwing", { false, "PLUGIN PREPARE FAILED AFTER EDITOR INIT: prepare refused" },
          "Nolk Studio VST runtime: editor reprepare exception effect=fx-throwing message=prepare refused" },
        { "fx-unknown", { false, "NO EXTERNAL PLUGIN SLOT" }, nullptr },
        { "fx-no-instance", { false, "PLUGIN INSTANCE COULD NOT BE CREATED" }, nullptr },
    };
    for (const auto& each : cases)
    {
        SCOPED_TRACE(each.effectId);
        log.clear();
        EXPECT_EQ(reprepare(each.effectId), each.result);
        // The status is kept by effect id, so even fx-unknown, which has no slot, gets its failure
        // recorded.
        EXPECT_EQ(host.loadStatusForEffectId(each.effectId), each.result);
        if (each.logged != nullptr)
        {
            // The text before the effect id selects the kind of line, so exactly one line of that
            // kind may exist.
            EXPECT_EQ(log.linesStartingWith(juce::String(each.logged).upToFirstOccurrenceOf(" effect=", false, false)),
                      std::vector<juce::String> { each.logged });
        }
        if (auto* slot = slotOf(each.effectId))
        {
            EXPECT_FALSE(slot->prepared);
            EXPECT_EQ(slot->realtimeProcessor.load(), nullptr);
            EXPECT_EQ(slot->effectIdHash.load(), 0u);
        }
    }
    EXPECT_TRUE(window->isVisible());

    // An empty id names no slot, and nothing is recorded for it.
    EXPECT_EQ(reprepare(""), (ExternalPluginLoadResult { false, "NO EXTERNAL PLUGIN SLOT" }));
    EXPECT_EQ(host.loadStatusForEffectId(""), (ExternalPluginLoadResult { false, "PLUGIN NOT LOADED" }));
    // Ends the window while the slot still owns the plug-in it was built over.
    window.reset();
}

} // namespace
} // namespace nolk::test
