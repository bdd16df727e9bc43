// The seven knob layouts: which types each takes, and readouts that match the engine's for
// every slot and value.
#include "audio/effects/kvist/KvistInsertParamReadout.h"
#include "desktop/effects/CompressorEffectModal.h"
#include "desktop/effects/DelayEffectModal.h"
#include "desktop/effects/EqualizerEffectModal.h"
#include "desktop/effects/FilterEffectModal.h"
#include "desktop/effects/ModulationEffectModal.h"
#include "desktop/effects/ReverbEffectModal.h"
#include "desktop/effects/VinylSimEffectModal.h"
#include "tests/support/InProcessGuiTest.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace nolk::test
{
namespace
{

using domain::InsertEffectType;
using namespace desktop::effects;

// One layout class seen through what the editor uses of it.
struct Layout
{
    // Shows up in failure output and is the name the expected lists below are written with.
    const char* name;
    // Wraps the class's static test, so a type can be offered to a layout without building a
    // panel.
    std::function<bool(InsertEffectType)> handles;
    // Builds a new panel, configures it for the type and gives it to the caller, who owns it.
    std::function<std::unique_ptr<InsertEffectKnobPanel>(ui::ThemeSettings&, InsertEffectType,
                                                         const InsertEffectKnobPanel::Values&)>
        configured;
};

// Erases the concrete class behind two captureless lambdas, so the tests can loop over all seven
// layouts in one vector. A class fits if it has a static handlesEffect, a constructor taking the
// theme, a configure method and InsertEffectKnobPanel as its base.
template <typename Class>
Layout layoutOf(const char* name)
{
    return { name, [](InsertEffectType type) { return Class::handlesEffect(type); },
             [](ui::ThemeSettings& theme, InsertEffectType type, const InsertEffectKnobPanel::Values& values) {
                 // The pointer keeps the concrete type until configure has run, so the call
                 // resolves on the layout class itself; only the finished panel is turned into a
                 // base pointer.
                 auto panel = std::make_unique<Class>(theme);
                 panel->configure(type, values);
                 return std::unique_ptr<InsertEffectKnobPanel>(std::move(panel));
             } };
}

// Built on the first call and then shared. The reference matters: the searches below take begin()
// and end() from separate calls, and the two iterators form a range only because both come from
// the same vector.
const std::vector<Layout>& layouts()
{
    static const std::vector<Layout> all {
        layoutOf<FilterEffectModal>("Filter"),       layoutOf<EqualizerEffectModal>("Equalizer"),
        layoutOf<CompressorEffectModal>("Compressor"), layoutOf<DelayEffectModal>("Delay"),
        layoutOf<VinylSimEffectModal>("VinylSim"),   layoutOf<ReverbEffectModal>("Reverb"),
        layoutOf<ModulationEffectModal>("Modulation"),
    };
    return all;
}

// Collects every match instead of stopping at the first, so a type claimed by two layouts gives
// two names and an unclaimed type an empty list. Names come in the order of layouts().
std::vector<std::string> layoutsTaking(InsertEffectType type)
{
    std::vector<std::string> names;
    for (const auto& layout : layouts())
        if (layout.handles(type))
            names.push_back(layout.name);
    return names;
}

class EffectKnobLayoutsTest : public InProcessGuiTest
{
protected:
    // A member rather than a local, so it outlives the panels that the test bodies create with a
    // reference to it.
    ui::ThemeSettings theme;
};

// Checks the mapping twice: against a table naming the exact layout, and against the domain's own
// list of assignable types. The second check catches a type added to that list without a layout,
// even when nobody extends the table.
TEST_F(EffectKnobLayoutsTest, EveryUserAddableTypeHasExactlyOneLayout)
{
    struct Case
    {
        InsertEffectType type;
        std::vector<std::string> layouts;
    };
    // The last six rows expect no layout at all. The raw numbers 20 and 255 are there to catch a
    // handlesEffect that accepts whatever it does not recognise.
    const Case cases[] = {
        { InsertEffectType::filterLowPass, { "Filter" } },  { InsertEffectType::filterBandPass, { "Filter" } },
        { InsertEffectType::filterHighPass, { "Filter" } }, { InsertEffectType::eqLow, { "Equalizer" } },
        { InsertEffectType::eqMid, { "Equalizer" } },       { InsertEffectType::eqHigh, { "Equalizer" } },
        { InsertEffectType::comp, { "Compressor" } },       { InsertEffectType::limit, { "Compressor" } },
        { InsertEffectType::drumCompressor, { "Compressor" } }, { InsertEffectType::delay, { "Delay" } },
        { InsertEffectType::tapeDelay, { "Delay" } },       { InsertEffectType::vinylSim, { "VinylSim" } },
        { InsertEffectType::reverb, { "Reverb" } },         { InsertEffectType::ringMod, { "Modulation" } },
        { InsertEffectType::flanger, { "Modulation" } },    { InsertEffectType::phaser, { "Modulation" } },
        { InsertEffectType::pitch, {} },                    { InsertEffectType::pitchFree, {} },
        { InsertEffectType::timeStretch, {} },              { InsertEffectType::stutter, {} },
        { static_cast<InsertEffectType>(20), {} },          { static_cast<InsertEffectType>(255), {} },
    };
    for (const auto& each : cases)
        EXPECT_EQ(layoutsTaking(each.type), each.layouts) << static_cast<int>(each.type);

    // Only the count is checked here, because the list may hold types the table does not name.
    for (const auto type : domain::assignableInsertEffectTypes())
        EXPECT_EQ(layoutsTaking(type).size(), 1u) << static_cast<int>(type);
}

// Compares each knob's formatter with the engine's for the same type and slot. Both sides could
// change together and still agree, so the literal texts are pinned by the next test.
TEST_F(EffectKnobLayoutsTest, ReadoutsMatchTheEngineForEverySlotAndValue)
{
    for (const auto type : domain::assignableInsertEffectTypes())
    {
        // Takes the first layout that accepts the type; that there is no second one is the
        // business of the test above.
        const auto taking = std::find_if(layouts().begin(), layouts().end(),
                                         [&](const Layout& layout) { return layout.handles(type); });
        // Stops the test here, since the next line dereferences the iterator.
        ASSERT_NE(taking, layouts().end());
        auto panel = taking->configured(theme, type, {});
        // Bounded by the slots in use: a reverb is checked on four knobs, a compressor on five.
        for (int slot = 0; slot < panel->getVisibleCount(); ++slot)
            for (int step = 0; step <= 10; ++step)
            {
                // Dividing a whole step by ten gives exactly 0 and 1 at the ends, which repeated
                // adding of 0.1f would not guarantee.
                const float value = static_cast<float>(step) / 10.0f;
                EXPECT_EQ(panel->knob(slot).formatValue(value), audio::kvist::formatInsertParamValue(type, slot, value))
                    << taking->name << " type " << static_cast<int>(type) << " slot " << slot << " value " << value;
            }
    }
}

TEST_F(EffectKnobLayoutsTest, KnobsReadTheirQuantities)
{
    // The value is a knob position, not a quantity: 0.5 on a delay's slot 1 reads as 500.0 ms.
    struct Case
    {
        InsertEffectType type;
        int slot;
        float value;
        const char* text;
    };
    // Mostly range ends, plus points that show direction and sign. The compressor's slot 0 falls
    // as the knob rises, from 0.0 to -40.0 dB, while the middle equalizer's slot 0 is centred: 0.5
    // reads 0.0 dB, and a tenth either way reads +3.0 or -3.0 dB with an explicit plus.
    const Case cases[] = {
        // A drum compressor at its reset values, and its ratio range.
        { InsertEffectType::drumCompressor, 0, 0.55f, "-18.0 dB" },
        { InsertEffectType::drumCompressor, 2, 0.22f, "9.2 ms" },
        { InsertEffectType::drumCompressor, 3, 0.42f, "149.2 ms" },
        { InsertEffectType::drumCompressor, 4, 0.35f, "+4.2 dB" },
        { InsertEffectType::drumCompressor, 1, 0.0f, "1.5:1" },
        { InsertEffectType::drumCompressor, 1, 1.0f, "8.0:1" },
        { InsertEffectType::eqHigh, 1, 0.0f, "4.0 kHz" },
        { InsertEffectType::eqHigh, 1, 1.0f, "9.0 kHz" },
        { InsertEffectType::eqLow, 1, 0.0f, "40 Hz" },
        { InsertEffectType::eqLow, 1, 1.0f, "200 Hz" },
        { InsertEffectType::filterLowPass, 0, 0.0f, "220 Hz" },
        { InsertEffectType::filterLowPass, 0, 1.0f, "9.0 kHz" },
        { InsertEffectType::filterHighPass, 0, 0.0f, "24 Hz" },
        { InsertEffectType::filterHighPass, 0, 1.0f, "8.2 kHz" },
        { InsertEffectType::filterBandPass, 0, 1.0f, "4.5 kHz" },
        { InsertEffectType::ringMod, 0, 1.0f, "1.6 kHz" },
        { InsertEffectType::comp, 0, 0.0f, "0.0 dB" },
        { InsertEffectType::comp, 0, 1.0f, "-40.0 dB" },
        { InsertEffectType::limit, 0, 0.0f, "0.0 dB" },
        { InsertEffectType::limit, 0, 1.0f, "-20.0 dB" },
        { InsertEffectType::eqMid, 0, 0.5f, "0.0 dB" },
        { InsertEffectType::eqMid, 0, 0.6f, "+3.0 dB" },
        { InsertEffectType::eqMid, 0, 0.4f, "-3.0 dB" },
        { InsertEffectType::reverb, 2, 0.45f, "45%" },
        { InsertEffectType::delay, 1, 0.5f, "500.0 ms" },
        // Stored values outside 0..1 read as the ends of the range.
        { InsertEffectType::reverb, 0, 1.7f, "100%" },
        { InsertEffectType::comp, 4, -3.0f, "0.0 dB" },
    };
    for (const auto& each : cases)
    {
        SCOPED_TRACE(std::string(each.text));
        const auto taking = std::find_if(layouts().begin(), layouts().end(),
                                         [&](const Layout& layout) { return layout.handles(each.type); });
        ASSERT_NE(taking, layouts().end());
        // The panel is configured with default values because the position goes straight to the
        // formatter on the next line.
        auto panel = taking->configured(theme, each.type, {});
        EXPECT_EQ(panel->knob(each.slot).formatValue(each.value), each.text);
    }
}

} // namespace
} // namespace nolk::test
