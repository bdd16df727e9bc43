// How agents see an insert: the object of a built-in effect and of a hosted plug-in, the
// parameter ids derived from names, and the labels.
#include "mcp/McpInsertEffectDescription.h"
#include "mcp/McpJson.h"

#include <gtest/gtest.h>

namespace nolk::mcp::test
{
namespace
{
using domain::InsertEffectKind;
using domain::InsertEffectState;
using domain::InsertEffectType;

// Values missing from a shorter params list are zero, as in { 0.75f }, which fills just the first
// of the five slots.
InsertEffectState internalEffect(const char* id, InsertEffectType type, std::array<float, 5> params,
                                 bool bypassed = false)
{
    InsertEffectState state;
    state.id = id;
    state.type = type;
    state.params = params;
    state.bypassed = bypassed;
    return state;
}

// The type is set to comp although the effect is a plug-in, because the description still reports
// the stored type beside the kind. The params are left for the test to fill in.
InsertEffectState pluginEffect(const char* descriptiveName, const char* name, const char* identifier)
{
    InsertEffectState state;
    state.id = "fx-plugin";
    state.kind = InsertEffectKind::externalPlugin;
    state.type = InsertEffectType::comp;
    state.plugin.descriptiveName = descriptiveName;
    state.plugin.name = name;
    state.plugin.identifier = identifier;
    return state;
}

// The expected objects are compared as text, so the members must stand in the same order as in the
// description.
juce::var param(int index, const char* id, const char* name, double normalized, double defaultNormalized,
                const char* readout)
{
    return json::object({ { "index", index },
                          { "paramId", id },
                          { "name", name },
                          { "normalized", normalized },
                          { "defaultNormalized", defaultNormalized },
                          { "readout", readout } });
}

// ASCII letters are lowered and digits kept, while each run of other characters becomes one dash,
// dropped at either end. So "  Low Cut (Hz) " gives "low-cut-hz": the space and bracket before Hz
// make a single dash, and the closing bracket leaves none.
TEST(McpInsertEffectDescription, ParameterIdsComeFromNames)
{
    // The last name starts with a two-byte UTF-8 letter, which counts as a separator and vanishes
    // from the start. Its literal is split because the "be" that follows would otherwise be read
    // as more hex digits of the escape.
    const struct
    {
        const char* name;
        const char* expected;
    } cases[] {
        { "Mix", "mix" },
        { "  Low Cut (Hz) ", "low-cut-hz" },
        { "--A--", "a" },
        { "Gain 2", "gain-2" },
        { "a \t/ b", "a-b" },
        { "", "" },
        { " -- ", "" },
        { "\xc3\x9c" "ber Drive", "ber-drive" },
    };

    for (const auto& c : cases)
        EXPECT_EQ(normalizedParamId(c.name), c.expected) << "'" << c.name << "'";
}

TEST(McpInsertEffectDescription, BuiltInEffectListsItsTypesSlotsWithReadouts)
{
    // The fifth stored value has no counterpart in the expected list, since a reverb shows four
    // slots.
    const auto reverb = internalEffect("fx-1", InsertEffectType::reverb, { 0.25f, 0.5f, 0.45f, 1.0f, 0.0f }, true);

    // The values are floats widened to double: 0.25, 0.5 and 1.0 are exact, but 0.45f prints as
    // 0.44999998807907104, and the default shows the same digits.
    EXPECT_EQ(json::toOneLineText(insertEffectVar(reverb)),
              json::toOneLineText(json::object(
                  { { "effectId", "fx-1" },
                    { "kind", "internal" },
                    { "type", "reverb" },
                    { "displayName", "Reverb" },
                    { "bypassed", true },
                    { "params", json::array({ param(0, "mix", "Mix", 0.25, 0.0, "25%"),
                                              param(1, "size", "Size", 0.5, 0.5, "50%"),
                                              param(2, "damping", "Damping", 0.44999998807907104,
                                                    0.44999998807907104, "45%"),
                                              param(3, "width", "Width", 1.0, 1.0, "100%") }) } })));

    // A stored value outside 0..1 is reported clamped, and read as the clamped value.
    const auto comp = insertEffectVar(internalEffect("fx-2", InsertEffectType::comp, { -0.5f, 0.306f, 0, 0, 2.0f }));
    // A compressor uses all five slots, and the checks below index up to the last. The stored -0.5
    // becomes 0.0 and reads "0.0 dB"; the stored 2.0 becomes 1.0 and reads "+12.0 dB".
    ASSERT_EQ(comp["params"].size(), 5);
    EXPECT_EQ(static_cast<double>(comp["params"][0]["normalized"]), 0.0);
    EXPECT_EQ(comp["params"][0]["readout"].toString(), "0.0 dB");
    EXPECT_EQ(comp["params"][1]["readout"].toString(), "4.1:1");
    EXPECT_EQ(static_cast<double>(comp["params"][4]["normalized"]), 1.0);
    EXPECT_EQ(comp["params"][4]["readout"].toString(), "+12.0 dB");

    // A type value beyond the known ones reads as a delay with one raw slot.
    const auto unknown = insertEffectVar(internalEffect("fx-3", static_cast<InsertEffectType>(20), { 0.75f }));
    // The value 20 names no known type, yet the description must still be usable: it lists one
    // slot, whose readout is the plain number 0.75 and not a percentage.
    EXPECT_EQ(unknown["type"].toString(), "delay");
    EXPECT_EQ(unknown["displayName"].toString(), "Delay");
    ASSERT_EQ(unknown["params"].size(), 1);
    EXPECT_EQ(unknown["params"][0]["readout"].toString(), "0.75");
}

TEST(McpInsertEffectDescription, HostedPluginListsFiveGenericStoredValues)
{
    auto plugin = pluginEffect("", "Spring Verb", "VST3-spring");
    // 1.5 and -0.25 lie outside 0..1 on purpose: a plug-in's stored values are reported as they
    // are, unlike those of a built-in effect, which are clamped.
    plugin.params = { 0.1f, 1.5f, -0.25f, 0.0f, 1.0f };

    juce::Array<juce::var> expectedParams;
    // Ids and names count from 1 while the index counts from 0, so index 0 is "param-1". These
    // entries have no default or readout, which is why param() does not build them.
    for (int index = 0; index < 5; ++index)
        expectedParams.add(json::object({ { "index", index },
                                          { "paramId", "param-" + juce::String(index + 1) },
                                          { "name", "Param " + juce::String(index + 1) },
                                          { "normalized", static_cast<double>(plugin.params[static_cast<std::size_t>(index)]) } }));

    EXPECT_EQ(json::toOneLineText(insertEffectVar(plugin)),
              json::toOneLineText(json::object({ { "effectId", "fx-plugin" },
                                                 { "kind", "external_plugin" },
                                                 { "type", "comp" },
                                                 { "displayName", "Spring Verb" },
                                                 { "bypassed", false },
                                                 { "params", juce::var(expectedParams) } })));
}

TEST(McpInsertEffectDescription, LabelsPreferThePluginsOwnNames)
{
    // Each plug-in row empties one more name, so the label falls from the descriptive name to the
    // name, then the identifier, then a fixed text. A built-in effect takes its label from its
    // type; the id "fx" does not show.
    const struct
    {
        InsertEffectState state;
        const char* expected;
    } cases[] {
        { pluginEffect("Spring Reverb Deluxe", "Spring Verb", "VST3-spring"), "Spring Reverb Deluxe" },
        { pluginEffect("", "Spring Verb", "VST3-spring"), "Spring Verb" },
        { pluginEffect("", "", "VST3-spring"), "VST3-spring" },
        { pluginEffect("", "", ""), "External Plugin" },
        { internalEffect("fx", InsertEffectType::eqLow, {}), "EQ L" },
        { internalEffect("fx", InsertEffectType::timeStretch, {}), "TimeStretch" },
    };

    for (const auto& c : cases)
        EXPECT_EQ(insertEffectDisplayLabel(c.state), c.expected);
}

} // namespace
} // namespace nolk::mcp::test
