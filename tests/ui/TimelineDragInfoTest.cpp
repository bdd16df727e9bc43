// The readers of the song timeline's drag descriptions and the render request a bounce drop
// makes of one.
#include "ui/drag/TimelineDragInfo.h"

#include <gtest/gtest.h>

namespace
{
using namespace nolk;

// Builds an object description by hand, so the readers are tested without help from the writers. A
// key given twice keeps its last value, since setProperty overwrites.
juce::var object(std::initializer_list<std::pair<const char*, juce::var>> members)
{
    auto o = std::make_unique<juce::DynamicObject>();
    for (const auto& [key, value] : members)
        o->setProperty(key, value);
    // The var counts references to the object and deletes it with the last one, so the unique_ptr
    // has to let go of it here; keeping it would delete the object twice.
    return juce::var(o.release());
}

// With no values this still gives an array var of length 0, which is different from a missing
// property.
juce::var list(std::initializer_list<juce::var> values)
{
    return juce::var(juce::Array<juce::var>(values));
}

TEST(TimelineDragInfoTest, AudioClipDescriptionsNeedTheExactTypeAndANonZeroId)
{
    // The id is 2^64 - 1, the largest unsigned 64-bit value. A juce::var integer is signed and
    // stops at 2^63 - 1, so only text can carry it.
    const auto clip = ui::timelineAudioClipDragInfoFromDescription(
        object({ { "type", "nolkstudio.timeline.audio-clip" }, { "audioClipId", "18446744073709551615" },
                 { "label", "TONE" } }));
    ASSERT_TRUE(clip.has_value());
    EXPECT_EQ(clip->audioClipId, 18446744073709551615ull);
    EXPECT_EQ(clip->label, "TONE");
    // The id is an int var here, and there is no label: a description is readable without one.
    EXPECT_EQ(ui::timelineAudioClipDragInfoFromDescription(
                  object({ { "type", "nolkstudio.timeline.audio-clip" }, { "audioClipId", 12 } }))
                  ->audioClipId,
              12u)
        << "a number is read through its text";

    // In turn: a bare string instead of an object, id zero, a negative id, 2^64 (one past the
    // largest id), no id, a type differing only in case, and the bounce type with an otherwise
    // good id.
    const juce::var refused[] = {
        juce::var("nolkstudio.timeline.audio-clip"),
        object({ { "type", "nolkstudio.timeline.audio-clip" }, { "audioClipId", "0" } }),
        object({ { "type", "nolkstudio.timeline.audio-clip" }, { "audioClipId", "-4" } }),
        object({ { "type", "nolkstudio.timeline.audio-clip" }, { "audioClipId", "18446744073709551616" } }),
        object({ { "type", "nolkstudio.timeline.audio-clip" } }),
        object({ { "type", "NOLKSTUDIO.timeline.audio-clip" }, { "audioClipId", "3" } }),
        object({ { "type", "nolkstudio.timeline.bounce" }, { "audioClipId", "3" } }),
    };
    for (const auto& description : refused)
        EXPECT_FALSE(ui::timelineAudioClipDragInfoFromDescription(description).has_value())
            << juce::JSON::toString(description);
}

TEST(TimelineDragInfoTest, BounceDescriptionsNeedARangeAndOneNonEmptyListAndDropZeroIds)
{
    // Unusable entries are dropped one by one without refusing the whole: "0" and "x" go, while
    // "4" and the number 5 stay. An empty list is accepted beside filled ones, and the start may
    // lie below zero.
    const auto bounce = ui::timelineBounceDragInfoFromDescription(
        object({ { "type", "nolkstudio.timeline.bounce" }, { "startTick", "-960" }, { "endTick", "3840" },
                 { "sequenceBlockIds", list({ "0", "4" }) }, { "padClipIds", list({ "x", 5 }) },
                 { "audioClipIds", list({}) }, { "midiClipIds", list({ "9", "8" }) }, { "label", "BOUNCE 3 CLIPS" } }));
    ASSERT_TRUE(bounce.has_value());
    EXPECT_EQ(bounce->startTick, -960);
    EXPECT_EQ(bounce->endTick, 3840);
    EXPECT_EQ(bounce->sequenceBlockIds, std::vector<std::uint64_t> { 4 });
    EXPECT_EQ(bounce->padClipIds, std::vector<std::uint64_t> { 5 });
    EXPECT_TRUE(bounce->audioClipIds.empty());
    // The order of the description is kept, 9 before 8. The extra parentheses stop the macro from
    // splitting its arguments at the comma inside the braces.
    EXPECT_EQ(bounce->midiClipIds, (std::vector<std::uint64_t> { 9, 8 }));
    EXPECT_EQ(bounce->label, "BOUNCE 3 CLIPS");

    const auto request = ui::timelineBounceRenderRequestFromDragInfo(*bounce);
    EXPECT_EQ(request.startTick, -960);
    EXPECT_EQ(request.endTick, 3840);
    EXPECT_EQ(request.sequenceBlockIds, (std::set<std::uint64_t> { 4 }));
    EXPECT_EQ(request.padClipIds, (std::set<std::uint64_t> { 5 }));
    // The request holds sets, so the 9, 8 of the drag info compares equal to 8, 9 here.
    EXPECT_EQ(request.midiClipIds, (std::set<std::uint64_t> { 8, 9 })) << "the MIDI clips are passed";
    EXPECT_FALSE(request.playSelectedMuted);

    // In turn: a range of no length (10 to 10), a sole id of 0 that leaves its list empty once
    // dropped, no lists, no start tick, and the audio clip type. The fourth shows that a missing
    // start is not read as 0, because 0 to 10 would be a good range.
    const juce::var refused[] = {
        object({ { "type", "nolkstudio.timeline.bounce" }, { "startTick", "10" }, { "endTick", "10" },
                 { "padClipIds", list({ "1" }) } }),
        object({ { "type", "nolkstudio.timeline.bounce" }, { "startTick", "0" }, { "endTick", "10" },
                 { "padClipIds", list({ "0" }) } }),
        object({ { "type", "nolkstudio.timeline.bounce" }, { "startTick", "0" }, { "endTick", "10" } }),
        object({ { "type", "nolkstudio.timeline.bounce" }, { "endTick", "10" }, { "padClipIds", list({ "1" }) } }),
        object({ { "type", "nolkstudio.timeline.audio-clip" }, { "startTick", "0" }, { "endTick", "10" },
                 { "padClipIds", list({ "1" }) } }),
    };
    for (const auto& description : refused)
        EXPECT_FALSE(ui::timelineBounceDragInfoFromDescription(description).has_value())
            << juce::JSON::toString(description);
}

// What the timeline writes is text all through, and its readers give back the same values.
TEST(TimelineDragInfoTest, WrittenDescriptionsHoldDecimalTextAndReadBack)
{
    const auto clip = ui::timelineAudioClipDragDescription(18446744073709551615ull, "TONE");
    EXPECT_EQ(clip.getProperty("type", {}).toString(), "nolkstudio.timeline.audio-clip");
    // Checked separately because toString would turn a numeric var into the same digits.
    EXPECT_TRUE(clip.getProperty("audioClipId", {}).isString());
    EXPECT_EQ(clip.getProperty("audioClipId", {}).toString(), "18446744073709551615");
    const auto clipBack = ui::timelineAudioClipDragInfoFromDescription(clip);
    ASSERT_TRUE(clipBack.has_value());
    EXPECT_EQ(clipBack->audioClipId, 18446744073709551615ull);
    EXPECT_EQ(clipBack->label, "TONE");
    // The writer accepts id 0 and still produces a description; the refusal happens in the reader.
    EXPECT_FALSE(ui::timelineAudioClipDragInfoFromDescription(ui::timelineAudioClipDragDescription(0, "X")))
        << "a clip id 0 written is refused on reading";

    struct Case
    {
        const char* name;
        // Filled by position in the table below, so reordering members of the same type would move
        // ids to another list without a compile error.
        ui::TimelineBounceDragInfo info;
        bool readable;
    };
    // The first row takes the end tick to 2^63 - 1 and one id to 2^64 - 1. The last two rows each
    // break a single condition: no ids at all, or a range from 384 to 384.
    const Case cases[] = {
        { "all lists", { -96, 9223372036854775807ll, { 1 }, { 18446744073709551615ull, 2 }, { 7 }, { 3, 4 }, "BOUNCE 3 CLIPS" }, true },
        { "pads only", { 0, 384, {}, { 5 }, {}, {}, "BOUNCE" }, true },
        { "no ids", { 0, 384, {}, {}, {}, {}, "BOUNCE" }, false },
        { "empty range", { 384, 384, {}, { 5 }, {}, {}, "BOUNCE" }, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto description = ui::timelineBounceDragDescription(c.info);
        EXPECT_EQ(description.getProperty("type", {}).toString(), "nolkstudio.timeline.bounce");
        EXPECT_TRUE(description.getProperty("startTick", {}).isString());
        EXPECT_EQ(description.getProperty("endTick", {}).toString(), juce::String(c.info.endTick));
        for (const auto* key : { "sequenceBlockIds", "padClipIds", "audioClipIds", "midiClipIds" })
        {
            // getProperty returns a temporary var, but the array is shared by reference count and
            // the description keeps it alive through the loop.
            const auto* array = description.getProperty(key, {}).getArray();
            ASSERT_NE(array, nullptr) << key << " is an array even when empty";
            for (const auto& entry : *array)
                EXPECT_TRUE(entry.isString()) << key;
        }
        const auto back = ui::timelineBounceDragInfoFromDescription(description);
        ASSERT_EQ(back.has_value(), c.readable);
        // A refused row has been fully checked by now, and reading through the empty optional
        // would be undefined.
        if (!back)
            continue;
        EXPECT_EQ(back->startTick, c.info.startTick);
        EXPECT_EQ(back->endTick, c.info.endTick);
        EXPECT_EQ(back->sequenceBlockIds, c.info.sequenceBlockIds);
        EXPECT_EQ(back->padClipIds, c.info.padClipIds);
        EXPECT_EQ(back->audioClipIds, c.info.audioClipIds);
        EXPECT_EQ(back->midiClipIds, c.info.midiClipIds);
        EXPECT_EQ(back->label, c.info.label);
    }
    // The quotes in the JSON show that both elements are strings, and that their order is kept.
    const auto ids = ui::detail::idArrayToVar({ 18446744073709551615ull, 1 });
    EXPECT_EQ(juce::JSON::toString(ids, true), "[\"18446744073709551615\", \"1\"]");
}

} // namespace
