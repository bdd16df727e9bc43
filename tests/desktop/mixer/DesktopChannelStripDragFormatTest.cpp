/*
 * Pins the description a dragged insert row writes and the reader that turns it back into a
 * payload. One test writes a description for a range of target kinds, compares its key order and
 * reads it back; the other feeds hand-built descriptions to the static reader and checks which it
 * accepts. Writer and reader therefore have to agree on key names and value types. The strip is
 * not put in a window, as neither path needs a layout or a paint.
 */
#include "desktop/mixer/DesktopChannelStripComponent.h"
#include "tests/support/InProcessGuiTest.h"
#include "ui/theme/ThemeSettings.h"

#include "tests/desktop/mixer/MixerInsertTargetOfKind.h"

#include <gtest/gtest.h>

namespace
{

using Strip = nolk::desktop::DesktopChannelStripComponent;
using Target = nolk::runtime::MixerInsertTarget;
using Kind = Target::Kind;

// Takes the properties as pairs, so a case can leave out or falsify a single one.
juce::var description(std::initializer_list<std::pair<const char*, juce::var>> properties)
{
    auto* object = new juce::DynamicObject();
    // The var holds a counted reference to the new object, which is freed with the last var that
    // refers to it.
    juce::var result(object);
    for (const auto& [key, value] : properties)
        object->setProperty(key, value);
    return result;
}

using nolk::test::kindOnly;

class DesktopChannelStripDragFormatTest : public nolk::test::InProcessGuiTest
{
protected:
    // The property set keeps insertion order, so comparing this list with a vector checks the
    // order as well as the presence of the keys. The value must hold a DynamicObject, which is why
    // the caller asserts isObject() first.
    std::vector<juce::String> keysOf(const juce::var& value) const
    {
        std::vector<juce::String> keys;
        for (const auto& property : value.getDynamicObject()->getProperties())
            keys.push_back(property.name.toString());
        return keys;
    }

    // Declared before the strip, whose constructor takes it: members are initialised in
    // declaration order.
    nolk::ui::ThemeSettings theme;
    Strip strip { theme };
};

TEST_F(DesktopChannelStripDragFormatTest, TheWriterSetsItsKeysInOrderPerTargetKind)
{
    // Row 1 is the one written below. An index other than 0 shows that the row's own id, name and
    // position are used and not the first row's.
    strip.setInsertEffects({ { "Reverb", false, "fx-1" }, { "Delay", true, "fx-2" } });
    EXPECT_TRUE(strip.insertDragDescriptionFor(0).isVoid()) << "no target yet";

    struct Case
    {
        Target target;
        std::vector<juce::String> keys;
    };
    // A kind adds just the numbers it needs between targetKind and effectId: a pad its group and
    // pad index, a group its index, an audio track its id, SEND B and the master none.
    const std::vector<Case> cases {
        { Target::pad(nolk::domain::PadTrackId(nolk::domain::GroupId { 2 }, 5)),
          { "payloadType", "targetKind", "groupIndex", "padIndex", "effectId", "name", "sourceIndex" } },
        { kindOnly(Kind::Group, 3), { "payloadType", "targetKind", "groupIndex", "effectId", "name", "sourceIndex" } },
        { kindOnly(Kind::AudioTrack, 0, 77), { "payloadType", "targetKind", "audioTrackId", "effectId", "name", "sourceIndex" } },
        { kindOnly(Kind::SendB), { "payloadType", "targetKind", "effectId", "name", "sourceIndex" } },
        { Target::master(), { "payloadType", "targetKind", "effectId", "name", "sourceIndex" } },
    };
    for (const auto& c : cases)
    {
        // The rows are not set again after a new target, so the description has to take the target
        // as it is at the time of the call.
        strip.setInsertTarget(c.target);
        const auto written = strip.insertDragDescriptionFor(1);
        ASSERT_TRUE(written.isObject());
        EXPECT_EQ(keysOf(written), c.keys);
        // The round trip compares whole targets: the pad case has to come back as the pad built
        // from group 2 and 5.
        const auto read = Strip::insertDragPayloadFromDescription(written);
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(read->sourceTarget, c.target);
        EXPECT_EQ(read->effectId, "fx-2");
        EXPECT_EQ(read->name, "Delay");
        EXPECT_EQ(read->sourceIndex, 1);
    }
    // The master was the last case in the loop, so the strip still has that target here.
    EXPECT_EQ(strip.insertDragDescriptionFor(1)["targetKind"].toString(), "master");
    // Two rows make 0 and 1 the valid indices; one past the end and -1 give a void var.
    EXPECT_TRUE(strip.insertDragDescriptionFor(2).isVoid());
    EXPECT_TRUE(strip.insertDragDescriptionFor(-1).isVoid());

    // Label rows carry no effect id and write nothing.
    strip.setInsertLabels({ "COMP", "none", "", "EQ" });
    // "none" and the empty label make no row, so four labels leave two.
    ASSERT_EQ(strip.insertCount(), 2);
    EXPECT_TRUE(strip.insertDragDescriptionFor(0).isVoid());
}

TEST_F(DesktopChannelStripDragFormatTest, TheReaderRefusesIncompleteOrForeignDescriptions)
{
    const auto type = juce::var(Strip::insertPayloadType);
    struct Case
    {
        const char* what;
        juce::var value;
        bool accepted;
    };
    // "group 2" is the one accepted case. It shows that a sourceIndex of 0 is valid, so "group 0"
    // and "track 0" are refused for their target number and not for the index. "type member" has
    // the right value under the wrong key and is refused as well.
    const std::vector<Case> cases {
        { "group 0", description({ { "payloadType", type }, { "targetKind", "group" }, { "groupIndex", 0 }, { "effectId", "a" }, { "sourceIndex", 0 } }), false },
        { "group 2", description({ { "payloadType", type }, { "targetKind", "group" }, { "groupIndex", 2 }, { "effectId", "a" }, { "sourceIndex", 0 } }), true },
        { "track 0", description({ { "payloadType", type }, { "targetKind", "audio_track" }, { "audioTrackId", 0 }, { "effectId", "a" }, { "sourceIndex", 0 } }), false },
        { "track -4", description({ { "payloadType", type }, { "targetKind", "audio_track" }, { "audioTrackId", -4 }, { "effectId", "a" }, { "sourceIndex", 0 } }), false },
        { "unknown kind", description({ { "payloadType", type }, { "targetKind", "bus" }, { "effectId", "a" }, { "sourceIndex", 0 } }), false },
        { "no source index", description({ { "payloadType", type }, { "targetKind", "master" }, { "effectId", "a" } }), false },
        { "negative source index", description({ { "payloadType", type }, { "targetKind", "master" }, { "effectId", "a" }, { "sourceIndex", -1 } }), false },
        { "empty effect id", description({ { "payloadType", type }, { "targetKind", "master" }, { "effectId", "" }, { "sourceIndex", 0 } }), false },
        { "other type", description({ { "payloadType", "nolkstudio.desktop.pattern" }, { "targetKind", "master" }, { "effectId", "a" }, { "sourceIndex", 0 } }), false },
        { "type member", description({ { "type", type }, { "targetKind", "master" }, { "effectId", "a" }, { "sourceIndex", 0 } }), false },
        { "a string", juce::var("nolk-studio.insert-effect"), false },
        { "nothing", juce::var(), false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Strip::insertDragPayloadFromDescription(c.value).has_value(), c.accepted) << c.what;

    // A pad without numbers is the pad built from 0 and 0.
    const auto pad = Strip::insertDragPayloadFromDescription(
        description({ { "payloadType", type }, { "targetKind", "pad" }, { "effectId", "a" }, { "sourceIndex", 3 } }));
    ASSERT_TRUE(pad.has_value());
    EXPECT_EQ(pad->sourceTarget.kind, Kind::Pad);
    // Unlike a group, where 0 is refused, a pad may have 0 for both numbers, and missing ones
    // count as 0.
    EXPECT_EQ(pad->sourceTarget.padTrackId, nolk::domain::PadTrackId(nolk::domain::GroupId { 0 }, 0));
    EXPECT_EQ(pad->sourceIndex, 3);
}

} // namespace
