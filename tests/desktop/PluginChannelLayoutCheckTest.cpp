// Whether a plug-in's reported channel layout is usable for an insert or an instrument.
#include "desktop/pluginhost/PluginChannelLayoutCheck.h"
#include "tests/support/CapturingLogger.h"

#include <gtest/gtest.h>

#include <vector>

namespace nolk::test
{
namespace
{

// Reports whatever channel counts it is built with.
class LayoutDouble final : public juce::AudioProcessor
{
public:
    // The base class takes its buses at construction, so the counts are fixed here, before any
    // member of this class exists; that is why buses is static.
    LayoutDouble(int inputs, int outputs) : juce::AudioProcessor(buses(inputs, outputs)) {}

    const juce::String getName() const override { return "Layout Double"; }
    void prepareToPlay(double, int) override {}
    void releaseResources() override {}
    void processBlock(juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return {}; }
    void changeProgramName(int, const juce::String&) override {}
    void getStateInformation(juce::MemoryBlock&) override {}
    void setStateInformation(const void*, int) override {}

private:
    static BusesProperties buses(int inputs, int outputs)
    {
        BusesProperties result;
        // A count of zero adds no bus at all, so a 0/2 double has only an output bus and reports 0
        // inputs. withInput returns a changed copy, hence the assignment back to result.
        if (inputs > 0)
            result = result.withInput("In", juce::AudioChannelSet::discreteChannels(inputs), true);
        if (outputs > 0)
            result = result.withOutput("Out", juce::AudioChannelSet::discreteChannels(outputs), true);
        return result;
    }
};

// Runs the check over a table of layouts. An exact match passes with or without the instrument
// flag. The flag relaxes only the inputs, and only when none are expected: 0/2 accepts 1/2 and 2/2
// but refuses 4/2, while 2/2 still refuses 1/2. The outputs must match in every row, as 0/2
// against 0/1 shows.
TEST(PluginChannelLayoutCheckTest, AcceptsExactLayoutsAndInstrumentsThatKeepSomeInputs)
{
    struct Case
    {
        int expectedInputs;
        int expectedOutputs;
        bool instrumentLayout;
        int actualInputs;
        int actualOutputs;
        const char* error; // null: accepted
    };
    const Case cases[] = {
        { 2, 2, false, 2, 2, nullptr },
        { 2, 2, false, 1, 2, "PLUGIN LAYOUT MISMATCH: expected 2/2 got 1/2" },
        { 2, 2, true, 1, 2, "PLUGIN LAYOUT MISMATCH: expected 2/2 got 1/2" },
        { 0, 2, true, 0, 2, nullptr },
        { 0, 2, true, 1, 2, nullptr },
        { 0, 2, true, 2, 2, nullptr },
        { 0, 2, true, 4, 2, "PLUGIN LAYOUT MISMATCH: expected 0/2 got 4/2" },
        { 0, 2, true, 0, 1, "PLUGIN LAYOUT MISMATCH: expected 0/2 got 0/1" },
        { 0, 2, false, 0, 2, nullptr },
        { 0, 2, false, 1, 2, "PLUGIN LAYOUT MISMATCH: expected 0/2 got 1/2" },
        { 0, 2, false, 2, 2, "PLUGIN LAYOUT MISMATCH: expected 0/2 got 2/2" },
    };
    for (const auto& c : cases)
    {
        // Names the row in a failure message, for example "0/2 instrument got 1/2", since all rows
        // share the same expectations below.
        SCOPED_TRACE(juce::String(c.expectedInputs) + "/" + juce::String(c.expectedOutputs)
                     + (c.instrumentLayout ? " instrument" : "") + " got " + juce::String(c.actualInputs) + "/"
                     + juce::String(c.actualOutputs));
        LayoutDouble processor(c.actualInputs, c.actualOutputs);
        // A marker rather than an empty string, so that a check which cleared the error on success
        // would be noticed.
        juce::String error = "untouched";
        const bool accepted = desktop::validatePluginChannelConfiguration(processor, c.expectedInputs, c.expectedOutputs,
                                                                          c.instrumentLayout, error, "prepare");
        EXPECT_EQ(accepted, c.error == nullptr);
        // On acceptance the caller's error text must keep its old value; on refusal it is replaced
        // by the full message.
        EXPECT_EQ(error, c.error == nullptr ? juce::String("untouched") : juce::String(c.error));
        EXPECT_EQ(processor.getTotalNumInputChannels(), c.actualInputs) << "the processor is left as it is";
    }
}

// An exact layout is silent, an instrument accepted with extra inputs is logged, and so is a
// mismatch. The logger exists before the first check, so its lines cover all three calls.
TEST(PluginChannelLayoutCheckTest, LogsAcceptedInstrumentsAndMismatchesButNotExactLayouts)
{
    CapturingLogger log;
    juce::String error;

    LayoutDouble exact(2, 2);
    desktop::validatePluginChannelConfiguration(exact, 2, 2, false, error, "prepare");
    EXPECT_TRUE(log.lines().empty());

    LayoutDouble instrument(1, 2);
    desktop::validatePluginChannelConfiguration(instrument, 0, 2, true, error, "editor-reprepare");
    LayoutDouble mismatch(1, 2);
    // A null context is allowed and is logged as empty text, which leaves "context=" followed
    // directly by a space in the expected line.
    desktop::validatePluginChannelConfiguration(mismatch, 2, 2, false, error, nullptr);

    // Comparing the whole list also fixes the order of the lines and rules out extra ones.
    EXPECT_EQ(log.lines(),
              (std::vector<juce::String> {
                  "Nolk Studio VST runtime: instrument layout accepted context=editor-reprepare expected 0/2 got 1/2",
                  "Nolk Studio VST runtime: layout mismatch context= PLUGIN LAYOUT MISMATCH: expected 2/2 got 1/2" }));
}

} // namespace
} // namespace nolk::test
