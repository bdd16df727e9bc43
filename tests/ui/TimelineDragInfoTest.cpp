// The readers of the song timeline's drag descriptions and the render request a bounce drop
// makes of one.
#include "ui/drag/TimelineDragInfo.h"

#include <gtest/gtest.h>

namespace
{
using namespace nolk;

juce::var object(std::initializer_list<std::pair<const char*, juce::var>> members)
{
    auto o = std::make_unique<juce::DynamicObject>();
    for (const auto& [key, value] : members)
        o->setProperty(key, value);
    return juce::var(o.release());
}

juce::var list(std::initializer_list<juce::var> values)
{
    return juce::var(juce::Array<juce::var>(values));
}

TEST(TimelineDragInfoTest, AudioClipDescriptionsNeedTheExactTypeAndANonZeroId)
{
    const auto clip = ui::timelineAudioClipDragInfoFromDescription(
        object({ { "type", "nolkstudio.timeline.audio-clip" }, { "audioClipId", "18446744073709551615" },
                 { "label", "TONE" } }));
    ASSERT_TRUE(clip.has_value());
    EXPECT_EQ(clip->audioClipId, 18446744073709551615ull);
    EXPECT_EQ(clip->label, "TONE");
    EXPECT_EQ(ui::timelineAudioClipDragInfoFromDescription(
                  object({ { "type", "nolkstudio.timeline.audio-clip" }, { "audioClipId", 12 } }))
                  ->audioClipId,
              12u)
        << "a number is read through its text";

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
    EXPECT_EQ(bounce->midiClipIds, (std::vector<std::uint64_t> { 9, 8 }));
    EXPECT_EQ(bounce->label, "BOUNCE 3 CLIPS");

    const auto request = ui::timelineBounceRenderRequestFromDragInfo(*bounce);
    EXPECT_EQ(request.startTick, -960);
    EXPECT_EQ(request.endTick, 3840);
    EXPECT_EQ(request.sequenceBlockIds, (std::set<std::uint64_t> { 4 }));
    EXPECT_EQ(request.padClipIds, (std::set<std::uint64_t> { 5 }));
    EXPECT_EQ(request.midiClipIds, (std::set<std::uint64_t> { 8, 9 })) << "the MIDI clips are passed";
    EXPECT_FALSE(request.playSelectedMuted);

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

} // namespace
